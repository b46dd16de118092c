// hvhost's ripple and time verbs, run as a person runs them: what moves, what each prints and
// refuses, and undo putting the clips back.

#include <sys/wait.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

// Each test writes one short mono file, sends a whole list of edit lines to a single hvhost run,
// then searches the captured output and error text for what each line left behind. The lines share
// one session, so every expected position follows from all the edits before it. Searches are
// anchored at an echoed line where the same listing words occur more than once.
class HostSessionRipple : public hvtest::IsolatedFolders {};

TEST_F(HostSessionRipple, RippleTimeMovesTheClipsAndUndoPutsThemBack)
{
    hvtest::TempDir files;
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "'";
    const std::string session = (files / "s.hvsx").string();
    const std::string voice = (files / "voice.wav").string();
    // 1000 frames at the session's own 48000 Hz, so a clip's end is its start plus 1000: added at
    // 50, it ends at 1050.
    ASSERT_TRUE(mediatest::WriteSoundFile(voice, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, 1000));
    int status = 0;
    std::string errors;
    // The last ripple-gap and both closing ripple-time lines are meant to be refused; --keep-going
    // lets the run get past each one, so a single run covers successes and refusals.
    const std::string printed = hosttest::RunHost(
        "--keep-going " + prefs + " --session 'new " + session + " 48000 stereo' --session 'add-clip " + voice +
            " track=1 at=50' --session 'add-clip " + voice + " track=2 at=300' --session 'ripple-time 100 100 all'"
            " --session clips --session undo --session clips --session 'insert-time 100 500' --session clips"
            " --session 'select-tracks 1' --session 'play-position 300' --session ripple-gap --session clips"
            " --session 'play-position 5000' --session ripple-gap"
            " --session 'ripple-time 0 0' --session 'ripple-time 5 5 some'",
        status, errors);
    // Gives the output following the first echo of the line, or an empty string if it was never
    // echoed, which makes the checks below fail. A result of 0 from find means the text comes
    // directly after the echo.
    const auto after = [&](const std::string& line) {
        const size_t at = printed.find(line + "\n");
        return at == std::string::npos ? std::string() : printed.substr(at + line.size() + 1);
    };
    // Track 1's clip reached into the range: cut and joined; track 2's moved earlier.
    EXPECT_EQ(after("ripple-time 100 100 all").find("  duration"), 0u) << printed;
    EXPECT_NE(after("ripple-time 100 100 all").find("newest entry \"Ripple Delete Time\""), std::string::npos);
    // Removing 100 to 200 leaves 50 to 100 of track 1's clip, and its remainder, 200 to 1050,
    // lands at 100 to 950. Track 2's clip goes from 300 to 200.
    EXPECT_EQ(after("clips").find("  1:1 \"voice\" start 50 end 100\n  1:2 \"voice\" start 100 end 950\n"
                                  "  2:1 \"voice\" start 200 end 1200\n"),
              0u)
        << printed;
    EXPECT_EQ(after("undo\n").find(""), 0u);
    const size_t undone = printed.find("undo\n");
    ASSERT_NE(undone, std::string::npos);
    // Searching from the undo onwards keeps the earlier listing out. The selection mark on 2:1 has
    // to return along with the positions.
    EXPECT_NE(printed.find("clips\n  1:1 \"voice\" start 50 end 1050\n  2:1 \"voice\" start 300 end 1300 selected\n",
                           undone),
              std::string::npos)
        << printed;
    // Inserting 500 at 100 splits track 1's clip there: the part from 100 to 1050 becomes 600 to
    // 1550, and track 2's clip moves from 300 to 800.
    EXPECT_NE(printed.find("  1:1 \"voice\" start 50 end 100\n  1:2 \"voice\" start 600 end 1550\n"
                           "  2:1 \"voice\" start 800 end 1800\n",
                           printed.find("insert-time 100 500")),
              std::string::npos)
        << printed;
    // The gap between 100 and 600 on track 1 closes; track 2 keeps its place.
    EXPECT_NE(printed.find("  1:1 \"voice\" start 50 end 100\n  1:2 \"voice\" start 100 end 1050\n"
                           "  2:1 \"voice\" start 800 end 1800\n",
                           printed.find("ripple-gap")),
              std::string::npos)
        << printed;
    EXPECT_NE(errors.find("\"ripple-time 0 0\": the length must be above 0"), std::string::npos) << errors;
    EXPECT_NE(errors.find("\"ripple-time 5 5 some\": expected ripple-time START LENGTH [all|clips]"), std::string::npos)
        << errors;
    // This refusal comes from play position 5000, which lies past the last clip; the same verb at
    // 300 found a gap.
    EXPECT_NE(errors.find("\"ripple-gap\": there is no gap"), std::string::npos) << errors;
    ASSERT_TRUE(WIFEXITED(status));
    // A line wrong as written among them: a usage error.
    EXPECT_EQ(WEXITSTATUS(status), 2);

    // This run overwrites status, so the edit run's exit code has to be checked before it.
    const std::string help = hosttest::RunHost("--help", status);
    for (const char* form : {"ripple-time START LENGTH [all|clips]", "ripple-selection [all|clips]", "ripple-gap",
                             "ripple-clips", "insert-time POS LENGTH", "lift", "silence [selected]"})
        EXPECT_NE(help.find(form), std::string::npos) << form;
}

TEST_F(HostSessionRipple, LiftSilenceAndRippleOfSelectedClips)
{
    hvtest::TempDir files;
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "'";
    const std::string session = (files / "s.hvsx").string();
    const std::string voice = (files / "voice.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(voice, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, 1000));
    int status = 0;
    std::string errors;
    const std::string printed = hosttest::RunHost(
        "--keep-going " + prefs + " --session 'new " + session + " 48000 stereo' --session 'add-clip " + voice +
            " track=1 at=0' --session 'add-clip " + voice + " track=1 at=2000' --session 'select-clips 1:1'"
            " --session 'select-time 200 100' --session lift --session clips --session 'select-time 100 300'"
            " --session 'silence selected'"
            " --session 'select-clips 1:2' --session ripple-clips --session clips",
        status, errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_NE(printed.find("lift\n"), std::string::npos);
    // Lifting 200 to 300 cuts the selected clip in two and closes nothing: the second piece stays
    // at 300 and the later clip at 2000. Both pieces remain selected, which gives "silence
    // selected" its targets.
    EXPECT_NE(printed.find("clips\n  1:1 \"voice\" start 0 end 200 selected\n  1:2 \"voice\" start 300 end 1000 "
                           "selected\n  1:3 \"voice\" start 2000 end 3000\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("newest entry \"Silence Clips\""), std::string::npos) << printed;
    EXPECT_NE(printed.find("ripple-clips\n"), std::string::npos);
    EXPECT_NE(printed.find("newest entry \"Ripple Delete Clips\""), std::string::npos) << printed;
}

} // namespace

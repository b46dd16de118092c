// hvhost's clip drags on a session, as a person runs them: moves across rows, trims and fade
// handles, each printing the records of the drag and posting it; the fade commands of clips.

#include <sys/wait.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

/// A mono float WAV of `frames` frames; what it holds does not matter here.
std::string WriteSilence(const std::string& path, int64_t frames)
{
    EXPECT_TRUE(mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, frames)) << path;
    return path;
}

class HostSessionDrag : public hvtest::IsolatedFolders {
protected:
    /// Runs a new session with the file on rows 1 (at 1000) and 2 (at 0), then the lines.
    std::string Run(const std::vector<std::string>& lines, int& status, std::string& errors)
    {
        std::string arguments = "--keep-going --prefs '" + (files_ / "prefs").string() + "' --session 'new " +
                                (files_ / "s.hvsx").string() + " 48000 stereo' --session 'add-clip " + voice_ +
                                " track=1 at=1000' --session 'add-clip " + voice_ + " track=2 at=0'";
        for (const std::string& line : lines)
            arguments += " --session '" + line + "'";
        return hosttest::RunHost(arguments, status, errors);
    }

    hvtest::TempDir files_;
    std::string voice_ = WriteSilence((files_ / "voice.wav").string(), 4800);
};

TEST_F(HostSessionDrag, DragsPrintTheirRecordsAndPostThem)
{
    int status = 0;
    std::string errors;
    const std::string printed =
        Run({"drag 1:1 2:1 -3000 rows=1", "drag 2:1 700 rows=-4", "trim-head 1:1 -500", "trim-tail 3:1 -800",
             "fade-handle 1:1 in 700 shape=30", "history", "drag 1:1 5 copy=3", "fade-handle 1:1 sideways 5"},
            status, errors);
    // The clip at 0 holds the other back; both go one row down.
    EXPECT_NE(printed.find("drag 1:1 2:1 -3000 rows=1\n"
                           "  record row 2 start 1000 end 5800 in 0 fade-in 0..0 fade-out 0..0\n"
                           "  record row 3 start 0 end 4800 in 0 fade-in 0..0 fade-out 0..0\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("drag 2:1 700 rows=-4\n  record row 1 start 1700 end 6500"), std::string::npos) << printed;
    // The head cannot reach before its source; the tail comes in.
    EXPECT_NE(printed.find("trim-head 1:1 -500\n  record row 1 start 1700 end 6500 in 0"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("trim-tail 3:1 -800\n  record row 3 start 0 end 4000 in 0"), std::string::npos) << printed;
    EXPECT_NE(printed.find("fade-handle 1:1 in 700 shape=30\n  record row 1 start 1700 end 6500 in 0 fade-in 0..700"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("\"Move Clips\"\n  5 done \"Move Clips\"\n  6 done \"Trim Clips\"\n"
                           "  7 done \"Trim Clips\"\n  8 done \"Adjust Fade In\"\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(errors.find("\"drag 1:1 5 copy=3\": expected drag T:C... DT [rows=N] [copy=1|2]"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("\"fade-handle 1:1 sideways 5\": expected fade-handle T:C in|out DT [shape=N]"),
              std::string::npos)
        << errors;
    ASSERT_TRUE(WIFEXITED(status));
    // A line wrong as written among them: a usage error.
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

TEST_F(HostSessionDrag, ACrossfadeShowsItsPartnersUntilUndone)
{
    int status = 0;
    std::string errors;
    // The second clip goes to row 1 over the end of the first, crossfading with it at once.
    const std::string printed = Run({"drag 2:1 4000 rows=-1", "remove-fade 1:1 out", "clips", "crossfade 1:1 out",
                                     "clips", "fade-style 1:1 out cos", "undo", "undo", "clips", "crossfade 1:1 in",
                                     "trim-head 1:1 1000", "slip 1:1 -300"},
                                    status, errors);
    const std::string linked = "  1:1 \"voice\" start 1000 end 5800 fade-out 3000..4800 tail 1:2\n"
                               "  1:2 \"voice\" start 4000 end 8800 selected fade-in 0..1800 head 1:1\n";
    const std::string plain = "  1:1 \"voice\" start 1000 end 5800\n  1:2 \"voice\" start 4000 end 8800 selected\n";
    EXPECT_NE(printed.find("remove-fade 1:1 out\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find(plain, printed.find("remove-fade 1:1 out\n")), std::string::npos) << printed;
    EXPECT_NE(printed.find(linked, printed.find("crossfade 1:1 out\n")), std::string::npos) << printed;
    EXPECT_NE(printed.find(plain, printed.find("undo\n")), std::string::npos) << printed;
    EXPECT_NE(printed.find("slip 1:1 -300\n  in 700\n"), std::string::npos) << printed;
    EXPECT_NE(errors.find("\"crossfade 1:1 in\": no clip overlaps that side so that a crossfade can form"),
              std::string::npos)
        << errors;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST_F(HostSessionDrag, ACrossfadeOnASideThatHasOneSaysSo)
{
    int status = 0;
    std::string errors;
    // The drag crossfades the clips at once; a second crossfade of that side is refused as such.
    Run({"drag 2:1 4000 rows=-1", "crossfade 1:1 out"}, status, errors);
    EXPECT_NE(errors.find("\"crossfade 1:1 out\": the clip's tail has a crossfade already"), std::string::npos)
        << errors;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST_F(HostSessionDrag, AUniqueCopyPlaysANewFileOfWhatItWasCopiedFrom)
{
    int status = 0;
    std::string errors;
    const std::string printed = Run({"drag 1:1 10000 copy=2", "clips", "undo", "clips"}, status, errors);
    EXPECT_NE(printed.find("  1:2 \"voice_1\" start 11000 end 15800 selected\n"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("voice_1", printed.find("undo\n")), std::string::npos) << printed;
    const std::string file = (files_ / "Bounced Files" / "voice_1.wav").string();
    ASSERT_EQ(mediatest::SamplesDiffer(file, 1, 4800, [](int64_t i, int) { return mediatest::Signal(0, i); }), "")
        << errors;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
}

} // namespace

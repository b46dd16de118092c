/*
 * Runs the host program to check the mix type modes, first as plain listings and then as a
 * property of a clip in a session. Each test gives the program a preferences folder of its own and
 * looks for fragments in what it prints, so additional output does not matter. The session tests
 * chain their verbs in one run, where each verb works on the state left by those before it.
 * Refused input is run separately, because it has to end the program with exit code 1.
 */
#include <sys/wait.h>

#include <string>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

using hosttest::RunHost;

class HostTonewise : public hvtest::IsolatedFolders {};

TEST_F(HostTonewise, ListsTheModesAndTheSectionsOfAMode)
{
    hvtest::TempDir prefs;
    const std::string prefsOption = "--prefs '" + prefs.Path().string() + "' ";
    int status = 0;
    // This form of RunHost returns the output without handing back the error text; the failing
    // call further down uses the one that does.
    std::string printed = RunHost(prefsOption + "-c tonewise.modes", status);
    EXPECT_EQ(status, 0) << printed;
    // Most entries stop early in the line, so they fix a mode's name and type number and leave the
    // rest of its line open.
    for (const char* line : {"mode mode_dialogue type=1 \"Dialogue\" sections=model_loudness,", "mode mode_music type=2",
                             "mode mode_backgroundmusic type=3", "mode mode_sfx type=4", "mode mode_ambience type=5",
                             "mode mode_other type=6", "type 0 \"Not Set\"", "type 6 \"Other\""})
        EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;

    // The quotes keep the command and its argument together as one value for -c.
    printed = RunHost(prefsOption + "-c 'tonewise.sections mode_dialogue'", status);
    EXPECT_EQ(status, 0) << printed;
    for (const char* line : {"section model_loudness key=LoudnessSection \"Loudness\" enable=0",
                             "section model_clarity key=ClaritySection", "section model_duration key=DurationSection",
                             "  param 1 duration_target \"Target Duration\" DURATION_TARGET min=0 max=86400 default=0 flags=0",
                             "  control Dynamics effect=hv.Dynamics enable=1 params=2,",
                             "  control Gain effect=hv.HardLimiter enable=1 params=2"})
        EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
    // A section that is absent shows that the list belongs to the mode asked for and is not a list
    // of all sections.
    EXPECT_EQ(printed.find("model_stereowidth"), std::string::npos) << printed;

    std::string errors;
    printed = RunHost(prefsOption + "-c 'tonewise.sections nope'", status, errors);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // Output and errors are joined, so the message may arrive on either stream.
    EXPECT_NE((printed + errors).find("Failure.  No such mode: \"nope\""), std::string::npos) << printed << errors;
}

TEST_F(HostTonewise, AClipsModeIsOneHistoryEntryAndUndoes)
{
    hvtest::TempDir files;
    const std::string wav = (files / "a.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 48000));
    int status = 0;
    std::string errors;
    // With a mode, mixtype sets it; without one it prints the current mode. The order matters:
    // set, read, list the history, undo, read again, and then select by type number in the undone
    // state.
    const std::string printed = RunHost(
        "--prefs '" + (files / "prefs").string() + "' --session 'new " + (files / "s.hvsx").string() +
            " 48000 stereo' --session 'insert " + wav +
            "' --session 'mixtype 1:1 mode_dialogue' --session 'mixtype 1:1' --session history --session undo"
            " --session 'mixtype 1:1' --session 'mixtype-select 1' --session 'mixtype-select 0'",
        status, errors);
    EXPECT_EQ(status, 0) << printed << errors;
    const std::string zero = "preset=00000000-0000-0000-0000-000000000000";
    // Each text spans the echoed command and its answer, which ties the answer to that command.
    // The explicit std::string is needed because all elements of a braced list in a range-for must
    // have one type. After the undo the clip has type 0, so selecting type 1 finds 0 clips and
    // type 0 finds 1.
    for (const std::string& line :
         {"mixtype 1:1\n1:1 mode=mode_dialogue type=1 " + zero, std::string("  3 done \"Set Mix Type\""),
          "mixtype 1:1\n1:1 mode=mode_unknown type=0 " + zero, std::string("mixtype-select 1\nselected 0 clips"),
          std::string("mixtype-select 0\nselected 1 clips")})
        EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
    // The change is entry 3, so a fourth entry would mean that it was recorded in more than one
    // step.
    EXPECT_EQ(printed.find("  4 done"), std::string::npos) << "one entry\n" << printed;

    // A new session file is used, and the unknown mode comes last, so the setup has already run
    // when the line is refused.
    const std::string failed =
        RunHost("--prefs '" + (files / "prefs").string() + "' --session 'new " + (files / "t.hvsx").string() +
                    " 48000 stereo' --session 'insert " + wav + "' --session 'mixtype 1:1 nope'",
                status, errors);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(errors.find("no such mode: nope"), std::string::npos) << errors;
}

TEST_F(HostTonewise, APanelControlPutsItsEffectWhereTheEffectOrderSays)
{
    hvtest::TempDir files;
    const std::string wav = (files / "a.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 48000));
    // The common beginning of every run here: a new session with the file inserted as clip 1:1.
    const std::string start = "--prefs '" + (files / "prefs").string() + "' --session 'new " +
                              (files / "s.hvsx").string() + " 48000 stereo' --session 'insert " + wav + "'";
    int status = 0;
    std::string errors;
    // High-Pass goes in first and Reverb second. Removing High-Pass then moves Reverb from slot 1
    // to slot 0, which both the verb's own output and the last rack listing must show.
    const std::string printed = RunHost(start + " --session 'panel-control 1:1 hv.HighPass on' --session racks"
                                                " --session 'panel-control 1:1 hv.Reverb on'"
                                                " --session 'panel-control 1:1 hv.HighPass set 7=0.5'"
                                                " --session 'panel-control 1:1 hv.HighPass off remove' --session racks",
                                        status, errors);
    EXPECT_EQ(status, 0) << printed << errors;
    for (const std::string line :
         {"panel-control 1:1 hv.HighPass on\n  slot 0 hv.HighPass on\n",
          "racks\n  1 rack \"Track: Track 1\" on: empty\n  1:1 rack \"Clip: a (Track 1)\" on: 0 \"High-Pass\"\n",
          "panel-control 1:1 hv.Reverb on\n  slot 0 hv.HighPass on\n  slot 1 hv.Reverb on\n",
          "  param 7 0.5000 code 0\n", "panel-control 1:1 hv.HighPass off remove\n  slot 0 hv.Reverb on\n",
          "  1:1 rack \"Clip: a (Track 1)\" on: 0 \"Reverb\"\n"})
        EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;

    // Each line runs on a fresh session: an unknown effect, an effect the panel refuses, and a
    // parameter number that High-Pass does not map.
    for (const char* line : {"panel-control 1:1 hv.Nope on", "panel-control 1:1 hv.Amplify on",
                             "panel-control 1:1 hv.HighPass set 99=1"}) {
        SCOPED_TRACE(line);
        RunHost(start + " --session '" + line + "'", status, errors);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << errors;
    }
    // Checked after the loop, so this concerns the last line only, the one that sets parameter 99.
    EXPECT_NE(errors.find("maps no parameter 99"), std::string::npos) << errors;
}

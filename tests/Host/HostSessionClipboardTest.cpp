// hvhost's copy, cut and paste of clips, run as a person runs them.

#include <sys/wait.h>

#include <string>

#include <gtest/gtest.h>

#include "HostSessionTestSupport.h"

namespace {

// Drives copy, cut, paste and undo through the host program on a session with one 4800-frame clip
// on each of two tracks, at 0 and at 1000. Each test sends its lines in one run, since the
// clipboard, the selection and the history carry over from line to line. The listings are then
// picked out of the joined output with After, given an offset where the same verb was run more
// than once.
class HostSessionClipboard : public hosttest::TwoClipSessionRun {
protected:
    HostSessionClipboard() : TwoClipSessionRun(0, 1000) {}
};

TEST_F(HostSessionClipboard, CopyPasteAtThePlayPositionAndUndo)
{
    // The opening paste runs on an empty clipboard and fails, yet the later lines must still take
    // effect.
    const std::string printed =
        Run("--session paste --session 'select-tracks 1' --session 'select-clips 1:1' --session copy"
            " --session 'play-position 4800' --session paste --session clips --session undo --session clips");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the first paste has nothing to paste";
    EXPECT_NE(errors.find("\"paste\": the clipboard holds no clips"), std::string::npos) << errors;
    EXPECT_EQ(After(printed, "copy"), "  clipboard selection (0, 0), clips 1, groups 0\n"
                                      "  #1 key 0 \"voice\" start 0 end 4800 rate 48000\n");
    // Searching from here skips the failed paste at the start of the run.
    const size_t pasted = printed.find("play-position 4800");
    ASSERT_NE(pasted, std::string::npos) << printed;
    EXPECT_NE(printed.find("paste\n  duration", pasted), std::string::npos) << printed;
    EXPECT_NE(printed.find("newest entry \"Paste Clips\""), std::string::npos) << printed;
    // The play position is 4800 and the clip is 4800 long, so the copy ends at 9600. It lands on
    // the selected track and takes over the clip selection.
    EXPECT_EQ(After(printed, "clips", pasted), "  1:1 \"voice\" start 0 end 4800\n"
                                               "  1:2 \"voice\" start 4800 end 9600 selected\n"
                                               "  2:1 \"voice\" start 1000 end 5800\n");
    EXPECT_EQ(After(printed, "clips", printed.find("undo\n", pasted)),
              "  1:1 \"voice\" start 0 end 4800 selected\n"
              "  2:1 \"voice\" start 1000 end 5800\n");
}

TEST_F(HostSessionClipboard, CutLiftsTheTimeSelectionAndPasteFillsTheGap)
{
    // The bare select-clips clears the selection, so the first cut has nothing to take and is
    // refused.
    const std::string printed =
        Run("--session select-clips --session cut --session 'select-clips 2:1' --session 'select-time 1000 1000' --session cut"
            " --session clips --session clipboard --session 'select-tracks 2' --session paste --session clips"
            " --session 'copy now'");
    ASSERT_TRUE(WIFEXITED(status));
    // A line wrong as written among them: a usage error.
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(errors.find("\"cut\": cut changed nothing"), std::string::npos) << errors;
    EXPECT_NE(errors.find("\"copy now\": expected copy"), std::string::npos) << errors;
    EXPECT_NE(printed.find("newest entry \"Cut\""), std::string::npos) << printed;
    const size_t cut = printed.find("select-time 1000 1000");
    // The time selection covers 1000 to 2000, so clip 2:1 loses its first 1000 frames and keeps
    // 2000 to 5800.
    EXPECT_EQ(After(printed, "clips", cut), "  1:1 \"voice\" start 0 end 4800\n"
                                            "  2:1 \"voice\" start 2000 end 5800 selected\n");
    EXPECT_EQ(After(printed, "clipboard"), "  clipboard selection (1000, 1000), clips 1, groups 0\n"
                                           "  #1 key 1 \"voice\" start 1000 end 2000 rate 48000\n");
    // Pasting puts the lifted piece back at 1000 as a clip of its own; it is not joined to the
    // remainder.
    EXPECT_EQ(After(printed, "clips", printed.find("paste\n")), "  1:1 \"voice\" start 0 end 4800\n"
                                                                  "  2:1 \"voice\" start 1000 end 2000 selected\n"
                                                                  "  2:2 \"voice\" start 2000 end 5800\n");

    int helpStatus = 0;
    const std::string help = hosttest::RunHost("--help", helpStatus);
    for (const char* verb : {"copy", "cut", "paste", "clipboard"})
        EXPECT_NE(help.find(" " + std::string(verb) + "\n"), std::string::npos) << verb;
}

} // namespace

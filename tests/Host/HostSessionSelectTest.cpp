// hvhost's clip selection and clip property verbs, run as a person runs them.

#include <sys/wait.h>

#include <string>

#include <gtest/gtest.h>

#include "HostSessionTestSupport.h"

namespace {

// Runs hvhost on a session of two clips, 1:1 from 0 to 4800 and 2:1 from 1000 to 5800, and checks
// the clip verbs by the text they print. Each test hands its session lines to a single Run, so a
// later line acts on the selection, position and history the earlier ones left. Run leaves the
// messages in errors and the raw wait status in status. After cuts out what one verb printed,
// while a plain find serves for state lines and for verbs that ran more than once.
class HostSessionSelect : public hosttest::TwoClipSessionRun {
protected:
    HostSessionSelect() : TwoClipSessionRun(0, 1000) {}
};

TEST_F(HostSessionSelect, SelectAllLockAndUndo)
{
    const std::string printed =
        Run("--session select-all --session 'lock on' --session history --session undo --session history");
    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(After(printed, "select-all"), "  selected 1:1 2:1\n");
    EXPECT_NE(printed.find("newest entry \"Lock Clips in Time\""), std::string::npos) << printed;
    // Marks the echoed undo line, so the search for the undone entry starts there and only the
    // second history can meet it.
    const size_t undo = printed.find("undo\n");
    ASSERT_NE(undo, std::string::npos) << printed;
    EXPECT_NE(printed.find("done \"Lock Clips in Time\""), std::string::npos) << printed;
    EXPECT_NE(printed.find("undone \"Lock Clips in Time\"", undo), std::string::npos) << printed;

    int helpStatus = 0;
    const std::string help = hosttest::RunHost("--help", helpStatus);
    for (const char* form : {"select-all", "select-track-clips [all|from]", "select-session [from|before]",
                             "select-next", "toggle-track-clips ROW", "lock on|off", "loop-clips on|off",
                             "mute on|off", "rename T:C NAME", "clip-hue HUE", "dismiss-warnings"})
        EXPECT_NE(help.find(form), std::string::npos) << form;
}

TEST_F(HostSessionSelect, SelectionVerbsFollowThePlayPositionAndTheTracks)
{
    const std::string printed = Run(
        "--session 'play-position 4900' --session 'select-session' --session 'select-session before'"
        " --session 'select-tracks 2' --session 'select-track-clips from' --session 'play-position 5900'"
        " --session 'select-track-clips from' --session 'select-track-clips' --session select-next"
        " --session select-next --session 'toggle-track-clips 1' --session 'toggle-track-clips 1'");
    EXPECT_EQ(status, 0) << errors;
    // 1:1 ends at 4800, 2:1 at 5800.
    EXPECT_EQ(After(printed, "select-session"), "  selected 2:1\n");
    // 2:1 runs across 4900 and is selected both times; 1:1 is already over at 4800, so only the
    // backward form brings it in.
    EXPECT_EQ(After(printed, "select-session before"), "  selected 2:1 1:1\n");
    // The same verb runs at 4900 and again at 5900. Cutting the output at the second play-position
    // gives each run its own part to search.
    const size_t later = printed.find("play-position 5900");
    ASSERT_NE(later, std::string::npos);
    EXPECT_EQ(After(printed.substr(0, later), "select-track-clips from"), "  selected 2:1\n");
    // 5900 lies past the end of 2:1, so nothing on track 2 is left to take, and an empty selection
    // prints the bare word.
    EXPECT_EQ(After(printed.substr(later), "select-track-clips from"), "  selected\n");
    EXPECT_EQ(After(printed, "select-track-clips"), "  selected 2:1\n");
    // One clip on the track: every step takes it.
    EXPECT_EQ(After(printed, "select-next"), "  selected 2:1\n");
    // Starting one character past the first echo leaves only the second select-next to match.
    EXPECT_NE(printed.find("select-next\n  selected 2:1\n", printed.find("select-next") + 1), std::string::npos);
    EXPECT_EQ(After(printed, "toggle-track-clips 1"), "  selected 1:1 2:1\n");
    // The first toggle added 1:1 and printed both clips, so this text can come only from the
    // second, which took 1:1 out again.
    EXPECT_NE(printed.find("toggle-track-clips 1\n  selected 2:1\n"), std::string::npos) << printed;
}

TEST_F(HostSessionSelect, PropertyVerbsPostOneEntryOrSayWhyNot)
{
    // A bare select-clips empties the selection, which makes the following lock fail. The lines
    // after a failed one still run, so one run covers refusals and successes alike.
    const std::string printed = Run(
        "--session select-clips --session 'lock on' --session 'select-clips 1:1 2:1' --session 'mute on' --session 'loop-clips on'"
        " --session 'clip-hue 30' --session 'rename 1:1 Lead  Vox' --session clips --session 'rename 1:1 Lead Vox'"
        " --session 'clip-hue 400' --session 'mute maybe' --session dismiss-warnings --session history");
    // WEXITSTATUS means something only for a process that exited by itself, so that is asserted
    // first.
    ASSERT_TRUE(WIFEXITED(status));
    // A line wrong as written among them: a usage error.
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(errors.find("\"lock on\": no clip is selected"), std::string::npos) << errors;
    EXPECT_NE(errors.find("\"rename 1:1 Lead Vox\": the clip is named so already"), std::string::npos) << errors;
    EXPECT_NE(errors.find("\"clip-hue 400\": a hue is 0 to 360 degrees"), std::string::npos) << errors;
    EXPECT_NE(errors.find("\"mute maybe\": expected mute on|off"), std::string::npos) << errors;
    // The name was given with two spaces and is stored with one, which is why the second rename
    // counts as the same name.
    EXPECT_NE(printed.find("  1:1 \"Lead Vox\" start 0 end 4800 selected\n"), std::string::npos) << printed;
    for (const char* entry : {"Mute Clips", "Loop Clips", "Set Clip(s) Color", "Rename Clip to \"Lead Vox\""})
        EXPECT_NE(printed.find(std::string("done \"") + entry), std::string::npos) << entry << "\n" << printed;
    // The refused lock must leave no trace in the history, not even an entry that changes nothing.
    EXPECT_EQ(printed.find("done \"Lock"), std::string::npos) << printed;
}

} // namespace

namespace {

TEST_F(HostSessionSelect, SplitRemoveAndUndoBackToTheClip)
{
    // The second number of select-time is a length: 100 100 covers 100 to 200, so the split cuts
    // 1:1 at both of those points.
    const std::string printed = Run(
        "--session 'select-time 100 100' --session 'select-clips 1:1' --session split --session clips"
        " --session 'remove 1:1' --session clips --session undo --session undo --session clips"
        " --session 'razor 2000 2:1 select' --session 'razor 9000' --session select-clips --session remove"
        " --session 'split everything'");
    ASSERT_TRUE(WIFEXITED(status));
    // A line wrong as written among them: a usage error.
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(After(printed, "clips"), "  1:1 \"voice\" start 0 end 100\n"
                                       "  1:2 \"voice\" start 100 end 200 selected\n"
                                       "  1:3 \"voice\" start 200 end 4800\n"
                                       "  2:1 \"voice\" start 1000 end 5800\n");
    EXPECT_NE(printed.find("split\n  duration 5800, tracks 7 (1 selected), clips 4 (1 selected), selection (100, 100), "
                           "newest entry \"Split Clips\""),
              std::string::npos) << printed;
    // Removing the named 1:1 takes the unselected piece from 0 to 100: the clips go from 4 to 3
    // and the selected piece stays. The duration holds at 5800 because 2:1 still ends there.
    EXPECT_NE(printed.find("remove 1:1\n  duration 5800, tracks 7 (1 selected), clips 3 (1 selected), selection (100, "
                           "100), newest entry \"Remove Audio Clip\""),
              std::string::npos) << printed;
    EXPECT_NE(printed.find("clips\n  1:1 \"voice\" start 0 end 4800 selected\n  2:1 \"voice\" start 1000 end 5800\n"),
              std::string::npos) << "two undos give the clip back whole\n" << printed;
    // The cut makes two pieces of 2:1 and selects both; with 1:1 still selected from before, that
    // is 3 of 3.
    EXPECT_NE(printed.find("razor 2000 2:1 select\n  duration 5800, tracks 7 (1 selected), clips 3 (3 selected)"),
              std::string::npos) << printed;
    // Both clips end by 5800, so a cut at 9000 meets none and is reported instead of posting an
    // entry.
    EXPECT_NE(errors.find("\"razor 9000\": razor changed nothing"), std::string::npos) << errors;
    EXPECT_NE(errors.find("\"remove\": no clip is named or selected"), std::string::npos) << errors;
    EXPECT_NE(errors.find("\"split everything\": expected split [all]"), std::string::npos) << errors;
}

} // namespace

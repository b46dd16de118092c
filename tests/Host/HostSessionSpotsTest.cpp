// hvhost's verbs for a session's channel names, markers, navigation spots and session properties,
// run as a person runs them.

#include <sys/wait.h>

#include <string>

#include <gtest/gtest.h>

#include "HostSessionTestSupport.h"

namespace {

class HostSessionSpots : public hosttest::TwoClipSessionRun {
protected:
    HostSessionSpots() : TwoClipSessionRun(1000, 8000) {}
};

TEST_F(HostSessionSpots, SpotsWalkThroughClipEdgesAndMarkers)
{
    const std::string printed =
        Run("--session 'add-marker 3000 Verse one' --session markers --session 'spot next' --session 'spot next'"
            " --session 'spot next' --session 'spot next' --session 'spot next' --session 'spot prev'"
            " --session undo --session markers");
    EXPECT_EQ(status, 0) << errors;
    EXPECT_NE(printed.find("newest entry \"Add Cue Marker"), std::string::npos) << printed;
    EXPECT_EQ(After(printed, "markers"), "  marker 3000 length 0 type 1 \"Verse one\"\n");
    // From 0: the first clip's start, the marker inside it, its end, the second clip's start, then
    // the session's end, which its end does not beat (it is no closer).
    size_t at = printed.find("spot next");
    EXPECT_EQ(After(printed, "spot next", at), "  spot 1000 kind 6 clip-start\n");
    at = printed.find("spot next", at + 1);
    EXPECT_EQ(After(printed, "spot next", at), "  spot 3000 kind 5 marker \"Verse one\"\n");
    at = printed.find("spot next", at + 1);
    EXPECT_EQ(After(printed, "spot next", at), "  spot 5800 kind 7 clip-end\n");
    at = printed.find("spot next", at + 1);
    EXPECT_EQ(After(printed, "spot next", at), "  spot 8000 kind 6 clip-start\n");
    at = printed.find("spot next", at + 1);
    EXPECT_EQ(After(printed, "spot next", at), "  spot 12800 kind 1 end\n");
    EXPECT_EQ(After(printed, "spot prev"), "  spot 8000 kind 6 clip-start\n");
    EXPECT_EQ(After(printed, "markers", printed.find("undo\n")), "");
}

TEST_F(HostSessionSpots, ChannelsAndPropertiesAndTheirFailures)
{
    const std::string printed = Run("--session channels --session 'property Mood calm and slow' --session "
                                    "'property Mood' --session 'property Missing' --session 'spot sideways'",
                                    "5.1");
    // A line wrong as written among them: a usage error.
    EXPECT_EQ(WEXITSTATUS(status), 2) << errors;
    EXPECT_EQ(After(printed, "channels"), "  channel 1 \"Left\"\n  channel 2 \"Right\"\n  channel 3 \"Center\"\n"
                                          "  channel 4 \"LFE\"\n  channel 5 \"Left Surround\"\n"
                                          "  channel 6 \"Right Surround\"\n");
    EXPECT_EQ(After(printed, "property Mood calm and slow"), "  property Mood \"calm and slow\"\n");
    EXPECT_EQ(After(printed, "property Mood"), "  property Mood \"calm and slow\"\n");
    EXPECT_NE(errors.find("the session has no property Missing"), std::string::npos) << errors;
    EXPECT_NE(errors.find("spot next|prev"), std::string::npos) << errors;

    int helpStatus = 0;
    const std::string help = hosttest::RunHost("--help", helpStatus);
    for (const char* form : {"channels", "markers", "add-marker START [LENGTH] [NAME...]", "spot next|prev",
                             "property KEY [VALUE...]"})
        EXPECT_NE(help.find(form), std::string::npos) << form;
}

} // namespace

// The panel's values as a session file gives them back: read through the JSON form of the clip's
// property list, they keep the types that stored them.

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "SessionTestSupport.h"
#include "Tonewise/ClipProperties.h"

namespace tw = app::Tonewise;

namespace {

TEST(TonewiseClipProperties, ValuesReadBackFromTheJSONFormAsTheTypesThatStoredThem)
{
    const auto session = sessiontest::NewSession(48000);
    const auto track = sessiontest::AddTrack(session);
    const boost::intrusive_ptr<hbe::Clip> clip = sessiontest::AddClip(session, track, 0, 4800);
    ASSERT_TRUE(tw::SetClipProperty(clip, "Mode", std::string("mode_music")));
    ASSERT_TRUE(tw::SetClipProperty(clip, "Type", 2));
    ASSERT_TRUE(tw::SetClipProperty(clip, "S/Pan/Value", 0.25f));
    ASSERT_TRUE(tw::SetClipProperty(clip, "S/Enabled", false));
    ASSERT_TRUE(tw::SetClipProperty(clip, "Whole", 3.0));
    ASSERT_TRUE(tw::SetClipProperty(clip, "Large", std::numeric_limits<long long>::max()));
    const std::string json = clip->GetPropertyList()->GetPropertiesAsJson();
    const boost::intrusive_ptr<hbe::Clip> reopened = sessiontest::AddClip(session, track, 9600, 14400);
    ASSERT_TRUE(reopened->GetPropertyList()->SetPropertiesFromJson(json));

    std::string mode;
    int type = 0;
    float pan = 0.0f;
    bool enabled = true;
    EXPECT_TRUE(tw::GetClipProperty(reopened, "Mode", mode));
    EXPECT_EQ(mode, "mode_music");
    EXPECT_TRUE(tw::GetClipProperty(reopened, "Type", type));
    EXPECT_EQ(type, 2);
    EXPECT_TRUE(tw::GetClipProperty(reopened, "S/Pan/Value", pan));
    EXPECT_EQ(pan, 0.25f);
    EXPECT_TRUE(tw::GetClipProperty(reopened, "S/Enabled", enabled));
    EXPECT_FALSE(enabled);
    double whole = 0.0;
    EXPECT_TRUE(tw::GetClipProperty(reopened, "Whole", whole));
    EXPECT_EQ(whole, 3.0);
    long long large = 0;
    EXPECT_TRUE(tw::GetClipProperty(reopened, "Large", large));
    EXPECT_EQ(large, std::numeric_limits<long long>::max());

    // What does not fit the asked type stays unread.
    type = 7;
    EXPECT_FALSE(tw::GetClipProperty(reopened, "Large", type)) << "out of range";
    EXPECT_EQ(type, 7);
    EXPECT_FALSE(tw::GetClipProperty(reopened, "Mode", type)) << "text as a number";
    EXPECT_FALSE(tw::GetClipProperty(reopened, "Type", mode)) << "a number as text";
    EXPECT_FALSE(tw::GetClipProperty(reopened, "S/Pan/Value", type)) << "a fraction as a whole number";
    EXPECT_FALSE(tw::GetClipProperty(reopened, "Type", enabled)) << "a number as a switch";
}

} // namespace

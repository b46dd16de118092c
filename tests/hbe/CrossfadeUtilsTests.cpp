#include <gtest/gtest.h>

#include <cmath>

#include "AudioTestSignals.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/CrossfadeUtils.h"

using namespace hbe;

namespace {

std::vector<float> SamplesOf(const AudioSourceChannelSelectionInfo& info)
{
    std::vector<float> v(static_cast<size_t>(info.GetLength()));
    info.ReadSamples(0, info.GetLength(), v.data());
    return v;
}

} // namespace

TEST(CrossfadeUtils, ReplaceFadesLieInsideTheNewAudioAndBlendFromOldToNew)
{
    auto seq = hbetest::MakeSequence(2, 1000);
    auto clip = hbetest::Constant({0, 1}, 100, 200, 1.0f);
    auto [first, second] = CrossfadeUtils::CreateFadesForReplaceAudio(seq, clip, 100, 50, 200, 10);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(first[1].GetStart(), 100);
    EXPECT_EQ(first[1].GetLength(), 10);
    EXPECT_EQ(second[1].GetStart(), 290);
    EXPECT_EQ(second[1].GetLength(), 10);
    auto in = SamplesOf(first[0]);
    // Starts near the old audio at the position, ends near the new audio (1.0).
    EXPECT_NEAR(in.front(), hbetest::Tag(0, 100), 0.1f);
    EXPECT_NEAR(in.back(), 1.0f, 0.1f);
    auto out = SamplesOf(second[0]);
    // Ends near the old audio that leads into what follows the replaced range (at 150).
    EXPECT_NEAR(out.front(), 1.0f, 0.1f);
    EXPECT_NEAR(out.back(), hbetest::Tag(0, 149), 0.1f);

    // No room or no length: nothing.
    EXPECT_TRUE(CrossfadeUtils::CreateFadesForReplaceAudio(seq, clip, 100, 50, 200, 0).first.empty());
    // Put at the start, inserted or in place of the head: nothing before it to join, so the new
    // audio's head is not blended with the sequence's first frames.
    for (int64_t replaced : {0, 50}) {
        auto atStart = CrossfadeUtils::CreateFadesForReplaceAudio(seq, clip, 0, replaced, 200, 10);
        EXPECT_TRUE(atStart.first.empty()) << replaced;
        EXPECT_EQ(atStart.second.empty(), replaced == 0) << replaced;
    }
}

TEST(CrossfadeUtils, ReplaceFadesJoinOnlyWhereAudioFollows)
{
    // Audio put at the end of the sequence, inserted or over its last frames, has nothing after
    // it: no second fade. Its start still joins the audio before it as a replacement does.
    auto seq = hbetest::MakeSequence(2, 1000);
    auto clip = hbetest::Constant({0, 1}, 1000, 200, 1.0f);
    struct Case {
        const char* what;
        int64_t position, replaced;
        bool first;
    };
    for (const Case& c : {Case{"inserted at the end", 1000, 0, false}, Case{"over the last frames", 900, 100, true},
                          Case{"beyond the end", 1200, 0, false}}) {
        auto [first, second] = CrossfadeUtils::CreateFadesForReplaceAudio(seq, clip, c.position, c.replaced, 200, 10);
        EXPECT_TRUE(second.empty()) << c.what;
        EXPECT_EQ(!first.empty(), c.first) << c.what;
    }
    // Inserted in the middle: both edges still fade.
    auto [first, second] = CrossfadeUtils::CreateFadesForReplaceAudio(seq, clip, 500, 0, 200, 10);
    EXPECT_EQ(first.size(), 2u);
    EXPECT_EQ(second.size(), 2u);
}

TEST(CrossfadeUtils, RippleDeleteFadeSpansTheJoinAsFarAsThereIsAudio)
{
    auto seq = hbetest::MakeSequence(1, 1000);
    auto group = seq->GetAudioSourceChannelGroup(std::vector<int>{0});
    auto fade = CrossfadeUtils::CreateFadesForRippleDelete(seq, group, 500, 100, 20);
    ASSERT_EQ(fade.size(), 1u);
    EXPECT_EQ(fade[0].GetStart(), 490);
    EXPECT_EQ(fade[0].GetLength(), 20);
    // Little audio before the join: the fade is shorter on that side.
    auto nearStart = CrossfadeUtils::CreateFadesForRippleDelete(seq, group, 4, 100, 20);
    EXPECT_EQ(nearStart[0].GetStart(), 0);
    EXPECT_EQ(nearStart[0].GetLength(), 14);
    // A range from the start, up to the end or past it leaves no join.
    EXPECT_TRUE(CrossfadeUtils::CreateFadesForRippleDelete(seq, group, 0, 100, 20).empty());
    EXPECT_TRUE(CrossfadeUtils::CreateFadesForRippleDelete(seq, group, 900, 100, 20).empty());
    EXPECT_TRUE(CrossfadeUtils::CreateFadesForRippleDelete(seq, group, 950, 100, 20).empty());
    EXPECT_TRUE(CrossfadeUtils::CreateFadesForRippleDelete(seq, group, 2000, 100, 20).empty());
}

TEST(CrossfadeUtils, SilenceFadesStayInsideTheRange)
{
    auto seq = hbetest::MakeSequence(2, 1000);
    auto group = seq->GetAudioSourceChannelGroup(std::vector<int>{1});
    auto [in, out] = CrossfadeUtils::CreateFadesForSilenceOperation(seq, group, 100, 30, 30, 50);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[1].GetStart(), 100);
    EXPECT_EQ(in[1].GetLength(), 15);
    EXPECT_EQ(out[1].GetStart(), 115);
    EXPECT_EQ(out[1].GetLength(), 15);
    EXPECT_LT(std::fabs(SamplesOf(in[1]).back()), std::fabs(hbetest::Tag(1, 114)));
}

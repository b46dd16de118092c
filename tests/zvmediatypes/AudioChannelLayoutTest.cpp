/*
 * Checks the ready-made channel layouts and the ways of comparing two layouts. A layout is an
 * ordered list of labels, so "identical" compares position by position, while "equivalent" and the
 * check that ignores order ask for the same channels in whatever order. The stereo pair check
 * works on two single labels, and there the order matters again.
 */
#include <gtest/gtest.h>

#include "zvmediatypes/AudioChannelLayout.h"

using namespace zvmediatypes;

TEST(AudioChannelLayout, FactoriesGiveTheirChannels)
{
    EXPECT_EQ(CreateMonoChannelLayout(), AudioChannelLayout{kAudioChannel_Mono});
    EXPECT_EQ(CreateStereoChannelLayout(), (AudioChannelLayout{kAudioChannel_Left, kAudioChannel_Right}));
    EXPECT_EQ(GetChannelCount(CreateBroadcast51ChannelLayout()), 6);
    EXPECT_EQ(GetChannelCount(Create51ChannelLayout()), 6);
    // Both 5.1 layouts have six channels, so the place of the LFE tells them apart: fourth (index
    // 3) in the broadcast order, last (index 5) in the other.
    EXPECT_EQ(CreateBroadcast51ChannelLayout()[3], kAudioChannel_LFE);
    EXPECT_EQ(Create51ChannelLayout()[5], kAudioChannel_LFE);
}

TEST(AudioChannelLayout, IdenticalNeedsTheOrderEquivalentDoesNot)
{
    struct Case {
        AudioChannelLayout a, b;
        bool identical, equivalent;
    };
    const Case cases[] = {
        // The two 5.1 orders.
        {Create51ChannelLayout(), CreateBroadcast51ChannelLayout(), false, true},
        {CreateStereoChannelLayout(), {kAudioChannel_Right, kAudioChannel_Left}, false, true},
        {CreateStereoChannelLayout(), CreateStereoChannelLayout(), true, true},
        // Same count, different channels.
        {CreateStereoChannelLayout(), {kAudioChannel_Left, kAudioChannel_Left}, false, false},
        {CreateMonoChannelLayout(), CreateStereoChannelLayout(), false, false},
        {{}, {}, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AreChannelLayoutsIdentical(c.a, c.b), c.identical);
        EXPECT_EQ(AreChannelLayoutsEquivalent(c.a, c.b), c.equivalent);
        // Asked the other way round as well, since the answer must not depend on which layout
        // comes first.
        EXPECT_EQ(AreChannelLayoutsEquivalent(c.b, c.a), c.equivalent);
    }
}

TEST(AudioChannelLayout, SameChannelsAndStereoPairs)
{
    EXPECT_TRUE(ContainsSameChannelsIgnoreOrder({kAudioChannel_Right, kAudioChannel_Left}, CreateStereoChannelLayout()));
    // Repeats matter: the counts are equal and Left occurs in both, but the second Left does not
    // stand in for Right.
    EXPECT_FALSE(ContainsSameChannelsIgnoreOrder({kAudioChannel_Left, kAudioChannel_Left}, CreateStereoChannelLayout()));
    EXPECT_FALSE(ContainsSameChannelsIgnoreOrder(CreateMonoChannelLayout(), CreateStereoChannelLayout()));

    struct Case {
        AudioChannelLabel first, second;
        bool pair;
    };
    const Case cases[] = {
        {kAudioChannel_Left, kAudioChannel_Right, true},
        {kAudioChannel_Right, kAudioChannel_Left, false}, // a pair runs left to right
        {kAudioChannel_LeftSurround, kAudioChannel_RightSurround, true},
        {kAudioChannel_LeftSide, kAudioChannel_RightSide, true},
        {kAudioChannel_Left, kAudioChannel_Center, false},
        {kAudioChannel_Left, kAudioChannel_RightSurround, false},
        {kAudioChannel_Mono, kAudioChannel_Mono, false},
    };
    // A pair needs a left label followed by its own partner, so Left with RightSurround is none.
    for (const Case& c : cases)
        EXPECT_EQ(IsStereoPair(c.first, c.second), c.pair) << c.first << " " << c.second;
}

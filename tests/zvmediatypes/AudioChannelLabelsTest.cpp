/*
 * Checks the texts that audio channel labels, and groups of them, turn into. One table pairs label
 * codes with a long and a short text, and the short one is asked for through two functions that
 * must agree. The other table builds configurations, which are lists of channel groups, and checks
 * the joined text together with the channel count. Each test walks its table in a single loop, so
 * a new case is a new row.
 */
#include <gtest/gtest.h>

#include "zvmediatypes/AudioChannelLabels.h"

using namespace zvmediatypes;

TEST(AudioChannelLabels, EveryLabelHasItsFixedTexts)
{
    struct Case {
        AudioChannelLabel label;
        const char16_t* description;
        const char16_t* abbreviation;
    };
    const Case cases[] = {
        {kAudioChannel_Left, u"Left", u"L"},
        {kAudioChannel_Right, u"Right", u"R"},
        {kAudioChannel_Center, u"Center", u"C"},
        {kAudioChannel_LFE, u"LFE", u"LFE"},
        {kAudioChannel_LeftSurround, u"Left Surround", u"Ls"},
        {kAudioChannel_RightSurround, u"Right Surround", u"Rs"},
        {kAudioChannel_LeftCenter, u"Left Center", u"Lc"},
        {kAudioChannel_RightCenter, u"Right Center", u"Rc"},
        {kAudioChannel_CenterSurround, u"Center Surround", u"Cs"},
        {kAudioChannel_LeftSide, u"Left Side", u"Lsd"},
        {kAudioChannel_RightSide, u"Right Side", u"Rsd"},
        {kAudioChannel_Mono, u"Mono", u"M"},
        // Discrete channels count from 1, up to the sixteenth code.
        {kAudioChannel_Discrete0, u"Discrete 1", u"D1"},
        {AudioChannelLabel(kAudioChannel_Discrete0 + 15), u"Discrete 16", u"D16"},
        // The unknown label, a code past the discrete ones and one between the named ones.
        {kAudioChannel_Unknown, u"Unknown", u"U"},
        {AudioChannelLabel(kAudioChannel_Discrete0 + 16), u"Unknown", u"U"},
        {AudioChannelLabel(111), u"Unknown", u"U"},
    };
    for (const Case& c : cases) {
        // The flag chooses the text: false gives the long one, true the abbreviation. The label is
        // printed on failure because the rows have no name.
        EXPECT_EQ(AudioChannelLabelDescription(c.label, false), c.description) << c.label;
        EXPECT_EQ(AudioChannelLabelDescription(c.label, true), c.abbreviation) << c.label;
        EXPECT_EQ(AudioChannelLabelAbbreviations(c.label), c.abbreviation) << c.label;
    }
}

TEST(AudioChannelConfiguration, TextAndChannelCountOfItsGroups)
{
    struct Case {
        AudioChannelConfiguration configuration;
        const char16_t* text;
        int count;
    };
    const Case cases[] = {
        {{{kAudioChannel_Left, kAudioChannel_Right}, {kAudioChannel_Center}}, u"L,R;C", 3},
        {{}, u"", 0},
        {{{kAudioChannel_Mono}}, u"M", 1},
        // An empty group still takes its place between the separators.
        {{{kAudioChannel_Left}, {}, {kAudioChannel_Right}}, u"L;;R", 2},
    };
    for (const Case& c : cases) {
        // Commas join the abbreviations inside a group and semicolons join the groups, so {Left,
        // Right}, {Center} reads "L,R;C".
        EXPECT_EQ(AudioChannelConfigurationDescription(c.configuration), c.text);
        // The count sums the channels of the groups: an empty group adds a separator to the text
        // but nothing here.
        EXPECT_EQ(GetChannelCount(c.configuration), c.count);
    }
}

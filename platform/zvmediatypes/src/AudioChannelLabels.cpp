/*
 * Turns channel labels into display text. One table holds the long and short names of the named
 * channels; discrete channels get numbered names built from their code, and other labels fall back
 * to an unknown text. The configuration text is put together from the short names, so a change to
 * the table shows there too.
 */
#include "zvmediatypes/AudioChannelLabels.h"

#include <string>

namespace zvmediatypes {

namespace {

struct LabelText {
    AudioChannelLabel label;
    const char16_t* description;
    const char16_t* abbreviation;
};

constexpr LabelText kTexts[] = {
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
};

// The codes CreateMultichannelLayout gives discrete channels.
constexpr unsigned kDiscreteCount = 16;

} // namespace

zvcore::UTF16String AudioChannelLabelDescription(AudioChannelLabel label, bool abbreviated)
{
    // The table is searched first, so a label listed there wins over the discrete range below.
    for (const LabelText& t : kTexts)
        if (t.label == label)
            return abbreviated ? t.abbreviation : t.description;
    const unsigned code = static_cast<unsigned>(label);
    if (code >= kAudioChannel_Discrete0 && code < kAudioChannel_Discrete0 + kDiscreteCount) {
        // Codes count from 0 but names from 1: kAudioChannel_Discrete0 + 5 gives "D6" or "Discrete
        // 6", and the sixteenth code, the last accepted, gives 16.
        const std::string number = std::to_string(code - kAudioChannel_Discrete0 + 1);
        return zvcore::AsciiToUTF16((abbreviated ? "D" : "Discrete ") + number);
    }
    return abbreviated ? u"U" : u"Unknown";
}

zvcore::UTF16String AudioChannelLabelAbbreviations(AudioChannelLabel label)
{
    return AudioChannelLabelDescription(label, true);
}

zvcore::UTF16String AudioChannelConfigurationDescription(const AudioChannelConfiguration& configuration)
{
    // Commas part the channels of a group and semicolons the groups: {Left, Right} and {Center}
    // give "L,R;C". An empty configuration gives empty text.
    zvcore::UTF16String text;
    for (size_t group = 0; group < configuration.size(); ++group) {
        if (group > 0)
            text += u';';
        for (size_t channel = 0; channel < configuration[group].size(); ++channel) {
            if (channel > 0)
                text += u',';
            text += AudioChannelLabelAbbreviations(configuration[group][channel]);
        }
    }
    return text;
}

} // namespace zvmediatypes

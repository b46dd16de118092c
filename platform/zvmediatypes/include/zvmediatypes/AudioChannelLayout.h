#pragma once
// Channel descriptions and channel layouts. A description is a 32-bit code naming what a channel
// carries; stored layouts (settings, sessions) keep the codes, so their values never change.

#include <cstdint>
#include <vector>

namespace zvmediatypes {

enum AudioChannelDescription : std::uint32_t {
    kAudioChannel_Unknown = 0,
    kAudioChannel_Left = 100,
    kAudioChannel_Right = 101,
    kAudioChannel_Center = 102,
    kAudioChannel_LFE = 103,
    kAudioChannel_LeftSurround = 104,
    kAudioChannel_RightSurround = 105,
    kAudioChannel_LeftCenter = 106,
    kAudioChannel_RightCenter = 107,
    kAudioChannel_CenterSurround = 108,
    kAudioChannel_LeftSide = 109,
    kAudioChannel_RightSide = 110,
    kAudioChannel_Mono = 127,
    /// Channels of layouts with no names of their own: kAudioChannel_Discrete0 + n, n below 16.
    kAudioChannel_Discrete0 = 128,
};

/// What a single channel is labelled as; the same codes as a description.
using AudioChannelLabel = AudioChannelDescription;

using AudioChannelLayout = std::vector<AudioChannelDescription>;

inline AudioChannelLayout CreateMonoChannelLayout() { return {kAudioChannel_Mono}; }
inline AudioChannelLayout CreateStereoChannelLayout() { return {kAudioChannel_Left, kAudioChannel_Right}; }
/// L R C LFE Ls Rs.
inline AudioChannelLayout CreateBroadcast51ChannelLayout()
{
    return {kAudioChannel_Left,   kAudioChannel_Right,        kAudioChannel_Center,
            kAudioChannel_LFE,    kAudioChannel_LeftSurround, kAudioChannel_RightSurround};
}
/// L C R Ls Rs LFE: the same six channels as the broadcast form, in film order.
inline AudioChannelLayout Create51ChannelLayout()
{
    return {kAudioChannel_Left,          kAudioChannel_Center,        kAudioChannel_Right,
            kAudioChannel_LeftSurround,  kAudioChannel_RightSurround, kAudioChannel_LFE};
}
/// Mono, stereo and 5.1 for 1, 2 and 6 channels; discrete channels otherwise (past the sixteenth
/// discrete code the channels are unknown).
inline AudioChannelLayout CreateMultichannelLayout(int channelCount)
{
    if (channelCount == 1)
        return CreateMonoChannelLayout();
    if (channelCount == 2)
        return CreateStereoChannelLayout();
    if (channelCount == 6)
        return CreateBroadcast51ChannelLayout();
    AudioChannelLayout layout;
    for (int i = 0; i < channelCount; ++i)
        layout.push_back(i < 16 ? AudioChannelDescription(kAudioChannel_Discrete0 + i)
                                : kAudioChannel_Unknown);
    return layout;
}

inline int GetChannelCount(const AudioChannelLayout& layout) { return int(layout.size()); }
/// A list of channel groups, as an encoder preset describes what it encodes.
using AudioChannelConfiguration = std::vector<AudioChannelLayout>;
/// The descriptions of every group together.
int GetChannelCount(const AudioChannelConfiguration& configuration);

/// The same channels in the same order (what == on the vectors says, named for callers).
inline bool AreChannelLayoutsIdentical(const AudioChannelLayout& a, const AudioChannelLayout& b) { return a == b; }
/// The same channels, each as often, in any order: the 5.1 layouts of both orders are equivalent.
bool AreChannelLayoutsEquivalent(const AudioChannelLayout& a, const AudioChannelLayout& b);
/// The same channels, each as often, in any order.
bool ContainsSameChannelsIgnoreOrder(const AudioChannelLayout& a, const AudioChannelLayout& b);
/// Whether the two channels, in this order, are the left and right of one pair (front, centre,
/// surround or side).
bool IsStereoPair(AudioChannelLabel first, AudioChannelLabel second);

} // namespace zvmediatypes

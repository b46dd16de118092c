/*
 * Compares channel layouts without regard to order, recognises left and right partners, and totals
 * the channels of a configuration's groups.
 */
#include "zvmediatypes/AudioChannelLayout.h"

#include <algorithm>

namespace zvmediatypes {

bool AreChannelLayoutsEquivalent(const AudioChannelLayout& a, const AudioChannelLayout& b)
{
    if (a.size() != b.size())
        return false;
    // Sorting copies leaves the callers' layouts in their order. Repeated labels still count:
    // {Left, Left, Right} and {Left, Right, Right} differ.
    AudioChannelLayout sortedA = a;
    AudioChannelLayout sortedB = b;
    std::sort(sortedA.begin(), sortedA.end());
    std::sort(sortedB.begin(), sortedB.end());
    return sortedA == sortedB;
}

bool ContainsSameChannelsIgnoreOrder(const AudioChannelLayout& a, const AudioChannelLayout& b)
{
    return AreChannelLayoutsEquivalent(a, b);
}

// The order matters: Left then Right is a pair, Right then Left is not.
bool IsStereoPair(AudioChannelLabel first, AudioChannelLabel second)
{
    switch (first) {
    case kAudioChannel_Left:
        return second == kAudioChannel_Right;
    case kAudioChannel_LeftSurround:
        return second == kAudioChannel_RightSurround;
    case kAudioChannel_LeftCenter:
        return second == kAudioChannel_RightCenter;
    case kAudioChannel_LeftSide:
        return second == kAudioChannel_RightSide;
    default:
        return false;
    }
}

int GetChannelCount(const AudioChannelConfiguration& configuration)
{
    int count = 0;
    for (const AudioChannelLayout& group : configuration)
        count += GetChannelCount(group);
    return count;
}

} // namespace zvmediatypes

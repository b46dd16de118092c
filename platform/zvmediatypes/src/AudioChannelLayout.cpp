#include "zvmediatypes/AudioChannelLayout.h"

#include <algorithm>

namespace zvmediatypes {

bool AreChannelLayoutsEquivalent(const AudioChannelLayout& a, const AudioChannelLayout& b)
{
    if (a.size() != b.size())
        return false;
    AudioChannelLayout sortedA = a;
    AudioChannelLayout sortedB = b;
    std::sort(sortedA.begin(), sortedA.end());
    std::sort(sortedB.begin(), sortedB.end());
    return sortedA == sortedB;
}

} // namespace zvmediatypes

// Moving selection edges to zero crossings.

#include <algorithm>
#include <cmath>

#include "AudioSourceChannelImpl.h"
#include "hbe/AudioSourceSequence.h"

namespace hbe {

bool AudioSourceSequence::FindZeroCrossingAdjust(bool inward, int mode, int64_t& left, int64_t& right,
                                                 const AudioSourceChannelGroup& group) const
{
    std::vector<int> channels;
    for (const auto& entry : group)
        if (entry.first >= 0 && entry.first < GetChannelCount())
            channels.push_back(entry.first);
    const int64_t D = duration_;
    if ((channels.size() != 1 && channels.size() != 2) || mode < 0 || mode > 2 || left < 0 || right > D ||
        left > right)
        return false;
    const int64_t reach = GetSampleRate() / 10; // 100 ms

    // The best place for an edge at p within [from, to]: the nearest crossing (the earlier of two
    // as near), or with two channels the place where the louder one is quietest.
    auto best = [&](int64_t p, int64_t from, int64_t to) {
        from = std::max<int64_t>(from, 0);
        to = std::min(to, D);
        // Samples from - 1 .. to (the one before the window's first place and the one at its last).
        const int64_t first = from - 1, count = to - from + 2;
        std::vector<std::vector<float>> x(channels.size(), std::vector<float>(static_cast<size_t>(count)));
        for (size_t c = 0; c < channels.size(); ++c)
            Channel(channels[c]).impl_->run.Read(first, count, x[c].data());
        auto at = [&](size_t c, int64_t i) { return x[c][size_t(i - first)]; };
        int64_t found = p;
        float foundLevel = INFINITY;
        for (int64_t q = from; q <= to; ++q) {
            float level;
            if (q == 0 || q == D) {
                level = 0.0f;
            } else if (channels.size() == 1) {
                const float a = at(0, q - 1), b = at(0, q);
                level = (a <= 0.0f && b >= 0.0f) || (a >= 0.0f && b <= 0.0f) ? 0.0f : INFINITY;
            } else {
                level = std::max(std::fabs(at(0, q)), std::fabs(at(1, q)));
            }
            const int64_t distance = std::llabs(q - p), foundDistance = std::llabs(found - p);
            if (level < foundLevel || (level == foundLevel && distance < foundDistance)) {
                found = q;
                foundLevel = level;
            }
        }
        return foundLevel == INFINITY ? p : found;
    };

    int64_t newLeft = left, newRight = right;
    if (mode != 2)
        newLeft = inward ? best(left, left, std::min(left + reach, right)) : best(left, left - reach, left + reach);
    if (mode != 1)
        newRight = inward ? best(right, std::max(right - reach, left), right) : best(right, right - reach, right + reach);
    if (newLeft > newRight) {
        // Edges that would pass each other meet where the moved one went.
        if (mode == 1)
            newLeft = newRight;
        else
            newRight = newLeft;
    }
    const bool moved = newLeft != left || newRight != right;
    left = newLeft;
    right = newRight;
    return moved;
}

} // namespace hbe

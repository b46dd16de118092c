#pragma once
// Output a rendering has made but not handed out yet, per channel.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace hvc::components {

class ChannelFifo {
public:
    explicit ChannelFifo(size_t channels) : data_(channels), head_(channels, 0) {}

    void Append(size_t channel, const float* samples, size_t count)
    {
        std::vector<float>& d = data_[channel];
        size_t& head = head_[channel];
        // Handed-out samples are dropped once they are half of what is kept.
        if (head > 0 && head >= d.size() / 2) {
            d.erase(d.begin(), d.begin() + std::ptrdiff_t(head));
            head = 0;
        }
        d.insert(d.end(), samples, samples + count);
    }

    /// Samples every channel holds.
    size_t Held() const
    {
        size_t held = data_.empty() ? 0 : data_[0].size() - head_[0];
        for (size_t c = 1; c < data_.size(); ++c)
            held = std::min(held, data_[c].size() - head_[c]);
        return held;
    }

    /// True when no channel holds a sample.
    bool Empty() const
    {
        for (size_t c = 0; c < data_.size(); ++c)
            if (data_[c].size() != head_[c])
                return false;
        return true;
    }

    /// Copies `count` (at most Held()) samples of each channel to out[c] and drops them.
    void Take(float* const* out, size_t count)
    {
        for (size_t c = 0; c < data_.size(); ++c) {
            const float* from = data_[c].data() + head_[c];
            std::copy(from, from + count, out[c]);
            head_[c] += count;
        }
    }

    /// The samples a channel holds, first first; Held() of them are there in every channel.
    const float* Peek(size_t channel) const { return data_[channel].data() + head_[channel]; }

    /// Drops `count` (at most Held()) samples of each channel.
    void Drop(size_t count)
    {
        for (size_t& head : head_)
            head += count;
    }

private:
    std::vector<std::vector<float>> data_;
    std::vector<size_t> head_;
};

/// Highest rate and channel count a component renders; past them a request is refused rather
/// than allocated.
constexpr int kMaxSampleRate = 1536000;
constexpr int kMaxChannels = 256;
/// Input read from the source at a time.
constexpr size_t kReadChunk = 65536;

inline bool IsRenderFormat(int sampleRate, int channelCount, long long inputLength)
{
    return sampleRate > 0 && sampleRate <= kMaxSampleRate && channelCount > 0 && channelCount <= kMaxChannels &&
           inputLength >= 0;
}

} // namespace hvc::components

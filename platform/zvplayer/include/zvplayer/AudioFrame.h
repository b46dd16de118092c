#pragma once
// One block of audio handed from a prefetch worker to the device's callback: planar samples made
// when the frame is made, and where on the time line they belong.

#include <cstdint>
#include <memory>
#include <vector>

namespace zvplayer {

class AudioFrame {
public:
    AudioFrame(int32_t channels, int32_t capacity);

    int32_t GetChannelCount() const { return channels_; }
    int32_t GetCapacity() const { return capacity_; }
    float* GetChannel(int32_t channel) { return planes_[size_t(channel)]; }
    const float* GetChannel(int32_t channel) const { return planes_[size_t(channel)]; }
    float* const* GetChannels() { return planes_.data(); }

    /// Samples per channel that hold audio (at most the capacity).
    int32_t count = 0;
    /// Time-line position of the first sample.
    int64_t position = 0;
    /// The frame belongs to this seek generation of its pass; older ones are dropped.
    uint32_t generation = 0;
    /// Time-line frames each sample moves the position by (negative: backwards).
    double speed = 1.0;
    /// The pass ends after this frame.
    bool last = false;
    /// A frame played: the pass jumped back to the start of its loop just before it.
    bool loopedBack = false;
    /// A frame recorded: how many times the pass had looped back when its first sample was played.
    uint64_t loops = 0;

private:
    int32_t channels_;
    int32_t capacity_;
    std::unique_ptr<float[]> samples_;
    std::vector<float*> planes_;
};

} // namespace zvplayer

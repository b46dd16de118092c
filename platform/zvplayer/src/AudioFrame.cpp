/*
 * Allocates one zero-filled block for all samples and points each channel's plane at its own run
 * of capacity_ floats in it.
 */
#include "zvplayer/AudioFrame.h"

#include <algorithm>

namespace zvplayer {

AudioFrame::AudioFrame(int32_t channels, int32_t capacity)
    : channels_(std::max(channels, 1)),
      capacity_(std::max(capacity, 1)),
      samples_(new float[size_t(channels_) * size_t(capacity_)]()),
      planes_(size_t(channels_))
{
    for (int32_t c = 0; c < channels_; ++c)
        planes_[size_t(c)] = samples_.get() + size_t(c) * size_t(capacity_);
}

} // namespace zvplayer

#pragma once
// What a stream's audio is rendered from during one pass: made on the main thread when the pass
// starts (a snapshot: it never reads live model state), used on the pass's prefetch worker only.

#include <cstdint>

namespace zvplayer {

class AudioRenderSource {
public:
    virtual ~AudioRenderSource() = default;
    virtual int32_t GetChannelCount() const = 0;
    /// `count` samples per channel from time-line `position` into `planes` (one per channel).
    /// Positions outside the audio are silence.
    virtual void Render(int64_t position, int32_t count, float* const* planes) = 0;
};

} // namespace zvplayer

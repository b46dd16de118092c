#pragma once
// How the effect renders run: front to back over every channel of the group at once, one unit
// (a block of the output file) at a time, because an effect keeps state from one block to the
// next (a delay line, a gate's smoothing, a resampler's history) and processes its channels
// together. The operation's worker makes the audio; the temporary file is written on a thread of
// its own meanwhile, a few units behind, so memory stays bounded to those units.
//
// Cancel is looked at before every unit: a cancelled stream has written the units made before.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "hbe/AudioSourceBlock.h"
#include "render/ChannelSnapshot.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace hbe::detail {

/// Writes the next output frames of every channel into planes[c][0 .. n) and returns n: up to
/// `capacity`, fewer only at the end (0 there). Throws (FailRender) on a failure.
using StreamProducer = std::function<int64_t(float* const* planes, int64_t capacity)>;

struct StreamResult {
    /// By channel index, each `written` long.
    std::map<int, AudioBlockReferences> output;
    int64_t written = 0;
    /// Stopped on a cancel before the end.
    bool cancelled = false;
};

/// Runs `produce` until it has given `length` frames or ends, writing what it gives into one new
/// temporary file at `rate` with the layout (one channel per key). Progress in percent, rising.
/// Throws (FailRender) when producing or writing failed, and when the producer ends before
/// `length` frames.
StreamResult StreamToFile(const std::vector<int>& keys, const zvmediatypes::AudioChannelLayout& layout, int32_t rate,
                          int64_t length, const StreamProducer& produce, const std::function<bool()>& isCancelled,
                          const std::function<void(float)>& progress);

/// Reads frames [at, at + count) of the inputs into the planes (silence outside them).
void ReadInputs(const std::vector<const ChannelSnapshot*>& inputs, int64_t at, int64_t count, float* const* planes);

} // namespace hbe::detail

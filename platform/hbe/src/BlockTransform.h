#pragma once
// A change made to every sample alike, with no state: a gain and an offset (amplify, invert, the
// scaling of a normalize) or the rounding onto an integer grid without dither (a depth reduction).
// Edits made of one are not rendered: their blocks are derived from the blocks they change and
// make their samples as they are read, bit for bit what the render would have written (the same
// kernels), which costs no temporary file and no pass over the audio before the result is used.

#include <cstdint>
#include <map>
#include <vector>

#include "hbe/AudioSourceBlock.h"

namespace hbe::detail {

struct BlockTransform {
    enum class Kind : int32_t { kScale = 1, kQuantize = 2 };
    Kind kind = Kind::kScale;
    /// kScale: x * gain + offset, as dsp::ApplyGainAndOffset computes it.
    float gain = 1.0f;
    float offset = 0.0f;
    /// kQuantize: the grid of that many bits (2 to 24), as dsp::Requantize rounds.
    int32_t bits = 0;
    /// Whether silence stays silence (the render writes 0 for it); otherwise it becomes what the
    /// transform makes of 0.
    bool silenceStays = true;

    void Apply(const float* in, float* out, int64_t count) const;
    /// The least and greatest of what the transform makes of samples from `min` to `max` (every
    /// transform here keeps or reverses the order of its samples).
    void ApplyToRange(float& min, float& max) const;
    bool IsValid() const;
};

/// Whether references can be derived from: their blocks lie in files (media files or temporary
/// ones), or are silence. Blocks kept only in memory and derived blocks are rendered instead.
bool CanDerive(const AudioBlockReferences& refs);

/// The samples the references cover.
int64_t ReferencesLength(const AudioBlockReferences& refs);

/// The references of `refs` changed by the transform; silence stays silence or becomes blocks of
/// what the transform makes of it.
/// @pre CanDerive(refs) and transform.IsValid().
AudioBlockReferences DeriveBlocks(const AudioBlockReferences& refs, const BlockTransform& transform);

class ChannelSnapshot;

/// The first `length` samples of each input derived with the transform, added to `out` by key,
/// when every input can be derived from and is that long; false (and `out` untouched) otherwise.
bool DeriveChannels(const std::vector<const ChannelSnapshot*>& inputs, const std::vector<int>& keys, int64_t length,
                    const BlockTransform& transform, std::map<int, AudioBlockReferences>& out);

} // namespace hbe::detail

#pragma once
// A change made to every sample alike, with no state: a gain and an offset (amplify, invert, the
// scaling of a normalize) or the rounding onto an integer grid without dither (a depth reduction).
// Edits made of one are not rendered: their blocks are derived from the blocks they change and
// make their samples as they are read, bit for bit what the render would have written (the same
// kernels), which costs no temporary file and no pass over the audio before the result is used.
// A rounding applied to a scaled block derives from the scaled block's own source, the scale then
// the rounding (an amplify exported at a lower depth reads its file once and writes nothing else).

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
    /// kQuantize: the grid of that many bits (2 to 24), as dsp::Requantize rounds. kScale: 0, or
    /// the grid the scaled samples are then rounded onto.
    int32_t bits = 0;
    /// Whether silence stays silence (the render writes 0 for it); otherwise it becomes what the
    /// transform makes of 0.
    bool silenceStays = true;

    void Apply(const float* in, float* out, int64_t count) const;
    /// Whether every sample stays as it is (a scale by 1 without offset or grid): a reversed block
    /// with it is its source back to front.
    bool IsIdentity() const { return kind == Kind::kScale && gain == 1.0f && offset == 0.0f && bits == 0; }
    /// The least and greatest of what the transform makes of samples from `min` to `max` (every
    /// transform here keeps or reverses the order of its samples).
    void ApplyToRange(float& min, float& max) const;
    bool IsValid() const;
};

/// Samples in place and how many of them there are; with `transformed`, what the transform makes
/// of them is meant (a derived block not in memory, read from its source as it is written).
struct BlockSpan {
    BlockSamples samples;
    int64_t length = 0;
    BlockTransform transform;
    bool transformed = false;
};

/// The transform that makes of x what `then` makes of what `first` makes of x, when one can: a
/// scale followed by a rounding, or anything after the identity. False for any other pair.
bool Compose(const BlockTransform& first, const BlockTransform& then, BlockTransform& out);

/// Whether references can be derived from with the transform: their blocks lie in files (media
/// files or temporary ones), are silence, or are derived from such blocks with a transform that
/// composes with it. Blocks kept only in memory and other derived blocks are rendered instead.
bool CanDerive(const AudioBlockReferences& refs, const BlockTransform& transform);

/// The samples the references cover.
int64_t ReferencesLength(const AudioBlockReferences& refs);

/// The references of `refs` changed by the transform; silence stays silence or becomes blocks of
/// what the transform makes of it.
/// A derived block among them gives blocks derived from its source with the composed transform.
/// @pre CanDerive(refs, transform) and transform.IsValid().
AudioBlockReferences DeriveBlocks(const AudioBlockReferences& refs, const BlockTransform& transform);

/// Whether references can be reversed without a render: their blocks lie in files, are silence,
/// or are derived from such blocks (any transform, reversed or not).
bool CanReverse(const AudioBlockReferences& refs);

/// The references of `refs` back to front: the last sample first. A block in a file becomes a
/// reversed block derived from it, a reversed block the forward range of its source (its very
/// blocks when nothing else changed it), silence stays silence.
/// @pre CanReverse(refs).
AudioBlockReferences ReverseBlocks(const AudioBlockReferences& refs);

class ChannelSnapshot;

/// The first `length` samples of each input derived with the transform, added to `out` by key,
/// when every input can be derived from and is that long; false (and `out` untouched) otherwise.
bool DeriveChannels(const std::vector<const ChannelSnapshot*>& inputs, const std::vector<int>& keys, int64_t length,
                    const BlockTransform& transform, std::map<int, AudioBlockReferences>& out);
/// The first `length` samples of each input back to front, added to `out` by key, when every
/// input can be reversed and is that long; false (and `out` untouched) otherwise.
bool ReverseChannels(const std::vector<const ChannelSnapshot*>& inputs, const std::vector<int>& keys, int64_t length,
                     std::map<int, AudioBlockReferences>& out);

} // namespace hbe::detail

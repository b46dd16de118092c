/*
 * Applies stateless per-sample changes and reversals to block references by deriving new blocks
 * from existing ones instead of rendering audio. A caller asks CanDerive or CanReverse first, then
 * DeriveBlocks or ReverseBlocks builds the new references; DeriveChannels and ReverseChannels run
 * both steps for a set of channels through MakeChannels. A block that is already derived is not
 * derived from again: its own source is used, with the transforms composed or the direction
 * flipped, so chains do not grow.
 */
#include "BlockTransform.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "AudioFileRegion.h"
#include "render/ChannelSnapshot.h"
#include "zvaudiodsp/DepthReducer.h"
#include "zvaudiodsp/Gain.h"

namespace hbe::detail {

// A scale with a grid runs in two passes: gain and offset from `in` to `out`, then the rounding in
// place on `out`. For kQuantize the gain and offset are ignored.
void BlockTransform::Apply(const float* in, float* out, int64_t count) const
{
    // Also keeps a negative count from turning into a huge size_t below.
    if (count <= 0)
        return;
    if (kind == Kind::kQuantize) {
        dsp::Requantize(bits, in, out, size_t(count));
        return;
    }
    dsp::ApplyGainAndOffset(gain, offset, in, out, size_t(count));
    if (bits != 0)
        dsp::Requantize(bits, out, out, size_t(count));
}

// Transforms just the two ends and sorts them again, because a negative gain swaps them: -0.5 to
// 0.25 with gain -2 gives 1.0 and -0.5, so the range becomes -0.5 to 1.0. This holds only while
// transforms are monotonic.
void BlockTransform::ApplyToRange(float& min, float& max) const
{
    float range[2] = {min, max};
    Apply(range, range, 2);
    min = std::min(range[0], range[1]);
    max = std::max(range[0], range[1]);
}

// A kind outside the enum fails both tests and is invalid. A scale needs finite factors, and its
// bits may be 0 for no grid; a rounding needs a real grid.
bool BlockTransform::IsValid() const
{
    const bool grid = bits >= 2 && bits <= 24;
    if (kind == Kind::kQuantize)
        return grid;
    return kind == Kind::kScale && std::isfinite(gain) && std::isfinite(offset) && (bits == 0 || grid);
}

bool Compose(const BlockTransform& first, const BlockTransform& then, BlockTransform& out)
{
    if (first.IsIdentity() && then.IsValid()) {
        out = then;
        return true;
    }
    // A rounding cannot come first: one transform scales and then rounds, so it has no way to
    // express a scale after a grid.
    if (first.kind != BlockTransform::Kind::kScale || first.bits != 0 || then.kind != BlockTransform::Kind::kQuantize ||
        !first.IsValid() || !then.IsValid())
        return false;
    // Keeps the kind, gain and offset of the scale and adds the grid: gain 0.5 followed by 16 bits
    // becomes kScale with gain 0.5 and bits 16.
    out = first;
    out.bits = then.bits;
    // Silence the scale keeps, the rounding keeps too (0 lies on every grid).
    out.silenceStays = first.silenceStays;
    return true;
}

namespace {

/// The derivation a derived block's references take `transform` through; null for blocks that
/// are not derived.
const AudioFileRegion::Derivation* DerivationOf(const AudioBlockReference& ref)
{
    return ref.block ? AudioFileRegion::DerivationOf(*ref.block) : nullptr;
}

/// Whether the derivation's source is silence or lies in a file.
bool SourceLiesInFile(const AudioFileRegion::Derivation& derivation)
{
    return !derivation.source.block || AudioFileRegion::LiesInFile(*derivation.source.block);
}

} // namespace

bool CanDerive(const AudioBlockReferences& refs, const BlockTransform& transform)
{
    // An empty list can be derived from. One unsuitable reference refuses the whole list, so
    // derived and rendered parts are not mixed.
    return std::all_of(refs.begin(), refs.end(), [&](const AudioBlockReference& ref) {
        if (!ref.block || AudioFileRegion::LiesInFile(*ref.block))
            return true;
        const AudioFileRegion::Derivation* derivation = DerivationOf(ref);
        BlockTransform composed;
        return derivation && Compose(derivation->transform, transform, composed) && SourceLiesInFile(*derivation);
    });
}

int64_t ReferencesLength(const AudioBlockReferences& refs)
{
    int64_t n = 0;
    for (const AudioBlockReference& ref : refs)
        n += ref.length;
    return n;
}

AudioBlockReferences DeriveBlocks(const AudioBlockReferences& refs, const BlockTransform& transform)
{
    AudioBlockReferences out;
    out.reserve(refs.size());
    for (const AudioBlockReference& ref : refs) {
        if (ref.length <= 0)
            continue;
        // Silence that stays silence needs no block, whatever its length.
        if (!ref.block && transform.silenceStays) {
            out.push_back({nullptr, 0, ref.length});
            continue;
        }
        if (const AudioFileRegion::Derivation* derivation = DerivationOf(ref)) {
            // From the derived block's own source, both transforms at once (a reversed block
            // stays reversed: each sample is changed alone).
            BlockTransform composed;
            // The result is not tested, since the precondition CanDerive has already shown that
            // this pair composes.
            Compose(derivation->transform, transform, composed);
            const AudioBlockReference& from = derivation->source;
            // The reference may cover part of the derived block, so its range is mapped to the
            // matching range of the source. The new block covers just that range, hence its offset
            // 0.
            const AudioBlockReference source{from.block, from.block ? derivation->SourceOffset(ref.offset, ref.length) : 0,
                                             ref.length};
            out.push_back({AudioFileRegion::Derived(source, composed, derivation->reversed), 0, ref.length});
            continue;
        }
        // Long silence becomes blocks of at most a block's length, as audio does.
        for (int64_t at = 0; at < ref.length;) {
            // A real block is taken in one step. With L as the default length, silence of 2.5 L
            // gives blocks of L, L and L/2.
            const int64_t n = ref.block ? ref.length : std::min(ref.length - at, AudioSourceBlock::kDefaultBlockLength);
            AudioBlockReference source{ref.block, ref.block ? ref.offset : 0, n};
            out.push_back({AudioFileRegion::Derived(source, transform), 0, n});
            at += n;
        }
    }
    return out;
}

// Unlike CanDerive, this needs no composing: the transform is carried over as it is and only the
// direction changes.
bool CanReverse(const AudioBlockReferences& refs)
{
    return std::all_of(refs.begin(), refs.end(), [](const AudioBlockReference& ref) {
        if (!ref.block || AudioFileRegion::LiesInFile(*ref.block))
            return true;
        const AudioFileRegion::Derivation* derivation = DerivationOf(ref);
        return derivation && SourceLiesInFile(*derivation);
    });
}

AudioBlockReferences ReverseBlocks(const AudioBlockReferences& refs)
{
    AudioBlockReferences out;
    out.reserve(refs.size());
    // Two reversals make the whole: the references are walked from last to first, and each block
    // is turned in itself. A, B becomes reversed B, then reversed A.
    for (auto it = refs.rbegin(); it != refs.rend(); ++it) {
        const AudioBlockReference& ref = *it;
        if (ref.length <= 0)
            continue;
        if (!ref.block) {
            out.push_back({nullptr, 0, ref.length});
            continue;
        }
        const AudioFileRegion::Derivation* derivation = DerivationOf(ref);
        if (!derivation) {
            out.push_back({AudioFileRegion::Derived(ref, BlockTransform{}, true), 0, ref.length});
            continue;
        }
        const AudioBlockReference& from = derivation->source;
        if (!from.block) {
            // What the transform makes of silence is the same back to front.
            out.push_back({AudioFileRegion::Derived({nullptr, 0, ref.length}, derivation->transform), 0, ref.length});
            continue;
        }
        // The direction is toggled and the transform kept: a reversed block with a gain becomes a
        // forward one with the same gain.
        const AudioBlockReference source{from.block, derivation->SourceOffset(ref.offset, ref.length), ref.length};
        // Turned twice and changed in nothing: the source's own samples.
        if (derivation->reversed && derivation->transform.IsIdentity())
            out.push_back(source);
        else
            out.push_back({AudioFileRegion::Derived(source, derivation->transform, !derivation->reversed), 0, ref.length});
    }
    return out;
}

namespace {

/// The first `length` samples of each input made anew by `make`, added to `out` by key, when
/// `can` takes every input's references and each input is that long; false (and `out` untouched)
/// otherwise.
template <typename Can, typename Make>
bool MakeChannels(const std::vector<const ChannelSnapshot*>& inputs, const std::vector<int>& keys, int64_t length,
                  const Can& can, const Make& make, std::map<int, AudioBlockReferences>& out)
{
    if (inputs.size() != keys.size() || length <= 0)
        return false;
    // Results are gathered here first, so a later input that fails leaves `out` as it was.
    std::map<int, AudioBlockReferences> made;
    for (size_t c = 0; c < inputs.size(); ++c) {
        if (!inputs[c])
            return false;
        const AudioBlockReferences refs = inputs[c]->Extract(0, length);
        // The sum catches inputs that are too short: for a length of 1000, references of 600 and
        // 300 samples are refused.
        if (!can(refs) || ReferencesLength(refs) != length)
            return false;
        made[keys[c]] = make(refs);
    }
    // Replaces entries with the same key and leaves the others in `out` alone.
    for (auto& [key, refs] : made)
        out[key] = std::move(refs);
    return true;
}

} // namespace

// The transform is validated before any input is read, and the same one goes to the test and to
// the making, which meets the preconditions of DeriveBlocks.
bool DeriveChannels(const std::vector<const ChannelSnapshot*>& inputs, const std::vector<int>& keys, int64_t length,
                    const BlockTransform& transform, std::map<int, AudioBlockReferences>& out)
{
    return transform.IsValid() &&
           MakeChannels(
               inputs, keys, length, [&](const AudioBlockReferences& refs) { return CanDerive(refs, transform); },
               [&](const AudioBlockReferences& refs) { return DeriveBlocks(refs, transform); }, out);
}

bool ReverseChannels(const std::vector<const ChannelSnapshot*>& inputs, const std::vector<int>& keys, int64_t length,
                     std::map<int, AudioBlockReferences>& out)
{
    return MakeChannels(inputs, keys, length, CanReverse, ReverseBlocks, out);
}

} // namespace hbe::detail

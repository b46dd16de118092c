#include "BlockTransform.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "AudioFileRegion.h"
#include "render/ChannelSnapshot.h"
#include "zvaudiodsp/DepthReducer.h"
#include "zvaudiodsp/Gain.h"

namespace hbe::detail {

void BlockTransform::Apply(const float* in, float* out, int64_t count) const
{
    if (count <= 0)
        return;
    if (kind == Kind::kQuantize)
        dsp::Requantize(bits, in, out, size_t(count));
    else
        dsp::ApplyGainAndOffset(gain, offset, in, out, size_t(count));
}

void BlockTransform::ApplyToRange(float& min, float& max) const
{
    float range[2] = {min, max};
    Apply(range, range, 2);
    min = std::min(range[0], range[1]);
    max = std::max(range[0], range[1]);
}

bool BlockTransform::IsValid() const
{
    if (kind == Kind::kQuantize)
        return bits >= 2 && bits <= 24;
    return kind == Kind::kScale && std::isfinite(gain) && std::isfinite(offset);
}

bool CanDerive(const AudioBlockReferences& refs)
{
    return std::all_of(refs.begin(), refs.end(), [](const AudioBlockReference& ref) {
        return !ref.block || AudioFileRegion::LiesInFile(*ref.block);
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
        if (!ref.block && transform.silenceStays) {
            out.push_back({nullptr, 0, ref.length});
            continue;
        }
        // Long silence becomes blocks of at most a block's length, as audio does.
        for (int64_t at = 0; at < ref.length;) {
            const int64_t n = ref.block ? ref.length : std::min(ref.length - at, AudioSourceBlock::kDefaultBlockLength);
            AudioBlockReference source{ref.block, ref.block ? ref.offset : 0, n};
            out.push_back({AudioFileRegion::Derived(source, transform), 0, n});
            at += n;
        }
    }
    return out;
}

bool DeriveChannels(const std::vector<const ChannelSnapshot*>& inputs, const std::vector<int>& keys, int64_t length,
                    const BlockTransform& transform, std::map<int, AudioBlockReferences>& out)
{
    if (!transform.IsValid() || inputs.size() != keys.size() || length <= 0)
        return false;
    std::map<int, AudioBlockReferences> made;
    for (size_t c = 0; c < inputs.size(); ++c) {
        if (!inputs[c])
            return false;
        const AudioBlockReferences refs = inputs[c]->Extract(0, length);
        if (!CanDerive(refs) || ReferencesLength(refs) != length)
            return false;
        made[keys[c]] = DeriveBlocks(refs, transform);
    }
    for (auto& [key, refs] : made)
        out[key] = std::move(refs);
    return true;
}

} // namespace hbe::detail

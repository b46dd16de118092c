#include "render/ChannelSnapshot.h"

#include <algorithm>
#include <cstring>

namespace hbe::detail {

ChannelSnapshot::ChannelSnapshot(AudioBlockReferences refs) : refs_(std::move(refs))
{
    starts_.reserve(refs_.size());
    for (const auto& ref : refs_) {
        starts_.push_back(length_);
        length_ += ref.length;
    }
}

size_t ChannelSnapshot::Find(int64_t offset) const
{
    // The last reference starting at or before the offset.
    auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return it == starts_.begin() ? 0 : size_t(it - starts_.begin()) - 1;
}

void ChannelSnapshot::ForEachSpan(int64_t offset, int64_t count,
                                  const std::function<void(const float*, int64_t)>& span) const
{
    if (count <= 0)
        return;
    if (offset < 0) {
        const int64_t n = std::min(count, -offset);
        span(nullptr, n);
        offset += n;
        count -= n;
    }
    for (size_t i = offset < length_ ? Find(offset) : refs_.size(); count > 0 && i < refs_.size(); ++i) {
        const AudioBlockReference& ref = refs_[i];
        const int64_t inRef = offset - starts_[i];
        if (inRef >= ref.length)
            continue;
        const int64_t n = std::min(count, ref.length - inRef);
        if (ref.block) {
            const BlockSamples samples = ref.block->GetSamples();
            span(samples.data() + ref.offset + inRef, n);
        } else {
            span(nullptr, n);
        }
        offset += n;
        count -= n;
    }
    if (count > 0)
        span(nullptr, count);
}

void ChannelSnapshot::Read(int64_t offset, int64_t count, float* destination) const
{
    ForEachSpan(offset, count, [&](const float* data, int64_t n) {
        if (data)
            std::memcpy(destination, data, size_t(n) * sizeof(float));
        else
            std::fill_n(destination, n, 0.0f);
        destination += n;
    });
}

AudioBlockReferences ChannelSnapshot::Extract(int64_t from, int64_t to) const
{
    AudioBlockReferences out;
    from = std::max<int64_t>(from, 0);
    to = std::min(to, length_);
    for (size_t i = from < to ? Find(from) : refs_.size(); from < to && i < refs_.size(); ++i) {
        const AudioBlockReference& ref = refs_[i];
        const int64_t inRef = from - starts_[i];
        if (inRef >= ref.length)
            continue;
        const int64_t n = std::min(to - from, ref.length - inRef);
        out.push_back({ref.block, ref.offset + inRef, n});
        from += n;
    }
    return out;
}

AudioBlockReferences SilenceReferences(int64_t length)
{
    if (length <= 0)
        return {};
    return {AudioBlockReference{nullptr, 0, length}};
}

} // namespace hbe::detail

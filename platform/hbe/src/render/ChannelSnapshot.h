#pragma once
// One channel's audio as a render reads it: the block references captured on the main thread,
// with their positions, so that any range is found without walking the list. Immutable, so any
// number of threads read it at once.

#include <cstdint>
#include <functional>
#include <vector>

#include "hbe/AudioSourceBlock.h"

namespace hbe::detail {

class ChannelSnapshot {
public:
    ChannelSnapshot() = default;
    explicit ChannelSnapshot(AudioBlockReferences refs);

    int64_t Length() const { return length_; }
    const AudioBlockReferences& Refs() const { return refs_; }

    /// Calls `span(data, n)` for consecutive spans that together cover [offset, offset + count);
    /// data is null where the audio is silence (null blocks, and everything outside the snapshot).
    void ForEachSpan(int64_t offset, int64_t count, const std::function<void(const float*, int64_t)>& span) const;
    /// Copies [offset, offset + count) into destination; outside the snapshot, silence.
    void Read(int64_t offset, int64_t count, float* destination) const;
    /// The references of [from, to), clamped to the snapshot, sharing its blocks.
    AudioBlockReferences Extract(int64_t from, int64_t to) const;

private:
    size_t Find(int64_t offset) const;

    AudioBlockReferences refs_;
    std::vector<int64_t> starts_; // position of each reference
    int64_t length_ = 0;
};

/// References of `length` samples of silence.
AudioBlockReferences SilenceReferences(int64_t length);

} // namespace hbe::detail

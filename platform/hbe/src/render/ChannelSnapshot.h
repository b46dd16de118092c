#pragma once
// One channel's audio as a render reads it: the channel's run of pieces captured on the main
// thread (sharing the sequence's tree: O(log n) to take, whatever the length), or a list of block
// references. Immutable, so any number of threads read it at once.

#include <cstdint>
#include <functional>
#include <vector>

#include "BlockRun.h"
#include "hbe/AudioSourceBlock.h"

namespace hbe {
class AudioSourceSequence;
}

namespace hbe::detail {

class ChannelSnapshot {
public:
    ChannelSnapshot() = default;
    explicit ChannelSnapshot(const AudioBlockReferences& refs);
    explicit ChannelSnapshot(BlockRun run);

    int64_t Length() const { return run_.Length(); }
    /// The references of the whole snapshot.
    AudioBlockReferences Refs() const { return run_.Extract(0, run_.Length()); }

    /// Calls `span(data, n)` for consecutive spans that together cover [offset, offset + count);
    /// data is null where the audio is silence (null blocks, and everything outside the snapshot).
    void ForEachSpan(int64_t offset, int64_t count, const std::function<void(const float*, int64_t)>& span) const
    {
        run_.ForEachSpan(offset, count, span);
    }
    /// Copies [offset, offset + count) into destination; outside the snapshot, silence.
    void Read(int64_t offset, int64_t count, float* destination) const { run_.Read(offset, count, destination); }
    /// [offset, offset + count) in place, one part per block it lies in (see BlockRun::Spans).
    bool Spans(int64_t offset, int64_t count, std::vector<detail::BlockSpan>& out) const
    {
        return run_.Spans(offset, count, out);
    }
    /// The references of [from, to), clamped to the snapshot, sharing its blocks.
    AudioBlockReferences Extract(int64_t from, int64_t to) const { return run_.Extract(from, to); }

private:
    BlockRun run_;
};

/// Every channel of the sequence, whole, in order (main thread).
std::vector<ChannelSnapshot> SnapshotChannels(const AudioSourceSequence& sequence);

/// References of `length` samples of silence.
AudioBlockReferences SilenceReferences(int64_t length);

} // namespace hbe::detail

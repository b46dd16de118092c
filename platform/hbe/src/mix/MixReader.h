#pragma once
// Reads one channel of what a clip plays, front to back, holding the block it is in: a region of
// a file is then read from disk once while the slices inside it are mixed, and the block cache
// sees one pass over it rather than the same region taken again slice after slice (which it would
// keep as in use).

#include <cstdint>

#include "hbe/AudioSourceBlock.h"
#include "render/ChannelSnapshot.h"

namespace hbe::detail {

class ChannelReader {
public:
    ChannelReader() = default;
    explicit ChannelReader(const ChannelSnapshot* channel) : channel_(channel) {}

    /// `count` samples from `position` into out; silence outside the channel.
    void Read(int64_t position, int64_t count, float* out) { Take(position, count, out, false); }
    /// The same added to what out holds.
    void Add(int64_t position, int64_t count, float* out) { Take(position, count, out, true); }

private:
    bool Find(int64_t position);
    void Take(int64_t position, int64_t count, float* out, bool add);

    const ChannelSnapshot* channel_ = nullptr;
    // The references of [windowFrom, windowTo), and the one holding the last position read.
    AudioBlockReferences window_;
    int64_t windowFrom_ = 0;
    int64_t windowTo_ = 0;
    size_t at_ = 0;
    int64_t atFrom_ = 0; // where window_[at_] starts
    BlockSamples held_;
    boost::intrusive_ptr<AudioSourceBlock> heldBlock_;
};

} // namespace hbe::detail

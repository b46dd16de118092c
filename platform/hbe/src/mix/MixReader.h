#pragma once
// Reads one channel of what a clip plays, front to back, holding the block it is in: a region of
// a file is then read from disk once while the slices inside it are mixed, and the block cache
// sees one pass over it rather than the same region taken again slice after slice (which it would
// keep as in use).
//
// An offline mix may have a reader read ahead: when it enters a block, the next one of its channel
// is read on the compute pool while this one is mixed, and held until the reader gets there, so
// that the mix thread seldom waits on the disk. Reading ahead allocates: the real-time path never
// asks for it.

#include <cstdint>
#include <memory>

#include "hbe/AudioSourceBlock.h"
#include "render/ChannelSnapshot.h"
#include "zvcore/threads/AsyncExecutor.h"

namespace hbe::detail {

class ChannelReader {
public:
    ChannelReader() = default;
    explicit ChannelReader(const ChannelSnapshot* channel, bool readAhead = false)
        : channel_(channel), readAhead_(readAhead)
    {
    }
    /// Waits for a block being read ahead (the read holds the file).
    ~ChannelReader();
    ChannelReader(ChannelReader&& other) noexcept;
    ChannelReader& operator=(ChannelReader&& other) noexcept;
    ChannelReader(const ChannelReader&) = delete;
    ChannelReader& operator=(const ChannelReader&) = delete;

    /// `count` samples from `position` into out; silence outside the channel.
    void Read(int64_t position, int64_t count, float* out) { Take(position, count, out, false); }
    /// The same added to what out holds.
    void Add(int64_t position, int64_t count, float* out) { Take(position, count, out, true); }

    /// Whether the pool can spare a thread for reading ahead (more than one core).
    static bool CanReadAhead();

    struct Ahead;

private:
    bool Find(int64_t position);
    void Take(int64_t position, int64_t count, float* out, bool add);
    /// Holds `block`'s samples, those read ahead when they were.
    void Hold(const boost::intrusive_ptr<AudioSourceBlock>& block);
    /// Starts reading the block after the one at window_[at_] on the pool.
    void ReadNext();
    void Drop();

    const ChannelSnapshot* channel_ = nullptr;
    bool readAhead_ = false;
    // The references of [windowFrom, windowTo), and the one holding the last position read.
    AudioBlockReferences window_;
    int64_t windowFrom_ = 0;
    int64_t windowTo_ = 0;
    size_t at_ = 0;
    int64_t atFrom_ = 0; // where window_[at_] starts
    BlockSamples held_;
    boost::intrusive_ptr<AudioSourceBlock> heldBlock_;
    std::shared_ptr<Ahead> ahead_; // the block being read ahead, shared with the pool's call
    zvcore::threads::AsyncExecutorPtr executor_;
};

} // namespace hbe::detail

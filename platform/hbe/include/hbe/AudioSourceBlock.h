#pragma once
// Blocks: the unit in which samples are stored and shared.
//
// A block is an immutable run of 32-bit float samples of one channel, reference-counted and shared
// by every sequence, selection, clipboard, undo capture and preview copy that holds it. Copying,
// cutting, pasting and undoing therefore move block references (cost per block, never per sample);
// only writing new audio makes new blocks. A block is never changed after it is made.
//
// Size: blocks made from samples in memory, and blocks over an audio file, hold
// kDefaultBlockLength samples (256 Ki, 1 MiB of floats) except the last of a run (files of more
// than eight channels use shorter blocks, so that reading one region stays near 8 MiB). Edits reference
// parts of blocks (an AudioBlockReference names a block, an offset and a length), so a cut in the
// middle of a block shares the block between the two sides instead of splitting its samples.
//
// Files: every block lies in a file (afs::VirtualAudioFile): a media file read in place, or a
// temporary file of the run's folder. Blocks made from samples in memory (crossfades, buffers,
// decoded audio) write their samples to a temporary file first; only when that cannot be done do
// they keep them in memory (and say so in the trace).
//
// Lazy reading and the cache: a block holds no samples until first read. Then the whole region of
// the file it covers is read once, for all channels of the file together (one seek, one read), and
// kept in a process-wide cache bounded to GetBlockCacheLimit bytes; the regions read least
// recently leave it first and are read again when next needed. Reads are thread-safe: a worker may
// read a block while the main thread edits the sequences that hold it. A region whose read fails
// reads as silence and marks its file as failed (MediaReader::HasReadError).

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class AudioFileRegion;

namespace afs {
class VirtualAudioFile;
}

namespace detail {
struct BlockAccess;
}

/// The samples of a block, held in memory for as long as this handle lives (the cache may drop
/// them once no handle holds them).
class BlockSamples {
public:
    BlockSamples() = default;
    const float* data() const { return data_; }
    float operator[](int64_t i) const { return data_[i]; }
    /// The same samples from `n` on, kept alive as these are.
    BlockSamples From(int64_t n) const { return BlockSamples(owner_, data_ ? data_ + n : nullptr); }

private:
    friend class AudioFileRegion;
    BlockSamples(std::shared_ptr<const float> owner, const float* data) : owner_(std::move(owner)), data_(data) {}
    std::shared_ptr<const float> owner_;
    const float* data_ = nullptr;
};

struct AudioBlockReference;
using AudioBlockReferences = std::vector<AudioBlockReference>;

class AudioSourceBlock : public zvcore::utility::RefCountedObject {
public:
    static constexpr int64_t kDefaultBlockLength = int64_t(1) << 18;

    /// A block holding a copy of `count` samples (count above 0).
    static boost::intrusive_ptr<AudioSourceBlock> Create(const float* samples, int64_t count);
    /// Blocks holding a copy of the samples, cut at kDefaultBlockLength.
    static std::vector<boost::intrusive_ptr<AudioSourceBlock>> CreateBlocks(const float* samples,
                                                                          int64_t count);
    /// The audio of frames [offset, offset + end - start) of every channel of the file, for audio
    /// that is to lie at [start, end): one list of references per channel of the file, on the
    /// file's own grid of regions (blocks of the same file share their regions). Empty for a null
    /// file, an empty range or one reaching past the file's frames.
    static std::vector<AudioBlockReferences> CreateBlocksFromMultiChannelSource(
        int64_t start, int64_t end, int64_t offset, const boost::intrusive_ptr<afs::VirtualAudioFile>& file);
    /// Blocks of new audio, one buffer per channel: written to one temporary file, the samples
    /// kept in the cache as they are. One list of references per channel.
    static std::vector<AudioBlockReferences> CreateFromPlanes(const float* const* planes, int channels,
                                                              int64_t count, int32_t sampleRate);

    int64_t GetLength() const { return length_; }
    /// The samples, read first when they are not in memory. Never null: a failed read gives
    /// silence.
    BlockSamples GetSamples() const;
    /// True while the samples are in memory.
    bool IsResident() const;

    /// Blocks alive in the process (for tests and benchmarks).
    static int64_t GetLiveBlockCount();

    /// The process-wide cache of samples read from files: its bound (512 MiB unless set) and what
    /// it holds now, in bytes.
    static constexpr int64_t kDefaultBlockCacheLimit = int64_t(512) << 20;
    static int64_t GetBlockCacheLimit();
    static void SetBlockCacheLimit(int64_t bytes);
    static int64_t GetBlockCacheBytes();

    ~AudioSourceBlock() override;

private:
    friend class AudioFileRegion;
    friend class AudioSourceSequence;
    friend struct detail::BlockAccess;
    AudioSourceBlock(int64_t length, std::shared_ptr<AudioFileRegion> region, int channel);

    int64_t length_;
    std::shared_ptr<AudioFileRegion> region_;
    int channel_ = 0;
};

/// Part of a block: `length` samples from `offset`. A null block is that many samples of silence,
/// which costs no memory.
struct AudioBlockReference {
    boost::intrusive_ptr<AudioSourceBlock> block;
    int64_t offset = 0;
    int64_t length = 0;
};

/// Copies `count` samples from `offset` within the references into `destination`; past their end,
/// silence.
void ReadBlockReferences(const AudioBlockReferences& refs, int64_t offset, int64_t count,
                         float* destination);

} // namespace hbe

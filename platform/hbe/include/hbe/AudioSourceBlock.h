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
// Lazy reading: a block over an uncompressed audio file holds no samples until first read. Then
// the whole region of the file it covers is read once, for all channels of the file together (one
// seek, one read), and kept for the life of the blocks of that region. Reads are thread-safe: a
// worker may read a block while the main thread edits the sequences that hold it. A region whose
// read fails reads as silence and marks its file as failed (MediaReader::HasReadError).

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class AudioFileRegion;

class AudioSourceBlock : public zvcore::utility::RefCountedObject {
public:
    static constexpr int64_t kDefaultBlockLength = int64_t(1) << 18;

    /// A block holding a copy of `count` samples (count above 0).
    static boost::intrusive_ptr<AudioSourceBlock> Create(const float* samples, int64_t count);
    /// Blocks holding a copy of the samples, cut at kDefaultBlockLength.
    static std::vector<boost::intrusive_ptr<AudioSourceBlock>> CreateBlocks(const float* samples,
                                                                          int64_t count);

    int64_t GetLength() const { return length_; }
    /// The samples, read first when the block is lazy. Never null: a failed read gives silence.
    const float* GetSamples() const;
    /// True once the samples are in memory.
    bool IsResident() const;

    /// Blocks alive in the process (for tests and benchmarks).
    static int64_t GetLiveBlockCount();

    ~AudioSourceBlock() override;

private:
    friend class AudioFileRegion;
    friend class AudioSourceSequence;
    AudioSourceBlock(int64_t length, std::vector<float> samples);
    AudioSourceBlock(int64_t length, boost::intrusive_ptr<AudioFileRegion> region, int channel);

    int64_t length_;
    std::vector<float> samples_;
    boost::intrusive_ptr<AudioFileRegion> region_;
    int channel_ = 0;
};

/// Part of a block: `length` samples from `offset`. A null block is that many samples of silence,
/// which costs no memory.
struct AudioBlockReference {
    boost::intrusive_ptr<AudioSourceBlock> block;
    int64_t offset = 0;
    int64_t length = 0;
};

using AudioBlockReferences = std::vector<AudioBlockReference>;

/// Copies `count` samples from `offset` within the references into `destination`; past their end,
/// silence.
void ReadBlockReferences(const AudioBlockReferences& refs, int64_t offset, int64_t count,
                         float* destination);

} // namespace hbe

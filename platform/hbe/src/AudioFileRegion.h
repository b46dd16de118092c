#pragma once
// The part of a file that one block per channel covers: a cell of the file's grid of regions. Its
// samples, all channels in one allocation, are read on the first request of any of its blocks and
// kept while the block cache keeps them (or for good, for audio that could not be written to a
// file). Shared through std::shared_ptr so that a file's list of its regions can hold them weakly.
// A derived region has no file: its one channel is made from another block's samples when read.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "BlockTransform.h"
#include "hbe/AudioSourceBlock.h"
#include "hbe/afs/VirtualAudioFile.h"

namespace hbe {

/// Who reads through the cache: the operation running on this thread, 0 for none. A region read
/// again by the reader that last read it is not taken to be in use: an operation's own passes
/// over its audio (a measure then a scale, a render read back) would otherwise keep the whole of
/// a long file in memory. Readers at work also widen probation, a region's worth each, so that
/// the readers of neighbouring pieces (one per channel of a region) find the region still there:
/// the region they read at once is held, and one more apiece is slack enough, while more would
/// keep megabytes of audio each pass has done with. The last reader to leave gives the widening
/// back at once.
class CacheReader {
public:
    /// A new reader, never 0.
    static uint64_t NewId();
    static uint64_t Current();

    /// This thread reads as `id` while the scope lives (0: as no reader).
    class Scope {
    public:
        explicit Scope(uint64_t id);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        uint64_t saved_;
    };
};

class AudioFileRegion {
public:
    /// Frames per region of a file with that many channels: kDefaultBlockLength, fewer for files of
    /// more than eight channels so that one region stays near 8 MiB.
    static int64_t RegionLength(int channels)
    {
        return channels <= 8 ? AudioSourceBlock::kDefaultBlockLength
                             : AudioSourceBlock::kDefaultBlockLength * 8 / channels;
    }

    /// The region of the file's grid cell (frames [cell * RegionLength, ...) up to the file's
    /// current end), shared with every other block of that cell. Null outside the file.
    static std::shared_ptr<AudioFileRegion> Get(const boost::intrusive_ptr<afs::VirtualAudioFile>& file, int64_t cell);
    /// A region without a file whose samples (channel after channel) stay in memory.
    static std::shared_ptr<AudioFileRegion> InMemory(std::shared_ptr<float[]> data, int64_t length, int channels);

    /// Where a derived region's samples come from: the source's samples (silence for a null
    /// block) changed by the transform, and with `reversed` taken back to front (the block's first
    /// sample is made of the source's last).
    struct Derivation {
        AudioBlockReference source;
        detail::BlockTransform transform;
        bool reversed = false;

        /// Where the block's samples [offset, offset + count) lie in the source's block: from the
        /// source's offset on, or mirrored about the source's range when reversed.
        int64_t SourceOffset(int64_t offset, int64_t count) const
        {
            return source.offset + (reversed ? source.length - offset - count : offset);
        }
    };
    /// A block of one channel, `source.length` long, derived from the source: its samples are made
    /// when read and kept by the cache as a file's are.
    static boost::intrusive_ptr<AudioSourceBlock> Derived(const AudioBlockReference& source,
                                                          const detail::BlockTransform& transform,
                                                          bool reversed = false);
    /// Null unless the region is derived.
    const Derivation* GetDerivation() const { return derived_.get(); }
    /// The derivation of the block's region, null unless it is derived.
    static const Derivation* DerivationOf(const AudioSourceBlock& block) { return block.region_->GetDerivation(); }
    /// When the block is derived and its samples are not in memory: its samples [offset, offset +
    /// count) made straight into `out` from the source, as reading them would, and true. The
    /// block's own samples are not made or kept, so a pass that reads a derived block once costs
    /// no room of its own. False (and `out` untouched) for any other block.
    static bool ReadDerivedThrough(const AudioSourceBlock& block, int64_t offset, int64_t count, float* out);
    /// When the block is derived from audio and its samples are not in memory: appends its
    /// samples [offset, offset + count) as the source's samples with the transform to apply (what
    /// ReadDerivedThrough would make of them), and true. False (and `out` untouched) for any other
    /// block, for one derived from silence and for a reversed one.
    static bool DerivedSpan(const AudioSourceBlock& block, int64_t offset, int64_t count,
                            std::vector<detail::BlockSpan>& out);
    /// Whether the block is derived and its samples are not in memory.
    static bool IsDerivedAndAbsent(const AudioSourceBlock& block)
    {
        return block.region_->derived_ && !block.region_->IsResident();
    }
    /// Whether the block's samples lie in a file (neither derived nor kept only in memory).
    static bool LiesInFile(const AudioSourceBlock& block) { return block.region_->GetFile() != nullptr; }
    /// Whether every sample the block reads lies within full scale: it is read in place from a file
    /// of integer samples, whose decoding cannot leave [-1, 1].
    static bool ReadsWithinFullScale(const AudioSourceBlock& block);
    /// The file the block's samples lie in; null for a derived block or one kept in memory.
    static const boost::intrusive_ptr<afs::VirtualAudioFile>& FileOf(const AudioSourceBlock& block)
    {
        return block.region_->GetFile();
    }

    /// One block per channel over the whole region.
    std::vector<boost::intrusive_ptr<AudioSourceBlock>> MakeBlocks(const std::shared_ptr<AudioFileRegion>& self) const;

    /// The channel's samples, read now when they are not in memory (or taken back from a reader
    /// that still holds them since the cache let them go).
    BlockSamples Pin(int channel);
    /// Hands the region the samples just written to its file (channel after channel), so that
    /// they need not be read back.
    void Prefill(std::shared_ptr<float[]> data);
    bool IsResident() const;

    const boost::intrusive_ptr<afs::VirtualAudioFile>& GetFile() const { return file_; }
    int64_t GetStart() const { return start_; }
    int64_t GetLength() const { return length_; }
    int GetChannelCount() const { return channels_; }

    /// Room for floats, aligned so that a region of a stereo file is one huge page.
    static std::shared_ptr<float[]> Allocate(size_t floats);

    AudioFileRegion(boost::intrusive_ptr<afs::VirtualAudioFile> file, int64_t start, int64_t length, int channels);
    ~AudioFileRegion();
    AudioFileRegion(const AudioFileRegion&) = delete;
    AudioFileRegion& operator=(const AudioFileRegion&) = delete;

private:
    friend class BlockCache;
    std::shared_ptr<float[]> Load();
    int64_t Bytes() const { return length_ * channels_ * int64_t(sizeof(float)); }

    boost::intrusive_ptr<afs::VirtualAudioFile> file_;
    int64_t start_;
    int64_t length_;
    int channels_;
    bool permanent_ = false; // in memory for good: not in the cache
    std::unique_ptr<const Derivation> derived_;
    mutable std::mutex mutex_;
    std::shared_ptr<float[]> data_;
    // The samples the cache let go while a reader still held them.
    std::weak_ptr<float[]> released_;
    std::atomic<bool> resident_{false};
    // Kept by the cache, under its lock.
    enum class Listed { kNo, kProbation, kProtected };
    Listed listed_ = Listed::kNo;
    std::list<AudioFileRegion*>::iterator position_;
    int64_t leftAt_ = -1; // the cache's count of bytes taken in when it last let this region go
    uint64_t lastReader_ = 0;
};

/// The process-wide cache of regions' samples, bounded to its limit in bytes. Regions read from
/// their files enter on probation: a short queue whose hits change nothing, so that the reads of
/// one pass over a file (block after block, channel after channel) go through it without pushing
/// out what is in use, and so that a pass reuses buffers still warm in the processor's caches.
/// Probation keeps the regions readers hold beyond its own bound (several readers at once). A
/// region read again soon after the cache let it go (within the limit's worth of bytes read since)
/// is in use, unless the same reader read it last: it enters the protected part, least recently
/// used first out. Past the limit, probation gives way first, held or not.
class BlockCache {
public:
    /// The probation queue's bytes (or the limit, when that is lower): two regions of a stereo file,
    /// or one for each reader at work (CacheReader) when there are more than two.
    static constexpr int64_t kProbationBytes = int64_t(4) << 20;

    static BlockCache& Instance();
    /// Before a region of `bytes` is read: lets go what reading it would push out, so that the
    /// read can take a buffer freed now.
    void MakeRoom(int64_t bytes);
    /// A region whose samples were just read from its file (`read`) or handed to it.
    void Insert(AudioFileRegion* region, bool read);
    void Touch(AudioFileRegion* region);
    /// Lets go of what probation keeps beyond its bound now that no reader is at work.
    void Settle();
    void Remove(AudioFileRegion* region);
    int64_t GetLimit() const;
    void SetLimit(int64_t bytes);
    int64_t GetBytes() const;

private:
    /// Lets go of regions until `incoming` more bytes fit; never `keep`.
    void EvictOver(const AudioFileRegion* keep, int64_t incoming = 0);
    /// Lets go of the list's oldest region, or of the one at `at`.
    void Evict(std::list<AudioFileRegion*>& list, int64_t& bytes);
    void Evict(std::list<AudioFileRegion*>& list, std::list<AudioFileRegion*>::iterator at, int64_t& bytes);
    int64_t ProbationLimit() const;
    mutable std::mutex mutex_;
    std::list<AudioFileRegion*> probation_; // newest first
    std::list<AudioFileRegion*> protected_; // most recently used first
    int64_t probationBytes_ = 0;
    int64_t protectedBytes_ = 0;
    int64_t takenIn_ = 0; // bytes of every region read or handed in
    int64_t limit_ = AudioSourceBlock::kDefaultBlockCacheLimit;
};

} // namespace hbe

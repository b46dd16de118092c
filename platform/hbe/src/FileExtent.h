#pragma once
// The frames an audio file held when a sequence was made over it, all of its channels, as one
// stretch that block runs refer to instead of holding a block per region: a sequence over an hour
// of a file opens, is serialized and goes in the time of one over a minute.
//
// Blocks are made on the file's grid of regions (sharing each region with every other block of
// it) the first time a part is read or its references are asked for, for every channel of the
// region at once, and are kept as long as the extent: the regions' samples stay with the block
// cache between reads, and the same part gives the same blocks every time. The extent is
// otherwise immutable; the blocks are made under its lock, so any thread may read it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "BlockTransform.h"
#include "hbe/AudioSourceBlock.h"
#include "hbe/afs/VirtualAudioFile.h"

namespace hbe {

class FileExtent {
public:
    /// Frames [0, GetSampleCount()) of the file as it is now; null for a null file or one without
    /// frames or channels.
    static boost::intrusive_ptr<FileExtent> Create(const boost::intrusive_ptr<afs::VirtualAudioFile>& file);

    const boost::intrusive_ptr<afs::VirtualAudioFile>& GetFile() const { return file_; }
    int64_t GetLength() const { return length_; }
    int GetChannelCount() const { return channels_; }

    /// Appends the references to frames [frame, frame + count) of the channel, one per region.
    /// @pre the channel is the file's and the frames lie within the extent.
    void AppendReferences(int channel, int64_t frame, int64_t count, AudioBlockReferences& out) const;
    /// Calls `span(data, n)` for consecutive spans of the channel's samples that together cover
    /// [frame, frame + count) (same precondition), reading the regions that are not in memory.
    void ForEachSpan(int channel, int64_t frame, int64_t count,
                     const std::function<void(const float*, int64_t)>& span) const;
    /// Appends the channel's samples [frame, frame + count) in place, one part per region (read
    /// now when not in memory). False, with `out` as it was, when a region there is silence.
    bool AppendSpans(int channel, int64_t frame, int64_t count, std::vector<detail::BlockSpan>& out) const;

    FileExtent(const FileExtent&) = delete;
    FileExtent& operator=(const FileExtent&) = delete;
    ~FileExtent();

private:
    friend void intrusive_ptr_add_ref(const FileExtent* e) noexcept;
    friend void intrusive_ptr_release(const FileExtent* e) noexcept;
    FileExtent(boost::intrusive_ptr<afs::VirtualAudioFile> file, int64_t length, int channels);
    /// The channel's block of the region; the caller holds the lock.
    boost::intrusive_ptr<AudioSourceBlock> BlockLocked(int channel, int64_t cell) const;
    /// The same, taking the lock for the one call.
    boost::intrusive_ptr<AudioSourceBlock> Block(int channel, int64_t cell) const;

    const boost::intrusive_ptr<afs::VirtualAudioFile> file_;
    const int64_t length_;
    const int channels_;
    const int64_t step_; // frames per region
    mutable std::atomic<uint32_t> holders_{0};
    mutable std::mutex mutex_;
    // cell * channels + channel; allocated when the first block is made.
    mutable std::vector<boost::intrusive_ptr<AudioSourceBlock>> blocks_;
};

void intrusive_ptr_add_ref(const FileExtent* e) noexcept;
void intrusive_ptr_release(const FileExtent* e) noexcept;

} // namespace hbe

/*
 * Serves the samples of a fixed stretch of a file by dividing it into cells of step_ frames, whose
 * blocks are made when first needed. The reading methods walk a frame range cell by cell and end
 * up in BlockLocked, which fills blocks_ under mutex_. AppendReferences holds the lock for its
 * whole walk; AppendSpans and ForEachSpan take it per cell through Block, so samples are fetched,
 * and the callback runs, with the lock free.
 */
#include "FileExtent.h"

#include <algorithm>

#include "AudioFileRegion.h"

namespace hbe {

void intrusive_ptr_add_ref(const FileExtent* e) noexcept { e->holders_.fetch_add(1, std::memory_order_relaxed); }

void intrusive_ptr_release(const FileExtent* e) noexcept
{
    // fetch_sub gives the count before the decrement, so 1 means the last holder. The
    // acquire-release order makes other holders' earlier writes visible before the delete.
    if (e->holders_.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete e;
}

FileExtent::FileExtent(boost::intrusive_ptr<afs::VirtualAudioFile> file, int64_t length, int channels)
    : file_(std::move(file)), length_(length), channels_(channels), step_(AudioFileRegion::RegionLength(channels))
{
}

FileExtent::~FileExtent() = default;

boost::intrusive_ptr<FileExtent> FileExtent::Create(const boost::intrusive_ptr<afs::VirtualAudioFile>& file)
{
    if (!file)
        return nullptr;
    const int channels = file->GetFormat().GetChannelCount();
    const int64_t frames = file->GetSampleCount();
    if (channels <= 0 || frames <= 0)
        return nullptr;
    return new FileExtent(file, frames, channels);
}

boost::intrusive_ptr<AudioSourceBlock> FileExtent::BlockLocked(int channel, int64_t cell) const
{
    // Rounded up so a partial last cell gets its entries: 250 frames in steps of 100 with 2
    // channels give 3 cells and 6 entries, cell 2 starting at entry 4.
    if (blocks_.empty())
        blocks_.resize(size_t((length_ + step_ - 1) / step_) * size_t(channels_));
    const size_t at = size_t(cell) * size_t(channels_);
    if (!blocks_[at + size_t(channel)]) {
        // The file only grows, so the region holds at least the extent's frames of its cell.
        auto region = AudioFileRegion::Get(file_, cell);
        // Nothing is stored on failure, so the next request for this cell tries again.
        if (!region)
            return nullptr;
        auto made = region->MakeBlocks(region);
        for (int c = 0; c < channels_; ++c)
            blocks_[at + size_t(c)] = std::move(made[size_t(c)]);
    }
    return blocks_[at + size_t(channel)];
}

boost::intrusive_ptr<AudioSourceBlock> FileExtent::Block(int channel, int64_t cell) const
{
    std::lock_guard lock(mutex_);
    return BlockLocked(channel, cell);
}

void FileExtent::AppendReferences(int channel, int64_t frame, int64_t count, AudioBlockReferences& out) const
{
    std::lock_guard lock(mutex_);
    for (int64_t at = frame, end = frame + count; at < end;) {
        // With a step of 100, frames 250 to 350 become cell 2 from offset 50 for 50 frames, then
        // cell 3 from offset 0 for 50.
        const int64_t cell = at / step_, inCell = at - cell * step_;
        const int64_t n = std::min(step_ - inCell, end - at);
        out.push_back({BlockLocked(channel, cell), inCell, n});
        at += n;
    }
}

bool FileExtent::AppendSpans(int channel, int64_t frame, int64_t count, std::vector<detail::BlockSpan>& out) const
{
    // An empty range succeeds with nothing appended; a negative count or start is refused.
    if (count <= 0 || frame < 0)
        return count == 0;
    const size_t before = out.size();
    for (int64_t at = frame, end = frame + count; at < end;) {
        const int64_t cell = at / step_, inCell = at - cell * step_;
        const int64_t n = std::min(step_ - inCell, end - at);
        const boost::intrusive_ptr<AudioSourceBlock> block = Block(channel, cell);
        if (!block) {
            out.resize(before);
            return false;
        }
        out.push_back({block->GetSamples().From(inCell), n, {}, false});
        at += n;
    }
    return true;
}

void FileExtent::ForEachSpan(int channel, int64_t frame, int64_t count,
                             const std::function<void(const float*, int64_t)>& span) const
{
    for (int64_t at = frame, end = frame + count; at < end;) {
        const int64_t cell = at / step_, inCell = at - cell * step_;
        const int64_t n = std::min(step_ - inCell, end - at);
        const boost::intrusive_ptr<AudioSourceBlock> block = Block(channel, cell);
        if (block) {
            const BlockSamples samples = block->GetSamples();
            span(samples.data() + inCell, n);
        } else {
            // A null pointer stands for n frames without a block, so the callback must test it
            // before reading.
            span(nullptr, n);
        }
        at += n;
    }
}

} // namespace hbe

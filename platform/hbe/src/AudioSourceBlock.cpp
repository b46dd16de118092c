/*
 * Stores audio as blocks, one per channel, that share the samples of a region, and keeps those
 * samples in a bounded cache. GetSamples goes to AudioFileRegion::Pin, which makes room, loads or
 * recovers the samples and lists the region in BlockCache. A region without a file either holds
 * its samples for good or derives them from another block. Locks are taken in the order cache,
 * then region: Pin and Prefill leave the region's lock before calling the cache, because eviction
 * locks regions under the cache's lock.
 */
#include "hbe/AudioSourceBlock.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "AudioBuffers.h"
#include "AudioFileRegion.h"
#include "VirtualAudioFileImpl.h"
#include "hbe/afs/AudioFileSystem.h"
#include "zvcore/debug/Trace.h"

namespace hbe {

namespace {

std::atomic<int64_t> gLiveBlocks{0};

void TraceLine(const std::string& message)
{
    static zvcore::debug::TraceChannel channel("HvLog.AudioFiles", 2);
    channel(message);
}

} // namespace

// --- blocks

AudioSourceBlock::AudioSourceBlock(int64_t length, std::shared_ptr<AudioFileRegion> region, int channel)
    : length_(length), region_(std::move(region)), channel_(channel)
{
    // Just a count, with no other data published through it, so relaxed order is enough.
    gLiveBlocks.fetch_add(1, std::memory_order_relaxed);
}

AudioSourceBlock::~AudioSourceBlock() { gLiveBlocks.fetch_sub(1, std::memory_order_relaxed); }

std::vector<AudioBlockReferences> AudioSourceBlock::CreateFromPlanes(const float* const* planes, int channels,
                                                                     int64_t count, int32_t sampleRate)
{
    // One list per channel even when there is nothing to store; CreateBlocks relies on it when it
    // reads refs[0].
    std::vector<AudioBlockReferences> refs(static_cast<size_t>(std::max(channels, 0)));
    if (count <= 0 || channels <= 0 || !planes)
        return refs;
    zvcore::UTF16String why;
    auto layout = AudioFormat::CreateDefaultAudioFormat(channels, std::max(sampleRate, 0)).GetChannelLayout();
    boost::intrusive_ptr<afs::VirtualAudioFile> file =
        afs::AudioFileSystem::AudioFileCreateNormal(std::max(sampleRate, 0), layout, &why);
    // A failed write drops the file, and the audio then lives in memory regions; the caller sees
    // no difference except in the trace.
    if (file && !file->WriteChannels(planes, count)) {
        why = file->GetErrorText();
        file.reset();
    }
    if (!file)
        TraceLine("New audio stays in memory: " + zvcore::UTF16to8(why));
    // With a step of 4 and 10 frames, the regions hold 4, 4 and 2 frames.
    const int64_t step = AudioFileRegion::RegionLength(channels);
    for (int64_t start = 0; start < count; start += step) {
        const int64_t length = std::min(step, count - start);
        // Channels lie one after another in the buffer, channel c starting at c * length. Load and
        // Pin use the same layout.
        auto data = AudioFileRegion::Allocate(size_t(length) * size_t(channels));
        for (int c = 0; c < channels; ++c)
            std::memcpy(data.get() + size_t(c) * size_t(length), planes[c] + start, size_t(length) * sizeof(float));
        std::shared_ptr<AudioFileRegion> region;
        if (file) {
            // start is a multiple of step, so the division gives the exact cell. Get also
            // registers the region with the file, so later requests for that cell share it.
            region = AudioFileRegion::Get(file, start / step);
            // The samples are at hand, so the region starts resident instead of reading back what
            // was just written.
            region->Prefill(std::move(data));
        } else {
            region = AudioFileRegion::InMemory(std::move(data), length, channels);
        }
        auto blocks = region->MakeBlocks(region);
        for (int c = 0; c < channels; ++c)
            refs[size_t(c)].push_back({blocks[size_t(c)], 0, length});
    }
    return refs;
}

boost::intrusive_ptr<AudioSourceBlock> AudioSourceBlock::Create(const float* samples, int64_t count)
{
    if (count <= 0 || !samples)
        return nullptr;
    // One block, however long: a file with a single region.
    zvcore::UTF16String why;
    auto layout = AudioFormat::CreateDefaultAudioFormat(1, 0).GetChannelLayout();
    boost::intrusive_ptr<afs::VirtualAudioFile> file = afs::AudioFileSystem::AudioFileCreateNormal(0, layout, &why);
    if (file && !file->WriteChannels(&samples, count)) {
        why = file->GetErrorText();
        file.reset();
    }
    if (!file)
        TraceLine("New audio stays in memory: " + zvcore::UTF16to8(why));
    auto data = AudioFileRegion::Allocate(size_t(count));
    std::memcpy(data.get(), samples, size_t(count) * sizeof(float));
    std::shared_ptr<AudioFileRegion> region;
    if (file) {
        // Made directly rather than through Get, which would cut it to one cell's length; the
        // file's region table therefore does not know it.
        region = std::make_shared<AudioFileRegion>(file, 0, count, 1);
        region->Prefill(std::move(data));
    } else {
        region = AudioFileRegion::InMemory(std::move(data), count, 1);
    }
    return new AudioSourceBlock(count, region, 0);
}

std::vector<boost::intrusive_ptr<AudioSourceBlock>> AudioSourceBlock::CreateBlocks(const float* samples,
                                                                                 int64_t count)
{
    std::vector<boost::intrusive_ptr<AudioSourceBlock>> blocks;
    if (count <= 0 || !samples)
        return blocks;
    auto refs = CreateFromPlanes(&samples, 1, count, 0);
    // Each reference covers its whole block from 0, so the blocks alone describe the audio.
    for (const auto& ref : refs[0])
        blocks.push_back(ref.block);
    return blocks;
}

std::vector<AudioBlockReferences> AudioSourceBlock::CreateBlocksFromMultiChannelSource(
    int64_t start, int64_t end, int64_t offset, const boost::intrusive_ptr<afs::VirtualAudioFile>& file)
{
    if (!file)
        return {};
    const int channels = file->GetFormat().GetChannelCount();
    const int64_t length = end - start;
    // Subtracting from the sample count avoids the overflow that offset + length could give. A bad
    // range returns no lists at all, unlike CreateFromPlanes.
    if (channels <= 0 || length <= 0 || offset < 0 || offset > file->GetSampleCount() - length)
        return {};
    std::vector<AudioBlockReferences> refs(static_cast<size_t>(channels));
    const int64_t step = AudioFileRegion::RegionLength(channels);
    for (int64_t frame = offset; frame < offset + length;) {
        auto region = AudioFileRegion::Get(file, frame / step);
        if (!region)
            return {};
        // With a step of 100, offset 250 and length 200, cell 2 gives 50 frames from its frame 50,
        // cell 3 all 100, and cell 4 its first 50.
        const int64_t inRegion = frame - region->GetStart();
        const int64_t n = std::min(region->GetLength() - inRegion, offset + length - frame);
        auto blocks = region->MakeBlocks(region);
        for (int c = 0; c < channels; ++c)
            refs[size_t(c)].push_back({blocks[size_t(c)], inRegion, n});
        frame += n;
    }
    return refs;
}

BlockSamples AudioSourceBlock::GetSamples() const { return region_->Pin(channel_); }
bool AudioSourceBlock::IsResident() const { return region_->IsResident(); }
int64_t AudioSourceBlock::GetLiveBlockCount() { return gLiveBlocks.load(std::memory_order_relaxed); }
int64_t AudioSourceBlock::GetBlockCacheLimit() { return BlockCache::Instance().GetLimit(); }
void AudioSourceBlock::SetBlockCacheLimit(int64_t bytes) { BlockCache::Instance().SetLimit(bytes); }
int64_t AudioSourceBlock::GetBlockCacheBytes() { return BlockCache::Instance().GetBytes(); }

// Copies a range that may span several references. With references of 100 and 50 frames, offset
// 120 and count 60, the first is skipped, the second gives 30 frames from its frame 20, and the
// last 30 are zeros.
void ReadBlockReferences(const AudioBlockReferences& refs, int64_t offset, int64_t count, float* destination)
{
    int64_t pos = 0;
    for (const auto& ref : refs) {
        if (count <= 0)
            break;
        int64_t end = pos + ref.length;
        if (end > offset) {
            int64_t inRef = offset - pos;
            int64_t n = std::min(count, ref.length - inRef);
            // A reference without a block stands for silence.
            if (ref.block) {
                BlockSamples samples = ref.block->GetSamples();
                std::memcpy(destination, samples.data() + ref.offset + inRef, size_t(n) * sizeof(float));
            } else {
                std::fill_n(destination, n, 0.0f);
            }
            destination += n;
            // Now equal to the end of this reference, so the next one is read from its start.
            offset += n;
            count -= n;
        }
        pos = end;
    }
    if (count > 0)
        std::fill_n(destination, count, 0.0f);
}

// --- regions

AudioFileRegion::AudioFileRegion(boost::intrusive_ptr<afs::VirtualAudioFile> file, int64_t start, int64_t length,
                                 int channels)
    : file_(std::move(file)), start_(start), length_(length), channels_(channels)
{
}

AudioFileRegion::~AudioFileRegion()
{
    // The cache lists regions by raw pointer, so the region has to leave it before its members go.
    BlockCache::Instance().Remove(this);
    if (file_) {
        auto& impl = detail::VirtualFileAccess::Of(*file_);
        std::lock_guard lock(impl.regionsMutex);
        auto it = impl.regions.find(start_ / RegionLength(channels_));
        // Get may have put a newer, longer region into this cell; that entry is not expired and
        // must stay.
        if (it != impl.regions.end() && it->second.expired())
            impl.regions.erase(it);
    }
}

std::shared_ptr<AudioFileRegion> AudioFileRegion::Get(const boost::intrusive_ptr<afs::VirtualAudioFile>& file,
                                                      int64_t cell)
{
    const int channels = file->GetFormat().GetChannelCount();
    const int64_t step = RegionLength(channels);
    const int64_t frames = file->GetSampleCount();
    if (channels <= 0 || cell < 0 || cell * step >= frames)
        return nullptr;
    const int64_t length = std::min(step, frames - cell * step);
    auto& impl = detail::VirtualFileAccess::Of(*file);
    std::lock_guard lock(impl.regionsMutex);
    // Creates an empty entry for a new cell; locking it gives null, as for a region that is gone.
    std::weak_ptr<AudioFileRegion>& slot = impl.regions[cell];
    // If the cell was made with 60 frames and the file now fills 100 of it, a new region takes the
    // entry, while blocks of the old one keep reading their 60.
    if (auto region = slot.lock(); region && region->length_ >= length)
        return region;
    // New, or the file has grown past the region made of its end before.
    auto region = std::make_shared<AudioFileRegion>(file, cell * step, length, channels);
    slot = region;
    return region;
}

std::shared_ptr<AudioFileRegion> AudioFileRegion::InMemory(std::shared_ptr<float[]> data, int64_t length, int channels)
{
    auto region = std::make_shared<AudioFileRegion>(nullptr, 0, length, channels);
    // There is no file to read the samples from again, so Pin and Prefill keep permanent regions
    // out of the cache, and nothing evicts them.
    region->permanent_ = true;
    region->data_ = std::move(data);
    region->resident_ = true;
    return region;
}

boost::intrusive_ptr<AudioSourceBlock> AudioFileRegion::Derived(const AudioBlockReference& source,
                                                              const detail::BlockTransform& transform, bool reversed)
{
    // No samples are made here: the region records the source and the transform, and Pin or
    // ReadDerivedThrough does the work when asked.
    auto region = std::make_shared<AudioFileRegion>(nullptr, 0, source.length, 1);
    // Silence reads the same either way.
    region->derived_ =
        std::make_unique<const Derivation>(Derivation{source, transform, reversed && source.block != nullptr});
    return new AudioSourceBlock(source.length, region, 0);
}

std::vector<boost::intrusive_ptr<AudioSourceBlock>> AudioFileRegion::MakeBlocks(
    const std::shared_ptr<AudioFileRegion>& self) const
{
    std::vector<boost::intrusive_ptr<AudioSourceBlock>> blocks;
    // Blocks own the region through self while the region keeps no pointer to them, so there is no
    // cycle, and the region lives as long as its last block or other holder.
    for (int c = 0; c < channels_; ++c)
        blocks.push_back(new AudioSourceBlock(length_, self, c));
    return blocks;
}

std::shared_ptr<float[]> AudioFileRegion::Allocate(size_t floats) { return detail::TakeAudioBuffer(floats); }

// True only when the file is read in place from a medium with integer samples of up to 24 bits,
// which cannot pass full scale. False means not known: memory and derived regions and other sample
// types all end there.
bool AudioFileRegion::ReadsWithinFullScale(const AudioSourceBlock& block)
{
    const boost::intrusive_ptr<afs::VirtualAudioFile>& file = block.region_->file_;
    if (!file)
        return false;
    const boost::intrusive_ptr<MediaReader>& reader = detail::VirtualFileAccess::Of(*file).reader;
    if (!reader || reader->CanReadInPlace() != ReadInPlace::kYes)
        return false;
    switch (reader->GetAudioFormat().GetSampleType()) {
    case pliox::kAudioSampleType_8Bit:
    case pliox::kAudioSampleType_16Bit:
    case pliox::kAudioSampleType_24Bit: return true;
    default: return false;
    }
}

// Read without the lock, so the answer can be outdated at once; Pin looks at data_ again under
// mutex_ before it relies on it.
bool AudioFileRegion::IsResident() const { return resident_.load(std::memory_order_acquire); }

namespace {

// Set while a derived region reads its source: that read is not a use of the source, since the
// derived region keeps what it makes, or a pass reads the derived block once through to its
// source (the next pass over the result reads the source again, which is no sign of use either:
// taken for one, a result under the cache's limit would keep the whole source in memory).
thread_local bool tDeriving = false;

/// The source's samples, read as a derived block's.
BlockSamples SamplesForDerived(const AudioSourceBlock& source)
{
    // The old value is put back, not false: the source can itself be derived, and the outer read
    // is still going on after the inner one ends.
    const bool deriving = std::exchange(tDeriving, true);
    BlockSamples samples = source.GetSamples();
    tDeriving = deriving;
    return samples;
}

/// The derived block's samples [offset, offset + count) made into `out` from its source block's
/// samples (null when the source is silence).
void MakeDerived(const AudioFileRegion::Derivation& derivation, const float* source, int64_t offset, int64_t count,
                 float* out)
{
    if (source) {
        derivation.transform.Apply(source + derivation.SourceOffset(offset, count), out, count);
        // Each sample is changed alone, so the order can be turned after the change.
        if (derivation.reversed)
            std::reverse(out, out + count);
    } else {
        // Silence goes through the transform too, in place, so Apply must accept one buffer as
        // both input and output.
        std::fill_n(out, count, 0.0f);
        derivation.transform.Apply(out, out, count);
    }
}

} // namespace

std::shared_ptr<float[]> AudioFileRegion::Load()
{
    auto data = Allocate(size_t(length_) * size_t(channels_));
    if (derived_) {
        const AudioBlockReference& source = derived_->source;
        // samples keeps the source's buffer alive until the result is made. An empty one has null
        // data, which MakeDerived takes as silence.
        const BlockSamples samples = source.block ? SamplesForDerived(*source.block) : BlockSamples{};
        MakeDerived(*derived_, samples.data(), 0, length_, data.get());
        return data;
    }
    std::vector<float*> planes;
    for (int c = 0; c < channels_; ++c)
        planes.push_back(data.get() + size_t(c) * size_t(length_));
    // A failed read is traced and the buffer is returned all the same, so the caller of GetSamples
    // gets no sign of it.
    if (!detail::ReadVirtualFile(*file_, start_, length_, planes.data()))
        TraceLine("A block of \"" + zvcore::UTF16to8(file_->GetVirtualFilename()) + "\" could not be read.");
    return data;
}

bool AudioFileRegion::ReadDerivedThrough(const AudioSourceBlock& block, int64_t offset, int64_t count, float* out)
{
    const AudioFileRegion& region = *block.region_;
    // Refuses resident regions, whose samples are already made, and ranges outside the block; the
    // caller then has to go through GetSamples. What is made below goes straight to out and is not
    // kept in the region.
    if (!region.derived_ || region.IsResident() || offset < 0 || count <= 0 || offset + count > region.length_)
        return false;
    const AudioBlockReference& source = region.derived_->source;
    const BlockSamples samples = source.block ? SamplesForDerived(*source.block) : BlockSamples{};
    MakeDerived(*region.derived_, samples.data(), offset, count, out);
    return true;
}

bool AudioFileRegion::DerivedSpan(const AudioSourceBlock& block, int64_t offset, int64_t count,
                                  std::vector<detail::BlockSpan>& out)
{
    const AudioFileRegion& region = *block.region_;
    if (!region.derived_ || region.IsResident() || offset < 0 || count <= 0 || offset + count > region.length_)
        return false;
    // A reversed block's samples lie back to front in its source: ReadDerivedThrough makes those.
    const AudioBlockReference& source = region.derived_->source;
    if (!source.block || region.derived_->reversed)
        return false;
    // The span carries the source's samples untouched together with the transform, which is left
    // for the reader to apply. Holding them keeps the buffer valid after the source is evicted.
    out.push_back({SamplesForDerived(*source.block).From(region.derived_->SourceOffset(offset, count)), count,
                   region.derived_->transform, true});
    return true;
}

BlockSamples AudioFileRegion::Pin(int channel)
{
    // Room first, and outside this region's lock: the cache locks the regions it lets go.
    if (!permanent_ && !IsResident())
        BlockCache::Instance().MakeRoom(Bytes());
    std::shared_ptr<float[]> data;
    // hit stays true when the samples were in place. read turns true when they had to be loaded or
    // made, not when they were recovered from a reader that still held them; Insert needs that
    // difference.
    bool hit = true, read = false;
    for (bool done = false; !done;) {
        // A derived region reads its source outside its lock, as that read may make room.
        std::shared_ptr<float[]> made;
        if (derived_ && !IsResident())
            made = Load();
        std::lock_guard lock(mutex_);
        if (!data_) {
            hit = false;
            // Evicted samples that some reader still holds are taken back without a second load,
            // so two copies are not kept.
            data_ = released_.lock();
            if (!data_) {
                if (derived_ && !made)
                    continue; // let go between the check and the lock: make it again
                data_ = made ? std::move(made) : Load();
                read = true;
            }
            released_.reset();
            resident_.store(true, std::memory_order_release);
        }
        data = data_;
        done = true;
    }
    if (!permanent_) {
        // Another thread can hit between the store above and the Insert that follows it; Touch
        // then finds the region unlisted and does nothing.
        if (hit)
            BlockCache::Instance().Touch(this);
        else
            BlockCache::Instance().Insert(this, read);
    }
    // For channel 1 of a region of 1000 frames, p is at float 1000. The returned pointer shares
    // ownership of the whole buffer, and EvictOver sees that as a held region.
    const float* p = data.get() + size_t(channel) * size_t(length_);
    return BlockSamples(std::shared_ptr<const float>(data, p), p);
}

void AudioFileRegion::Prefill(std::shared_ptr<float[]> data)
{
    {
        std::lock_guard lock(mutex_);
        // Samples already present win, and the passed buffer is dropped.
        if (data_)
            return;
        data_ = std::move(data);
        released_.reset();
        resident_.store(true, std::memory_order_release);
    }
    // Not a read, so the region starts on probation: having been written is no sign that it will
    // be used again.
    if (!permanent_)
        BlockCache::Instance().Insert(this, false);
}

// --- readers

namespace {

// Ids start at 1 because 0 means that the thread has no reader.
std::atomic<uint64_t> gNextReader{1};
std::atomic<int64_t> gActiveReaders{0};
thread_local uint64_t tReader = 0;

} // namespace

uint64_t CacheReader::NewId() { return gNextReader.fetch_add(1, std::memory_order_relaxed); }
uint64_t CacheReader::Current() { return tReader; }

CacheReader::Scope::Scope(uint64_t id) : saved_(tReader)
{
    // Only the outermost scope with an id counts as a reader; a scope nested in it sees a saved
    // id. The destructor tests the same condition before it counts down.
    if (saved_ == 0 && id != 0)
        gActiveReaders.fetch_add(1, std::memory_order_relaxed);
    tReader = id;
}

CacheReader::Scope::~Scope()
{
    // The last reader to leave gives back the room the readers widened probation by: nothing else
    // would until the next read, and a finished pass would keep regions it has done with. The
    // readers let go of their samples before leaving, so by then none of them holds a region.
    const bool last = saved_ == 0 && tReader != 0 && gActiveReaders.fetch_sub(1, std::memory_order_acq_rel) == 1;
    tReader = saved_;
    if (last)
        BlockCache::Instance().Settle();
}

// --- the cache

BlockCache& BlockCache::Instance()
{
    // Never destroyed: a worker may let go of the last block of a finished operation while the
    // process exits, after the statics are gone.
    static BlockCache* cache = new BlockCache;
    return *cache;
}

void BlockCache::MakeRoom(int64_t bytes)
{
    // Called before the new buffer is allocated, so the old samples can go first and both need not
    // be in memory together.
    std::lock_guard lock(mutex_);
    EvictOver(nullptr, bytes);
}

void BlockCache::Insert(AudioFileRegion* region, bool read)
{
    using Listed = AudioFileRegion::Listed;
    std::lock_guard lock(mutex_);
    // Another thread that pinned the same region may have listed it already. splice moves the
    // entry without invalidating position_.
    if (region->listed_ == Listed::kProtected) {
        protected_.splice(protected_.begin(), protected_, region->position_);
        return;
    }
    if (region->listed_ == Listed::kProbation)
        return;
    const int64_t bytes = region->Bytes();
    const uint64_t reader = CacheReader::Current();
    // A region counts as in use when it is read again soon after it left, by a different reader or
    // by none. takenIn_ - leftAt_ is the bytes taken in since it was evicted: with a limit of 100,
    // leaving at 500 and returning at 560 gives 60 and protects it, returning at 650 gives 150 and
    // does not.
    const bool inUse = read && !tDeriving && region->leftAt_ >= 0 && takenIn_ - region->leftAt_ <= limit_ &&
                       (reader == 0 || reader != region->lastReader_);
    region->lastReader_ = reader;
    // Added after the test, so the region's own size does not count against it.
    takenIn_ += bytes;
    if (inUse) {
        protected_.push_front(region);
        region->position_ = protected_.begin();
        region->listed_ = Listed::kProtected;
        protectedBytes_ += bytes;
    } else {
        probation_.push_front(region);
        region->position_ = probation_.begin();
        region->listed_ = Listed::kProbation;
        probationBytes_ += bytes;
    }
    EvictOver(region);
}

void BlockCache::Settle()
{
    // ProbationLimit falls as readers leave, so a pass with nothing incoming can still evict.
    std::lock_guard lock(mutex_);
    EvictOver(nullptr);
}

void BlockCache::Touch(AudioFileRegion* region)
{
    // A hit on probation changes nothing: one reader taking channel after channel hits the same
    // region several times, which says nothing about later use. Probation thus stays in order of
    // arrival, the protected list in order of use.
    std::lock_guard lock(mutex_);
    if (region->listed_ == AudioFileRegion::Listed::kProtected)
        protected_.splice(protected_.begin(), protected_, region->position_);
}

void BlockCache::Remove(AudioFileRegion* region)
{
    using Listed = AudioFileRegion::Listed;
    std::lock_guard lock(mutex_);
    // Takes the region off whichever list holds it, and its size off that list's total; for an
    // unlisted region this does nothing.
    if (region->listed_ == Listed::kProbation) {
        probation_.erase(region->position_);
        probationBytes_ -= region->Bytes();
    } else if (region->listed_ == Listed::kProtected) {
        protected_.erase(region->position_);
        protectedBytes_ -= region->Bytes();
    }
    region->listed_ = Listed::kNo;
}

// The caller holds the lock.
void BlockCache::Evict(std::list<AudioFileRegion*>& list, int64_t& bytes)
{
    // The back is the oldest entry; the list must not be empty.
    Evict(list, std::prev(list.end()), bytes);
}

void BlockCache::Evict(std::list<AudioFileRegion*>& list, std::list<AudioFileRegion*>::iterator at, int64_t& bytes)
{
    AudioFileRegion* oldest = *at;
    {
        // Readers that pinned the samples keep them until they are done, and the region takes them
        // back if asked again meanwhile.
        std::lock_guard regionLock(oldest->mutex_);
        // A weak reference, so it does not keep the buffer in memory by itself.
        oldest->released_ = oldest->data_;
        oldest->data_.reset();
        oldest->resident_.store(false, std::memory_order_release);
    }
    list.erase(at);
    oldest->listed_ = AudioFileRegion::Listed::kNo;
    // Insert compares this with takenIn_ to judge how soon the region came back.
    oldest->leftAt_ = takenIn_;
    bytes -= oldest->Bytes();
}

// The caller holds the lock. The newest region stays even when it alone passes the bounds: it is
// being read.
void BlockCache::EvictOver(const AudioFileRegion* keep, int64_t incoming)
{
    // Probation lets its oldest go, but not while readers hold them: several readers at once, each
    // reading one region channel after channel, would read their regions twice. The limit below
    // holds whatever is held.
    for (auto it = probation_.end(); probationBytes_ + incoming > ProbationLimit() && it != probation_.begin();) {
        // Goes from the oldest entry towards the newest; the step comes first because end() cannot
        // be dereferenced.
        --it;
        if (*it == keep)
            continue;
        bool held = false;
        {
            std::lock_guard regionLock((*it)->mutex_);
            // The region's own pointer makes 1; more means that a BlockSamples, or a Pin in
            // progress, still has the buffer.
            held = (*it)->data_.use_count() > 1;
        }
        // The iterator moves past the entry before Evict erases it, so the next --it lands on the
        // next newer one.
        if (!held)
            Evict(probation_, it++, probationBytes_);
    }
    // Probation pays first, and protected regions go only when nothing else is left there to
    // evict. The loop stops when the region to keep is all that remains, even if it exceeds the
    // limit alone.
    while (probationBytes_ + protectedBytes_ + incoming > limit_) {
        if (!probation_.empty() && probation_.back() != keep)
            Evict(probation_, probationBytes_);
        else if (!protected_.empty() && protected_.back() != keep)
            Evict(protected_, protectedBytes_);
        else
            break;
    }
}

int64_t BlockCache::ProbationLimit() const
{
    const int64_t readers = std::max<int64_t>(gActiveReaders.load(std::memory_order_relaxed), 1);
    // One or two readers get kProbationBytes, four get twice that, and the total limit caps it.
    return std::min(limit_, std::max(kProbationBytes, (kProbationBytes / 2) * readers));
}

int64_t BlockCache::GetLimit() const
{
    std::lock_guard lock(mutex_);
    return limit_;
}

void BlockCache::SetLimit(int64_t bytes)
{
    std::lock_guard lock(mutex_);
    // A negative limit counts as 0, which empties the cache; a region inserted after that stays
    // until the next call that makes room.
    limit_ = std::max<int64_t>(bytes, 0);
    EvictOver(nullptr);
}

int64_t BlockCache::GetBytes() const
{
    std::lock_guard lock(mutex_);
    // Counts listed regions only: neither permanent regions nor evicted samples that a reader
    // still holds are included.
    return probationBytes_ + protectedBytes_;
}

} // namespace hbe

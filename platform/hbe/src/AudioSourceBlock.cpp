#include "hbe/AudioSourceBlock.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

#include "AudioFileRegion.h"

namespace hbe {

namespace {
std::atomic<int64_t> gLiveBlocks{0};
} // namespace

AudioSourceBlock::AudioSourceBlock(int64_t length, std::vector<float> samples)
    : length_(length), samples_(std::move(samples))
{
    gLiveBlocks.fetch_add(1, std::memory_order_relaxed);
}

AudioSourceBlock::AudioSourceBlock(int64_t length, boost::intrusive_ptr<AudioFileRegion> region, int channel)
    : length_(length), region_(std::move(region)), channel_(channel)
{
    gLiveBlocks.fetch_add(1, std::memory_order_relaxed);
}

AudioSourceBlock::~AudioSourceBlock() { gLiveBlocks.fetch_sub(1, std::memory_order_relaxed); }

boost::intrusive_ptr<AudioSourceBlock> AudioSourceBlock::Create(const float* samples, int64_t count)
{
    if (count <= 0 || !samples)
        return nullptr;
    return new AudioSourceBlock(count, std::vector<float>(samples, samples + count));
}

std::vector<boost::intrusive_ptr<AudioSourceBlock>> AudioSourceBlock::CreateBlocks(const float* samples,
                                                                                 int64_t count)
{
    std::vector<boost::intrusive_ptr<AudioSourceBlock>> blocks;
    for (int64_t done = 0; done < count; done += kDefaultBlockLength)
        blocks.push_back(Create(samples + done, std::min(kDefaultBlockLength, count - done)));
    return blocks;
}

const float* AudioSourceBlock::GetSamples() const
{
    return region_ ? region_->Samples(channel_) : samples_.data();
}

bool AudioSourceBlock::IsResident() const { return !region_ || region_->IsResident(); }

int64_t AudioSourceBlock::GetLiveBlockCount() { return gLiveBlocks.load(std::memory_order_relaxed); }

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
            if (ref.block)
                std::memcpy(destination, ref.block->GetSamples() + ref.offset + inRef, size_t(n) * sizeof(float));
            else
                std::fill_n(destination, n, 0.0f);
            destination += n;
            offset += n;
            count -= n;
        }
        pos = end;
    }
    if (count > 0)
        std::fill_n(destination, count, 0.0f);
}

std::vector<boost::intrusive_ptr<AudioSourceBlock>> AudioFileRegion::CreateBlocks(
    const boost::intrusive_ptr<MediaReader>& reader, int64_t start, int64_t length)
{
    int channels = reader->GetAudioFormat().GetChannelCount();
    boost::intrusive_ptr<AudioFileRegion> region(new AudioFileRegion(reader, start, length, channels));
    std::vector<boost::intrusive_ptr<AudioSourceBlock>> blocks;
    for (int c = 0; c < channels; ++c)
        blocks.push_back(new AudioSourceBlock(length, region, c));
    return blocks;
}

AudioFileRegion::AudioFileRegion(boost::intrusive_ptr<MediaReader> reader, int64_t start, int64_t length,
                                 int channels)
    : reader_(std::move(reader)), start_(start), length_(length), channels_(channels)
{
}

const float* AudioFileRegion::Samples(int channel) const
{
    std::call_once(once_, [this] { Load(); });
    return data_.get() + size_t(channel) * size_t(length_);
}

float* AudioFileRegion::Allocate(size_t floats)
{
    // Regions of a stereo file are exactly one huge page: one page fault instead of 512 when the
    // region is first read, which is most of the cost of reading a long file into memory.
    const size_t kHugePage = size_t(2) << 20;
    size_t bytes = floats * sizeof(float);
    if (bytes >= kHugePage) {
        size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        if (void* p = std::aligned_alloc(kHugePage, rounded)) {
            ::madvise(p, rounded, MADV_HUGEPAGE);
            return static_cast<float*>(p);
        }
    }
    return static_cast<float*>(std::malloc(bytes ? bytes : sizeof(float)));
}

void AudioFileRegion::Free::operator()(float* p) const { std::free(p); }

void AudioFileRegion::Load() const
{
    float* data = Allocate(size_t(length_) * size_t(channels_));
    if (!data)
        throw std::bad_alloc();
    data_.reset(data);
    std::vector<float*> planes;
    for (int c = 0; c < channels_; ++c)
        planes.push_back(data + size_t(c) * size_t(length_));
    reader_->ReadFramesPlanar(start_, length_, planes.data());
    resident_.store(true, std::memory_order_release);
}

} // namespace hbe

#include "hbe/AudioSourceBlock.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "AudioFileRegion.h"

namespace hbe {

namespace {
std::atomic<int64_t> gLiveBlocks{0};
// Read buffer of one region, kept per thread so that reading a file does not allocate per block.
thread_local std::vector<float> tReadBuffer;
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
    return data_[size_t(channel)].get();
}

void AudioFileRegion::Load() const
{
    data_.resize(size_t(channels_));
    for (auto& d : data_)
        d.reset(new float[size_t(length_)]);
    if (channels_ == 1) {
        reader_->ReadFrames(start_, length_, data_[0].get());
    } else {
        tReadBuffer.resize(size_t(length_) * size_t(channels_));
        const float* in = tReadBuffer.data();
        reader_->ReadFrames(start_, length_, tReadBuffer.data());
        for (int64_t i = 0; i < length_; ++i)
            for (int c = 0; c < channels_; ++c)
                data_[size_t(c)][size_t(i)] = *in++;
    }
    resident_.store(true, std::memory_order_release);
}

} // namespace hbe

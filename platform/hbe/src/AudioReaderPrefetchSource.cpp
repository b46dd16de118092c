/*
 * Feeds a player with fixed-size frames read from a media reader, using a pool of buffers made up
 * front. pool_ owns the buffers and free_ lists those not in use: GetNextFrame takes one out and
 * RecycleBuffer must bring it back.
 */
#include "hbe/AudioReaderPrefetchSource.h"

#include <algorithm>

#include "hbe/MediaReader.h"
#include "zvplayer/AudioFrame.h"

namespace hbe {

AudioReaderPrefetchSource::AudioReaderPrefetchSource(boost::intrusive_ptr<MediaReader> reader)
    : reader_(std::move(reader)),
      channels_(reader_ ? std::max(reader_->GetAudioFormat().GetChannelCount(), 1) : 1),
      duration_(reader_ ? reader_->GetDuration() : 0),
      free_(kFrameCount)
{
    SetFrameSize(kFrameSize);
    SetFrameCount(kFrameCount);
    // Index of the last frame: a duration of exactly two frame sizes gives 1, one sample more
    // gives 2.
    SetEndPosition(duration_ > 0 ? (duration_ - 1) / kFrameSize : 0);
    for (int32_t i = 0; i < kFrameCount; ++i) {
        pool_.push_back(std::make_unique<zvplayer::AudioFrame>(channels_, int32_t(kFrameSize)));
        free_.Push(pool_.back().get());
    }
    SetReady(reader_ != nullptr);
}

AudioReaderPrefetchSource::~AudioReaderPrefetchSource() = default;

int64_t AudioReaderPrefetchSource::GetNextFrame(zvplayer::AudioFrame** frame)
{
    *frame = nullptr;
    const int64_t index = GetReadPosition();
    const int64_t start = index * kFrameSize;
    if (!reader_ || index < 0 || start >= duration_)
        return -1;
    zvplayer::AudioFrame* taken = nullptr;
    // An empty pool gives the same -1 as the end, but the read position stays, so a later call
    // gets this frame.
    if (!free_.Pop(taken))
        return -1;
    // The last frame can be shorter than the buffer; count tells how much is valid.
    const int64_t count = std::min<int64_t>(kFrameSize, duration_ - start);
    // A read error leaves silence, which is what the listener then hears.
    reader_->ReadFramesPlanar(start, count, taken->GetChannels());
    taken->position = start;
    taken->count = int32_t(count);
    taken->last = false;
    int64_t next = index;
    AdvancePosition(&next, 1);
    SetReadPosition(next);
    *frame = taken;
    return index;
}

void AudioReaderPrefetchSource::RecycleBuffer(zvplayer::AudioFrame* frame)
{
    if (frame)
        free_.Push(frame);
}

} // namespace hbe

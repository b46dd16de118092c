#pragma once
// A prefetch source over a media reader: it hands out frames of the file at its read position,
// read on the calling prefetch worker from a pool of frames made with the source, and moves on
// along the play range, the loop and the play-list regions as its base class rules.

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/SingleReaderSingleWriterQueue.h"
#include "zvplayer/PrefetchSource.h"

namespace hbe {

class MediaReader;

class AudioReaderPrefetchSource : public zvplayer::AudioPrefetchSource {
public:
    /// Samples per channel in one frame.
    static constexpr int64_t kFrameSize = 4096;
    /// Frames in the pool.
    static constexpr int32_t kFrameCount = 4;

    explicit AudioReaderPrefetchSource(boost::intrusive_ptr<MediaReader> reader);
    ~AudioReaderPrefetchSource() override;

    /// The frame at the read position, read now: its index, and the read position moves on. -1
    /// (no frame) past the reader's end, or when every frame of the pool is handed out.
    int64_t GetNextFrame(zvplayer::AudioFrame** frame) override;
    /// Takes back a frame GetNextFrame handed out.
    void RecycleBuffer(zvplayer::AudioFrame* frame) override;
    int32_t GetChannelCount() const override { return channels_; }

    const boost::intrusive_ptr<MediaReader>& GetReader() const { return reader_; }

private:
    boost::intrusive_ptr<MediaReader> reader_;
    int32_t channels_;
    int64_t duration_;
    std::vector<std::unique_ptr<zvplayer::AudioFrame>> pool_;
    SingleReaderSingleWriterQueue<zvplayer::AudioFrame*> free_;
};

} // namespace hbe

/*
 * Plays several prefetch sources as one by summing them. The stream keeps the sources and makes
 * render sources over them; each of these holds at most one frame per source and swaps it when the
 * requested position falls into another. Frames are borrowed, so each goes back to the source it
 * came from before the next is taken.
 */
#include "hbe/AudioDevicePlaybackStream.h"

#include <algorithm>
#include <memory>

#include "zvplayer/AudioFrame.h"
#include "zvplayer/AudioRenderSource.h"

namespace hbe {

namespace {

// Sums the sources' frames at the positions the pass asks for. A source is moved only when the
// pass jumps; in between, its frames come in order.
class DeviceRenderSource final : public zvplayer::AudioRenderSource {
public:
    // The three vectors run in parallel, one entry per source. An index of -1 means no usable
    // frame and never equals a wanted one, since those start at 0.
    DeviceRenderSource(const AudioDevicePlaybackStream::Sources& sources, int32_t channels)
        : channels_(std::max(channels, 1)), held_(sources.size(), nullptr), heldIndex_(sources.size(), -1)
    {
        for (const auto& source : sources)
            sources_.push_back(source);
    }

    ~DeviceRenderSource() override
    {
        // Frames still held go back while the references to their sources are alive.
        for (size_t i = 0; i < sources_.size(); ++i)
            if (held_[i])
                sources_[i]->RecycleBuffer(held_[i]);
    }

    int32_t GetChannelCount() const override { return channels_; }

    void Render(int64_t position, int32_t count, float* const* planes) override
    {
        // The sources are added onto the planes, so these must start at zero.
        for (int32_t c = 0; c < channels_; ++c)
            std::fill_n(planes[c], count, 0.0f);
        for (size_t i = 0; i < sources_.size(); ++i) {
            zvplayer::AudioPrefetchSource& source = *sources_[i];
            const int64_t frameSize = source.GetFrameSize();
            if (frameSize <= 0)
                continue;
            int64_t done = 0;
            while (done < count) {
                const int64_t at = position + done;
                // Positions before 0 stay silent: a pass at -3 skips three samples and reads the
                // source from 0 on.
                if (at < 0) {
                    ++done;
                    continue;
                }
                // With frames of 1024 samples, position 2500 lies in frame 2; if that begins at
                // 2048, the offset below is 452 and at most 572 samples are taken before frame 3
                // is needed.
                const int64_t index = at / frameSize;
                if (heldIndex_[i] != index) {
                    if (held_[i]) {
                        source.RecycleBuffer(held_[i]);
                        held_[i] = nullptr;
                    }
                    // Restarts the source only when its next frame is not the wanted one, so
                    // continuous playback keeps what was fetched ahead.
                    if (source.GetReadPosition() != index)
                        source.Start(index, 0);
                    heldIndex_[i] = source.GetNextFrame(&held_[i]);
                    if (!held_[i] || heldIndex_[i] != index) {
                        // A frame with the wrong index may still be held here; it is given back on
                        // the next attempt or by the destructor. The break ends this source only,
                        // and the others are still mixed.
                        heldIndex_[i] = -1;
                        break; // past the source's end: silence
                    }
                }
                const zvplayer::AudioFrame& frame = *held_[i];
                const int64_t offset = at - frame.position;
                const int64_t take = std::min<int64_t>(count - done, frame.count - offset);
                // A frame shorter than the frame size can end before this position. Leaving here
                // keeps the rest silent and the loop from spinning without progress.
                if (take <= 0)
                    break;
                const int32_t sourceChannels = frame.GetChannelCount();
                for (int32_t c = 0; c < channels_; ++c) {
                    // A source with fewer channels repeats its last one, so mono reaches both
                    // sides of a stereo output; channels beyond the output's are dropped.
                    const float* from = frame.GetChannel(std::min(c, sourceChannels - 1)) + offset;
                    float* to = planes[c] + done;
                    for (int64_t s = 0; s < take; ++s)
                        to[s] += from[s];
                }
                done += take;
            }
        }
    }

private:
    int32_t channels_;
    std::vector<boost::intrusive_ptr<zvplayer::AudioPrefetchSource>> sources_;
    std::vector<zvplayer::AudioFrame*> held_;
    std::vector<int64_t> heldIndex_;
};

} // namespace

AudioDevicePlaybackStream::AudioDevicePlaybackStream(double sampleRate, int32_t blockSize, Sources sources,
                                                     int64_t length, int32_t channels, bool ownsSources)
    : sampleRate_(sampleRate),
      blockSize_(blockSize),
      sources_(std::move(sources)),
      length_(std::max<int64_t>(length, 0)),
      channels_(std::max(channels, 1)),
      ownsSources_(ownsSources)
{
}

AudioDevicePlaybackStream::~AudioDevicePlaybackStream()
{
    // The sources are stopped only when the stream was told it owns them; otherwise it just drops
    // its references.
    if (ownsSources_)
        for (const auto& source : sources_)
            if (source)
                source->Stop();
}

std::unique_ptr<zvplayer::AudioRenderSource> AudioDevicePlaybackStream::CreateRenderSource() const
{
    // Every call gives a pass with held frames of its own, but all passes draw on the same sources
    // and their read positions.
    return std::make_unique<DeviceRenderSource>(sources_, channels_);
}

} // namespace hbe

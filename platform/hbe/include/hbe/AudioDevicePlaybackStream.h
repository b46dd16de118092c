#pragma once
// The stream of a preview: the audio of its prefetch sources, summed, at the device. Its length
// and time base are given when it is made.

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/RefCountedObject.h"
#include "zvplayer/AudioPlaybackStream.h"
#include "zvplayer/PrefetchSource.h"

namespace hbe {

class AudioDevicePlaybackStream : public zvcore::utility::RefCountedObject, public zvplayer::AudioPlaybackStream {
public:
    using Sources = std::vector<boost::intrusive_ptr<zvplayer::AudioPrefetchSource>>;

    /// `blockSize` is the most the device asks for at once; `length` in samples of `sampleRate`;
    /// `ownsSources`: the stream stops its sources when it goes.
    AudioDevicePlaybackStream(double sampleRate, int32_t blockSize, Sources sources, int64_t length,
                              int32_t channels, bool ownsSources);
    ~AudioDevicePlaybackStream() override;

    int64_t GetDuration() const override { return length_; }
    double GetTimeScale() const override { return sampleRate_; }
    void SetInputMonitoring(bool) override {}
    int32_t GetChannelCount() const { return channels_; }
    int32_t GetBlockSize() const { return blockSize_; }
    const Sources& GetSources() const { return sources_; }

    std::unique_ptr<zvplayer::AudioRenderSource> CreateRenderSource() const override;

private:
    double sampleRate_;
    int32_t blockSize_;
    Sources sources_;
    int64_t length_;
    int32_t channels_;
    bool ownsSources_;
};

} // namespace hbe

#pragma once
// The renderer that feeds the audio device. So far it answers which sample rates it can play: a
// document at another rate is not playable. The range is 6000 to 192000 Hz; it can be set (a
// device that plays less, tests).

#include <atomic>
#include <cstdint>

namespace zvplayer {

class AudioDeviceRenderer {
public:
    static constexpr float kLowestSampleRate = 6000.0f;
    static constexpr float kHighestSampleRate = 192000.0f;
    /// The most frames the device asks for in one period.
    static constexpr int32_t kMaxProcessingBlockSize = 16384;

    /// The process-wide renderer. Any thread.
    static AudioDeviceRenderer& Instance();

    /// Whether audio at the rate (Hz) can be played: within the range, both ends included.
    bool CanBeRendered(float sampleRate) const;
    /// Replaces the range; a lowest above the highest renders nothing.
    void SetRenderableSampleRates(float lowest, float highest);

    AudioDeviceRenderer(const AudioDeviceRenderer&) = delete;
    AudioDeviceRenderer& operator=(const AudioDeviceRenderer&) = delete;

private:
    AudioDeviceRenderer() = default;

    std::atomic<float> lowest_{kLowestSampleRate};
    std::atomic<float> highest_{kHighestSampleRate};
};

} // namespace zvplayer

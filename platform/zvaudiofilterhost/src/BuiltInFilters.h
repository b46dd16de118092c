#pragma once
// The built-in effects that process samples. The other built-in effects are described (parameters,
// presets) but process nothing here.

#include <vector>

#include "zvaudiofilterhost/AudioFilter.h"

namespace zvaudiofilterhost {

/// Highest rate and channel count an effect is prepared for; past them a request is refused
/// rather than allocated.
constexpr int kMaxSampleRate = 1536000;
constexpr int kMaxChannels = 256;

/// Scales every channel by a gain in dB (parameter 0, "GainDb"), read again for every block.
class AmplifyFilter : public AudioFilter {
public:
    explicit AmplifyFilter(const AudioFilterDescriptor& descriptor) : AudioFilter(descriptor) {}
    boost::intrusive_ptr<AudioFilter> Clone() const override;
    bool PrepareRealTime(int sampleRate, int channelCount) override;
    bool ProcessRealTime(float* const* channels, int64_t count) override;
    bool GetConstantGain(float& gain) const override;

private:
    AmplifyFilter(const AmplifyFilter& other) : AudioFilter(other) {}
    int channels_ = 0;
};

/// A feedback delay line per channel. With D the delay in samples (parameter 2, "DelayMs", at the
/// prepared rate, rounded), x the input and w the line:
///     w[n] = x[n] + feedback * w[n - D],  y[n] = dry * x[n] + wet * w[n - D]
/// where w before the first sample is 0 and dry, wet and feedback are the parameters 0, 1 and 3
/// in percent. A delay of 0 adds the input undelayed and has no feedback. The output is as long as
/// the input: what would ring on after it is not rendered. The delay time is taken when prepared,
/// the mix and the feedback for every block.
class AnalogDelayFilter : public AudioFilter {
public:
    explicit AnalogDelayFilter(const AudioFilterDescriptor& descriptor) : AudioFilter(descriptor) {}
    boost::intrusive_ptr<AudioFilter> Clone() const override;
    bool PrepareRealTime(int sampleRate, int channelCount) override;
    bool ProcessRealTime(float* const* channels, int64_t count) override;
    void ResetRealTime() override;

private:
    AnalogDelayFilter(const AnalogDelayFilter& other) : AudioFilter(other) {}
    bool prepared_ = false;
    size_t delay_ = 0;
    size_t at_ = 0; // where the oldest sample of each line sits
    std::vector<std::vector<float>> lines_;
};

/// The track equaliser: a low shelf, a peak and a high shelf in series, each a second-order
/// section per channel (parameters: "LowGainDb", "LowFrequencyHz", "MidGainDb", "MidFrequencyHz",
/// "MidQ", "HighGainDb", "HighFrequencyHz"). A band at 0 dB is passed over, so the default
/// settings leave the audio exactly as it is. Settings are taken again for every block; what the
/// sections keep carries over from block to block.
class TrackEqualizerFilter : public AudioFilter {
public:
    explicit TrackEqualizerFilter(const AudioFilterDescriptor& descriptor) : AudioFilter(descriptor) {}
    boost::intrusive_ptr<AudioFilter> Clone() const override;
    bool PrepareRealTime(int sampleRate, int channelCount) override;
    bool ProcessRealTime(float* const* channels, int64_t count) override;
    void ResetRealTime() override;

private:
    struct Section {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        bool active = false;
    };
    TrackEqualizerFilter(const TrackEqualizerFilter& other) : AudioFilter(other) {}
    void Design();

    int rate_ = 0;
    Section sections_[3];
    std::vector<double> state_; // two per section per channel
};

} // namespace zvaudiofilterhost

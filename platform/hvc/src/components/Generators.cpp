/*
 * Makes tones and noise from parameters alone; the source passed in is ignored. Each filter's
 * CreateOfflineProcess checks the format, turns the current duration into a sample count and hands
 * it to a process with the parameter values. The shared base class counts samples and decides when
 * the end is reached, while its subclasses fill each run. They keep their phase or filter state
 * between runs, so the way a render is cut into runs does not alter the samples.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "ChannelFifo.h"
#include "hvc/components/ComponentIDs.h"
#include "hvc/components/NoiseGenerator.h"
#include "hvc/components/ToneGenerator.h"

namespace hvc::components {

namespace {

using zvaudiofilterhost::AudioFilterDescriptor;
using zvaudiofilterhost::OfflineFormat;
using zvaudiofilterhost::OfflineProcess;
using zvaudiofilterhost::OfflineSource;

// The length a generator makes: its duration to the nearest sample.
int64_t GeneratedLength(double duration)
{
    // 99.4 gives 99 and 99.5 gives 100. Zero, negative and NaN durations all fail the comparison
    // and give 0.
    return duration > 0.0 ? int64_t(std::floor(duration + 0.5)) : 0;
}

// Gives `length` samples of every channel, made a run at a time by Fill.
class GeneratorProcess : public OfflineProcess {
public:
    explicit GeneratorProcess(int64_t length) : length_(length) {}
    int64_t GetOutputLength() const override { return length_; }

    // Returns the samples made, 0 at the end, or -1 for null channels or a negative capacity. A
    // length of 1000 read with a capacity of 400 gives 400, 400, 200, then 0.
    int64_t Render(float* const* channels, int64_t capacity) override
    {
        if (!channels || capacity < 0)
            return -1;
        // A capacity of 0 also ends up returning 0, so that result alone does not prove the end
        // was reached.
        const int64_t n = std::min(capacity, length_ - done_);
        if (n <= 0)
            return 0;
        Fill(channels, size_t(n));
        done_ += n;
        return n;
    }

protected:
    // Called with a count of at least 1. An override writes that many samples to every channel and
    // carries its own state on to the next call.
    virtual void Fill(float* const* channels, size_t count) = 0;

private:
    int64_t length_;
    int64_t done_ = 0;
};

class ToneProcess : public GeneratorProcess {
public:
    // The step is in cycles per sample: 440 Hz at 44100 Hz is about 0.00998. The level is a peak
    // amplitude, so -3 dB is about 0.708.
    ToneProcess(int64_t length, int channels, int sampleRate, double frequency, double amplitudeDb)
        : GeneratorProcess(length), channels_(channels), step_(frequency / double(sampleRate)),
          amplitude_(std::pow(10.0, amplitudeDb / 20.0))
    {
    }

protected:
    void Fill(float* const* channels, size_t count) override
    {
        for (size_t i = 0; i < count; ++i) {
            // The phase in cycles, kept in [0, 1) so that it stays exact over hours.
            channels[0][i] = float(amplitude_ * std::sin(2.0 * std::numbers::pi * phase_));
            phase_ += step_;
            // A phase of 1.005 becomes 0.005. Taking off the floor rather than 1 also holds for
            // steps above one cycle, as with 96000 Hz at a rate of 44100.
            phase_ -= std::floor(phase_);
        }
        // The sine is worked out once and copied, so the phase advances once per sample whatever
        // the channel count. Channel 0 must exist.
        for (int c = 1; c < channels_; ++c)
            std::copy(channels[0], channels[0] + count, channels[c]);
    }

private:
    int channels_;
    double step_;
    double amplitude_;
    double phase_ = 0.0;
};

class NoiseProcess : public GeneratorProcess {
public:
    NoiseProcess(int64_t length, int channels, int color, double amplitudeDb)
        : GeneratorProcess(length), color_(color), amplitude_(float(std::pow(10.0, amplitudeDb / 20.0))),
          state_(size_t(channels))
    {
        // The seed depends only on the channel index, so a render repeats exactly, while the odd
        // multiplier gives each channel its own sequence.
        for (size_t c = 0; c < state_.size(); ++c)
            state_[c].seed = 0x9E3779B9u * uint32_t(c + 1) + 12345u;
    }

protected:
    void Fill(float* const* channels, size_t count) override
    {
        for (size_t c = 0; c < state_.size(); ++c) {
            Channel& s = state_[c];
            float* out = channels[c];
            for (size_t i = 0; i < count; ++i) {
                // One draw per sample for every color, so all three shape the same white sequence.
                const float white = s.Next();
                float value = white;
                if (color_ == 1) {
                    // Pink: a sum of one-pole filters whose slopes add up to -3 dB per octave.
                    s.b[0] = 0.99886f * s.b[0] + white * 0.0555179f;
                    s.b[1] = 0.99332f * s.b[1] + white * 0.0750759f;
                    s.b[2] = 0.96900f * s.b[2] + white * 0.1538520f;
                    s.b[3] = 0.86650f * s.b[3] + white * 0.3104856f;
                    s.b[4] = 0.55000f * s.b[4] + white * 0.5329522f;
                    s.b[5] = -0.7616f * s.b[5] - white * 0.0168980f;
                    value = (s.b[0] + s.b[1] + s.b[2] + s.b[3] + s.b[4] + s.b[5] + s.b[6] + white * 0.5362f) * 0.11f;
                    // Set after the sum, so that b[6] adds a share of the previous sample's white
                    // value. Moving this line up would change the filter.
                    s.b[6] = white * 0.115926f;
                } else if (color_ == 2) {
                    // Brown: leaky integration, -6 dB per octave.
                    s.b[0] = (s.b[0] + 0.02f * white) / 1.02f;
                    // The gain applies only to the output; b[0] stays unscaled because the next
                    // sample integrates from it.
                    value = s.b[0] * 3.5f;
                }
                out[i] = amplitude_ * value;
            }
        }
    }

private:
    struct Channel {
        uint32_t seed = 0;
        float b[7] = {};
        // Uniform in [-1, 1).
        float Next()
        {
            // A xorshift step: a state of zero would stay zero for good, so the seed must not be
            // zero.
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            // Read as signed, the state 0x40000000 gives 0.5 and 0x80000000 gives -1.
            return float(int32_t(seed)) * (1.0f / 2147483648.0f);
        }
    };
    int color_;
    float amplitude_;
    std::vector<Channel> state_;
};

const AudioFilterDescriptor& ToneDescriptor()
{
    // The order here fixes the indexes that CreateOfflineProcess reads: 0 is the frequency, 1 the
    // level.
    static const AudioFilterDescriptor descriptor(
        kTonesComponentID, u"Generate Tones", {},
        {{"FrequencyHz", 1.0, 96000.0, 440.0, false, "Hz"}, {"AmplitudeDb", -120.0, 0.0, -3.0, false, "dB"}}, {});
    return descriptor;
}

const AudioFilterDescriptor& NoiseDescriptor()
{
    // Color is index 0 and the level index 1; a Color of 0 passes the white noise through
    // unfiltered.
    static const AudioFilterDescriptor descriptor(kNoiseComponentID, u"Generate Noise", {},
                                                  {{"Color", 0.0, 2.0, 0.0}, {"AmplitudeDb", -120.0, 0.0, -6.0, false, "dB"}}, {});
    return descriptor;
}

} // namespace

// ---- tones -----------------------------------------------------------------------------------

ToneGenerator::ToneGenerator() : AudioFilter(ToneDescriptor()) {}
boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> ToneGenerator::Clone() const { return new ToneGenerator(*this); }
bool ToneGenerator::IsOfflineProcess() const { return true; }
bool ToneGenerator::IsGenerator() const { return true; }
bool ToneGenerator::CanChangeDuration() const { return true; }

std::unique_ptr<OfflineProcess> ToneGenerator::CreateOfflineProcess(const OfflineFormat& format, OfflineSource) const
{
    // A refused format gives null rather than an empty process. A duration of zero still gives a
    // process, whose first Render returns 0.
    if (!IsRenderFormat(format.sampleRate, format.channelCount, format.inputLength))
        return nullptr;
    return std::make_unique<ToneProcess>(GeneratedLength(GetCurrentDuration()), format.channelCount,
                                         format.sampleRate, Value(0), Value(1));
}

// ---- noise -----------------------------------------------------------------------------------

NoiseGenerator::NoiseGenerator() : AudioFilter(NoiseDescriptor()) {}
boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> NoiseGenerator::Clone() const { return new NoiseGenerator(*this); }
bool NoiseGenerator::IsOfflineProcess() const { return true; }
bool NoiseGenerator::IsGenerator() const { return true; }
bool NoiseGenerator::CanChangeDuration() const { return true; }

std::unique_ptr<OfflineProcess> NoiseGenerator::CreateOfflineProcess(const OfflineFormat& format, OfflineSource) const
{
    if (!IsRenderFormat(format.sampleRate, format.channelCount, format.inputLength))
        return nullptr;
    // Color is stored as a double and rounded to the nearest whole number, so 1.6 selects 2.
    return std::make_unique<NoiseProcess>(GeneratedLength(GetCurrentDuration()), format.channelCount,
                                          int(std::lround(Value(0))), Value(1));
}

} // namespace hvc::components

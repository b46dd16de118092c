#include "BuiltInFilters.h"

#include <algorithm>
#include <cmath>

#include "zvaudiodsp/Gain.h"

namespace zvaudiofilterhost {

namespace {

bool IsFormat(int sampleRate, int channelCount)
{
    return sampleRate > 0 && sampleRate <= kMaxSampleRate && channelCount > 0 && channelCount <= kMaxChannels;
}

bool IsBlock(float* const* channels, int channelCount, int64_t count)
{
    if (!channels || count < 0)
        return false;
    for (int c = 0; c < channelCount; ++c)
        if (!channels[c] && count > 0)
            return false;
    return true;
}

} // namespace

// ---- Amplify ---------------------------------------------------------------------------------

boost::intrusive_ptr<AudioFilter> AmplifyFilter::Clone() const { return new AmplifyFilter(*this); }

bool AmplifyFilter::PrepareRealTime(int sampleRate, int channelCount)
{
    channels_ = IsFormat(sampleRate, channelCount) ? channelCount : 0;
    return channels_ > 0;
}

bool AmplifyFilter::ProcessRealTime(float* const* channels, int64_t count)
{
    if (channels_ == 0 || !IsBlock(channels, channels_, count))
        return false;
    for (int c = 0; c < channels_; ++c)
        dsp::ApplyGainInDecibels(Value(0), channels[c], channels[c], size_t(count));
    return true;
}

// ---- Analog Delay ----------------------------------------------------------------------------

boost::intrusive_ptr<AudioFilter> AnalogDelayFilter::Clone() const { return new AnalogDelayFilter(*this); }

bool AnalogDelayFilter::PrepareRealTime(int sampleRate, int channelCount)
{
    prepared_ = false;
    lines_.clear();
    if (!IsFormat(sampleRate, channelCount))
        return false;
    delay_ = size_t(std::llround(Value(2) * double(sampleRate) / 1000.0));
    lines_.assign(size_t(channelCount), std::vector<float>(delay_, 0.0f));
    at_ = 0;
    prepared_ = true;
    return true;
}

bool AnalogDelayFilter::ProcessRealTime(float* const* channels, int64_t count)
{
    if (!prepared_ || !IsBlock(channels, int(lines_.size()), count))
        return false;
    const float dry = float(Value(0) / 100.0), wet = float(Value(1) / 100.0), feedback = float(Value(3) / 100.0);
    if (delay_ == 0) {
        for (size_t c = 0; c < lines_.size(); ++c)
            dsp::ApplyGain(dry + wet, channels[c], channels[c], size_t(count));
        return true;
    }
    size_t end = at_;
    for (size_t c = 0; c < lines_.size(); ++c) {
        float* line = lines_[c].data();
        float* x = channels[c];
        size_t at = at_;
        for (int64_t i = 0; i < count;) {
            // Runs up to the end of the ring, so the inner loop has no wrap test.
            const size_t run = size_t(std::min<int64_t>(count - i, int64_t(delay_ - at)));
            for (size_t k = 0; k < run; ++k) {
                const float delayed = line[at + k];
                const float in = x[size_t(i) + k];
                line[at + k] = in + feedback * delayed;
                x[size_t(i) + k] = dry * in + wet * delayed;
            }
            i += int64_t(run);
            at += run;
            if (at == delay_)
                at = 0;
        }
        end = at;
    }
    at_ = end;
    return true;
}

void AnalogDelayFilter::ResetRealTime()
{
    for (auto& line : lines_)
        std::fill(line.begin(), line.end(), 0.0f);
    at_ = 0;
}

} // namespace zvaudiofilterhost

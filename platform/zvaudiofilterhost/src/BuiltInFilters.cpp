/*
 * Implements three effects that change sample blocks in place: a gain, a feedback delay and a
 * three-band equaliser. PrepareRealTime must succeed first: it checks the format and sizes the
 * per-channel state, and a refused format leaves the effect unprepared, so that ProcessRealTime
 * returns false. Delay lines and section states carry over between blocks until ResetRealTime
 * clears them or the effect is prepared again. Clones take over only the AudioFilter part and so
 * start unprepared.
 */
#include "BuiltInFilters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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
    // Null channel pointers are accepted for an empty block, since no sample would be read through
    // them.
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
    // A channel count of 0 marks the effect as unprepared, which ProcessRealTime tests.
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

bool AmplifyFilter::GetConstantGain(float& gain) const
{
    // As ApplyGainInDecibels scales.
    const double decibels = Value(0);
    // At 0 dB the gain is exactly 1, with no rounding from the conversion. A gain too large for a
    // float becomes infinite and is reported as not available by returning false.
    gain = decibels == 0.0 ? 1.0f : float(dsp::DecibelsToGain(decibels));
    return std::isfinite(gain);
}

// ---- Analog Delay ----------------------------------------------------------------------------

boost::intrusive_ptr<AudioFilter> AnalogDelayFilter::Clone() const { return new AnalogDelayFilter(*this); }

bool AnalogDelayFilter::PrepareRealTime(int sampleRate, int channelCount)
{
    // Cleared first, so a refused format also ends any earlier preparation.
    prepared_ = false;
    lines_.clear();
    if (!IsFormat(sampleRate, channelCount))
        return false;
    // Rounded to whole samples: 10.01 ms at 48000 Hz is 480.48, so 480 samples.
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
    // This case must stay apart: with empty rings the loop below would get runs of length 0 and
    // never advance.
    if (delay_ == 0) {
        for (size_t c = 0; c < lines_.size(); ++c)
            dsp::ApplyGain(dry + wet, channels[c], channels[c], size_t(count));
        return true;
    }
    size_t end = at_;
    for (size_t c = 0; c < lines_.size(); ++c) {
        float* line = lines_[c].data();
        float* x = channels[c];
        // Each channel starts from the same ring position, so at_ may move only after the last
        // channel is done.
        size_t at = at_;
        for (int64_t i = 0; i < count;) {
            // Runs up to the end of the ring, so the inner loop has no wrap test.
            const size_t run = size_t(std::min<int64_t>(count - i, int64_t(delay_ - at)));
            for (size_t k = 0; k < run; ++k) {
                // The slot is read before it is overwritten, which makes a ring of delay_ samples
                // delay by exactly delay_. The input is also fetched first, because the output
                // replaces it in the same buffer.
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

// ---- Track equaliser -------------------------------------------------------------------------

boost::intrusive_ptr<AudioFilter> TrackEqualizerFilter::Clone() const { return new TrackEqualizerFilter(*this); }

bool TrackEqualizerFilter::PrepareRealTime(int sampleRate, int channelCount)
{
    rate_ = 0;
    state_.clear();
    if (!IsFormat(sampleRate, channelCount))
        return false;
    rate_ = sampleRate;
    // Six values per channel, two for each band: band i of channel c starts at c * 6 + i * 2, so
    // band 2 of channel 1 uses 10 and 11.
    state_.assign(size_t(channelCount) * 6, 0.0);
    return true;
}

// The shelves and the peak of the audio equaliser cookbook, in double precision.
void TrackEqualizerFilter::Design()
{
    // Frequencies are capped below half the rate, so that w stays under pi and sin(w) positive. At
    // 8000 Hz the cap is 3600 Hz.
    const double nyquistish = 0.45 * double(rate_);
    struct Band {
        double gainDb, frequency, q;
        int kind; // 0 low shelf, 1 peak, 2 high shelf
    };
    const Band bands[3] = {{Value(0), Value(1), std::sqrt(0.5), 0},
                           {Value(2), Value(3), Value(4), 1},
                           {Value(5), Value(6), std::sqrt(0.5), 2}};
    for (int i = 0; i < 3; ++i) {
        const Band& b = bands[i];
        Section& s = sections_[i];
        // An inactive band keeps its old coefficients, so they must not be used without testing
        // this flag.
        s.active = b.gainDb != 0.0;
        if (!s.active)
            continue;
        // The square root of the band's gain, since the peak reaches A * A at its centre and the
        // shelves at their far end. For 6 dB, A is about 1.413 and A * A about 1.995.
        const double A = std::pow(10.0, b.gainDb / 40.0);
        const double w = 2.0 * std::numbers::pi * std::min(b.frequency, nyquistish) / double(rate_);
        // The lower limit on Q prevents a division by zero.
        const double cw = std::cos(w), alpha = std::sin(w) / (2.0 * std::max(b.q, 0.01));
        double b0, b1, b2, a0, a1, a2;
        if (b.kind == 1) {
            b0 = 1 + alpha * A, b1 = -2 * cw, b2 = 1 - alpha * A;
            a0 = 1 + alpha / A, a1 = -2 * cw, a2 = 1 - alpha / A;
        } else {
            // The high shelf is the low shelf with the signs of some terms flipped, so one set of
            // formulas serves both through sign.
            const double root = 2 * std::sqrt(A) * alpha, sign = b.kind == 0 ? 1.0 : -1.0;
            b0 = A * ((A + 1) - sign * (A - 1) * cw + root);
            b1 = sign * 2 * A * ((A - 1) - sign * (A + 1) * cw);
            b2 = A * ((A + 1) - sign * (A - 1) * cw - root);
            a0 = (A + 1) + sign * (A - 1) * cw + root;
            a1 = -sign * 2 * ((A - 1) + sign * (A + 1) * cw);
            a2 = (A + 1) + sign * (A - 1) * cw - root;
        }
        // Dividing by a0 here spares the sample loop that division; the loop assumes a0 is 1.
        s.b0 = b0 / a0, s.b1 = b1 / a0, s.b2 = b2 / a0, s.a1 = a1 / a0, s.a2 = a2 / a0;
    }
}

bool TrackEqualizerFilter::ProcessRealTime(float* const* channels, int64_t count)
{
    const int channelCount = int(state_.size() / 6);
    if (rate_ == 0 || !IsBlock(channels, channelCount, count))
        return false;
    // Designed for each block, so parameter changes take effect at the next block without
    // preparing again.
    Design();
    for (int c = 0; c < channelCount; ++c)
        for (int i = 0; i < 3; ++i) {
            // Each active band runs over the whole block before the next one, which then reads its
            // output from the same buffer.
            const Section& s = sections_[i];
            if (!s.active)
                continue;
            // Transposed direct form II.
            double& z1 = state_[size_t(c) * 6 + size_t(i) * 2];
            double& z2 = state_[size_t(c) * 6 + size_t(i) * 2 + 1];
            float* x = channels[c];
            for (int64_t n = 0; n < count; ++n) {
                const double in = x[n];
                const double out = s.b0 * in + z1;
                // The order matters: z1 needs the old z2, so z2 is updated last.
                z1 = s.b1 * in - s.a1 * out + z2;
                z2 = s.b2 * in - s.a2 * out;
                x[n] = float(out);
            }
        }
    return true;
}

void TrackEqualizerFilter::ResetRealTime() { std::fill(state_.begin(), state_.end(), 0.0); }

} // namespace zvaudiofilterhost

#include "PanelFilters.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "zvaudiodsp/TruePeak.h"
#include "zvaudiofilters/BuiltInFilterIDs.h"

namespace zvaudiofilterhost {

namespace fx = zvaudiofilters;

namespace {

bool IsBlockOf(float* const* channels, int channelCount, int64_t count)
{
    if (!channels || count < 0)
        return false;
    for (int c = 0; c < channelCount; ++c)
        if (!channels[c] && count > 0)
            return false;
    return true;
}

/// The gain in dB a level gets from a compressor above `threshold` and an expander below
/// `expanderThreshold`.
double DynamicGainDb(double levelDb, double threshold, double ratio, double expanderThreshold, double expanderRatio)
{
    double gain = 0.0;
    if (levelDb > threshold && ratio > 1.0)
        gain += (levelDb - threshold) * (1.0 / ratio - 1.0);
    if (levelDb < expanderThreshold && expanderRatio > 1.0)
        gain += (levelDb - expanderThreshold) * (expanderRatio - 1.0);
    return std::max(gain, -200.0);
}

} // namespace

// ---- shared ------------------------------------------------------------------------------------

bool PanelFilter::PrepareRealTime(int sampleRate, int channelCount)
{
    rate_ = 0;
    channels_ = 0;
    if (sampleRate <= 0 || sampleRate > kMaxSampleRate || channelCount <= 0 || channelCount > kMaxChannels)
        return false;
    rate_ = sampleRate;
    channels_ = channelCount;
    if (!Prepare()) {
        rate_ = channels_ = 0;
        return false;
    }
    Reset();
    return true;
}

bool PanelFilter::ProcessRealTime(float* const* channels, int64_t count)
{
    if (rate_ == 0 || !IsBlockOf(channels, channels_, count))
        return false;
    if (count > 0)
        Process(channels, count);
    return true;
}

double PanelFilter::P(int index) const
{
    const AudioFilterParameter& p = GetDescriptor().GetParameters()[size_t(index)];
    const double v = Value(index);
    return std::isfinite(v) ? std::clamp(v, p.minimum, p.maximum) : p.defaultValue;
}

// ---- dynamics ----------------------------------------------------------------------------------

void DynamicsFilter::Process(float* const* channels, int64_t count)
{
    namespace d = fx::dynamics;
    const double threshold = P(d::kThresholdDb), ratio = P(d::kRatio), makeup = P(d::kMakeupGainDb);
    const double expThreshold = P(d::kExpanderThresholdDb), expRatio = P(d::kExpanderRatio);
    const double attack = kit::OnePole(P(d::kAttackMs), rate_), release = kit::OnePole(P(d::kReleaseMs), rate_);
    // The RMS window, then the level's own attack and release.
    const double window = kit::OnePole(kRmsWindowMs, rate_);
    const bool identity = ratio <= 1.0 && expRatio <= 1.0 && makeup == 0.0;
    for (int64_t n = 0; n < count; ++n) {
        double power = 0.0;
        for (int c = 0; c < channels_; ++c)
            power += double(channels[c][n]) * channels[c][n];
        const double mean = follower_.Follow(power / channels_, window, window);
        const double level = kit::PowerToDb(mean);
        const double k = level > level_ ? attack : release;
        level_ = level - k * (level - level_);
        if (identity) // the samples stay exactly as they are
            continue;
        const float gain =
            float(kit::DbToGain(DynamicGainDb(level_, threshold, ratio, expThreshold, expRatio) + makeup));
        for (int c = 0; c < channels_; ++c)
            channels[c][n] *= gain;
    }
}

// ---- hard limiter ------------------------------------------------------------------------------

namespace {

namespace tp = dsp::truepeak::detector;

/// Headroom the true-peak ceiling keeps below itself: the gain varies a little across the span an
/// interpolated point is made from, and meters interpolate with taps of their own.
constexpr double kTruePeakMarginDb = 0.2;

bool IsTruePeak(double truePeak, double oversample) { return truePeak >= 0.5 && oversample >= 0.5; }

constexpr size_t kTaps = size_t(tp::kTapsPerPhase);
constexpr size_t kHalf = size_t(tp::kHalf);
constexpr size_t kPoints = size_t(tp::kFactor) - 1; // the points between two samples
using PhaseTaps = std::array<const float*, kPoints>;

/// The highest level between the middle samples of the span z[0 .. kTaps) (the points between them
/// and the peaks refined around them, never below what the statistics' meter reads); `previous` is the
/// point a quarter sample before the first of them, `last` gets the one before the second.
double PeakBetweenMiddleSamples(const double* z, const PhaseTaps& taps, double previous, double& last)
{
    // The phases side by side: each point's sum keeps its order over the taps, and the
    // independent sums overlap.
    std::array<double, kPoints> v{};
    for (size_t k = 0; k < kTaps; ++k)
        for (size_t p = 0; p < kPoints; ++p)
            v[p] += double(taps[p][k]) * z[k];
    const double before = z[kHalf - 1], after = z[kHalf];
    double peak = double(tp::RefinedPeak(float(previous), float(before), float(v[0])));
    for (size_t p = 0; p < kPoints; ++p) {
        const double a = p == 0 ? before : v[p - 1];
        const double b = v[p];
        const double d = p + 1 < kPoints ? v[p + 1] : after;
        peak = std::max(peak, double(tp::RefinedPeak(float(a), float(b), float(d))));
    }
    last = v[kPoints - 1];
    return peak;
}

/// Near the stream's start, the same points of the stream continued backwards as its mirror
/// (sample -i standing for sample i) instead of as silence: how other meters' resamplers take
/// what lies before a file's first sample. `z` is the span ending with sample `at`, which lies
/// within the first span. Points further on have no sample before the start in their span.
double MirroredPeakBetweenMiddleSamples(const double* z, int64_t at, const PhaseTaps& taps)
{
    // The span ending one sample earlier as well: it gives the point a quarter sample before.
    std::array<double, kTaps + 1> mirrored;
    const int64_t first = at - int64_t(kTaps) + 1; // the sample z[0] holds
    for (size_t k = 0; k <= kTaps; ++k)
        mirrored[k] = z[std::abs(at - int64_t(kTaps) + int64_t(k)) - first];
    double previous = 0.0, unused = 0.0;
    PeakBetweenMiddleSamples(mirrored.data(), taps, 0.0, previous);
    return PeakBetweenMiddleSamples(mirrored.data() + 1, taps, previous, unused);
}

} // namespace

int HardLimiterFilter::GetLatency(int sampleRate) const
{
    namespace l = fx::hardlimiter;
    if (sampleRate <= 0 || sampleRate > kMaxSampleRate)
        return 0;
    int delay = int(std::lround(P(l::kLookAheadMs) * double(sampleRate) / 1000.0));
    // With true peak the look-ahead is at least two of the spans an interpolated point is made
    // from (see Prepare).
    if (IsTruePeak(P(l::kTruePeak), P(l::kTruePeakOversample)))
        delay = std::max(delay, 2 * tp::kTapsPerPhase);
    return delay;
}

bool HardLimiterFilter::Prepare()
{
    namespace l = fx::hardlimiter;
    delay_ = GetLatency(rate_);
    // An interpolated point is made from the tp::kTapsPerPhase samples up to the one entering.
    // With true peak the gain held over the look-ahead is averaged over all of it but that span:
    // every term of the average of a sample of the span holds the point's gain, so the ramp
    // reaches it before the span begins.
    average_ = 1;
    window_ = size_t(delay_) + 2;
    if (IsTruePeak(P(l::kTruePeak), P(l::kTruePeakOversample))) {
        average_ = size_t(delay_ - (tp::kTapsPerPhase - 1));
        window_ = size_t(delay_) + 1;
    }
    const size_t channels = size_t(channels_);
    averaged_.assign(channels * average_, 1.0);
    averageSum_.assign(channels, double(average_));
    averageAt_ = 0;
    lines_.assign(channels * size_t(std::max(delay_, 1)), 0.0f);
    // The queue holds at most the window's entries and the one entering before the oldest goes.
    required_.assign(channels * (window_ + 1), 1.0);
    minQueue_.assign(channels * (window_ + 1), 0);
    queueHead_.assign(channels, 0);
    queueSize_.assign(channels, 0);
    gain_.assign(channels, 1.0);
    history_.assign(channels * 2 * tp::kTapsPerPhase, 0.0);
    lastPoint_.assign(channels, 0.0);
    lastLoud_.assign(channels, kNeverLoud);
    loudFor_ = -1.0;
    runGains_.assign(channels * size_t(kRun), 1.0);
    lineAt_ = 0;
    historyAt_ = 0;
    return true;
}

void HardLimiterFilter::Reset()
{
    std::fill(lines_.begin(), lines_.end(), 0.0f);
    std::fill(required_.begin(), required_.end(), 1.0);
    std::fill(queueHead_.begin(), queueHead_.end(), 0);
    std::fill(queueSize_.begin(), queueSize_.end(), 0);
    std::fill(gain_.begin(), gain_.end(), 1.0);
    std::fill(history_.begin(), history_.end(), 0.0);
    std::fill(lastPoint_.begin(), lastPoint_.end(), 0.0);
    std::fill(lastLoud_.begin(), lastLoud_.end(), kNeverLoud);
    loudFor_ = -1.0;
    resting_ = true;
    std::fill(averaged_.begin(), averaged_.end(), 1.0);
    std::fill(averageSum_.begin(), averageSum_.end(), double(average_));
    averageAt_ = 0;
    at_ = 0;
    lineAt_ = 0;
    historyAt_ = 0;
}

void HardLimiterFilter::Process(float* const* channels, int64_t count)
{
    namespace l = fx::hardlimiter;
    const double ceiling = kit::DbToGain(P(l::kCeilingDb));
    const double inputGain = kit::DbToGain(P(l::kInputGainDb));
    const double release = kit::OnePole(P(l::kReleaseMs), rate_);
    const bool linked = P(l::kLinkChannels) >= 0.5;
    const bool truePeak = IsTruePeak(P(l::kTruePeak), P(l::kTruePeakOversample));
    const double detectCeiling = truePeak ? ceiling * kit::DbToGain(-kTruePeakMarginDb) : ceiling;
    const size_t groups = linked ? 1 : size_t(channels_);
    // Read before written: a ring of D samples delays by D.
    const size_t lineLength = size_t(std::max(delay_, 1));
    PhaseTaps taps;
    // No point between samples reaches more than the span's largest sample times the largest
    // sum of a phase's absolute taps: a span under detectCeiling / gainBound needs no sums.
    double gainBound = 0.0;
    for (size_t p = 0; p < kPoints; ++p) {
        taps[p] = tp::PhaseTaps(int(p) + 1);
        double sum = 0.0;
        for (size_t k = 0; k < kTaps; ++k)
            sum += std::fabs(double(taps[p][k]));
        gainBound = std::max(gainBound, sum);
    }
    // A little under the bound (with what a refinement between points adds, at most 0.7 dB), so
    // rounding in the sums can never make a skipped point count.
    const double quiet = detectCeiling / (gainBound * 1.09 * (1.0 + 1e-9));
    if (truePeak && !(quiet == loudFor_)) {
        // Where the level or the mode changed, the span's loud samples are found again in it.
        for (size_t c = 0; c < size_t(channels_); ++c) {
            const double* z = &history_[c * 2 * kTaps] + historyAt_ + 1; // the span up to the last sample
            lastLoud_[c] = kNeverLoud;
            for (size_t k = 0; k < kTaps; ++k)
                if (std::fabs(z[k]) > quiet)
                    lastLoud_[c] = at_ - int64_t(kTaps) + int64_t(k);
        }
    }
    loudFor_ = truePeak ? quiet : -1.0;
    const size_t ring = window_ + 1;
    const auto wrap = [ring](size_t i) { return i >= ring ? i - ring : i; };
    // The detector, sample by sample.
    const auto detect = [&](int64_t from, int64_t length) {
        for (int64_t n = from; n < from + length; ++n, ++at_) {
            const size_t slot = lineAt_;
            lineAt_ = lineAt_ + 1 == lineLength ? 0 : lineAt_ + 1;
            // Each channel's interpolator span is kept twice over in a ring, so the span ending with
            // the entering sample always lies in one piece: z[historyAt_ + 1 .. historyAt_ + kTaps].
            if (truePeak)
                historyAt_ = historyAt_ + 1 == kTaps ? 0 : historyAt_ + 1;
            for (size_t g = 0; g < groups; ++g) {
                // The highest level the entering sample reaches; with true peak also the points
                // between the samples the last taps span, as the true-peak detector interpolates them.
                double peak = 0.0;
                const size_t first = linked ? 0 : g, last = linked ? size_t(channels_) : g + 1;
                for (size_t c = first; c < last; ++c) {
                    const double x = double(channels[c][n]) * inputGain;
                    peak = std::max(peak, std::fabs(x));
                    if (truePeak) {
                        double* ringOf = &history_[c * 2 * kTaps];
                        ringOf[historyAt_] = ringOf[historyAt_ + kTaps] = x;
                        const double* z = ringOf + historyAt_ + 1;
                        // The span is quiet while its last sample above `quiet` has left it.
                        if (std::fabs(x) > quiet)
                            lastLoud_[c] = at_;
                        if (at_ - lastLoud_[c] >= int64_t(kTaps)) {
                            lastPoint_[c] = 0.0;
                            continue;
                        }
                        peak = std::max(peak, PeakBetweenMiddleSamples(z, taps, lastPoint_[c], lastPoint_[c]));
                        // Within the first span the points are also read as a file's are by meters
                        // that mirror its start. Registered now, the need still reaches the first
                        // sample's gain: the ramp holds each need from at most kTaps on.
                        if (at_ >= int64_t(kHalf) && at_ + 1 < int64_t(kTaps))
                            peak = std::max(peak, MirroredPeakBetweenMiddleSamples(z, at_, taps));
                    }
                }
                const double needed = peak > detectCeiling ? detectCeiling / peak : 1.0;
                // Running minimum over the window: a queue of (time, needed) with rising values.
                double* values = &required_[g * ring];
                int64_t* times = &minQueue_[g * ring];
                size_t& head = queueHead_[g];
                size_t& size = queueSize_[g];
                while (size > 0 && values[wrap(head + size - 1)] >= needed)
                    --size;
                const size_t tail = wrap(head + size);
                times[tail] = at_;
                values[tail] = needed;
                ++size;
                while (times[head] <= at_ - int64_t(window_)) {
                    head = wrap(head + 1);
                    --size;
                }
                double target = values[head];
                if (average_ > 1) {
                    double& slot = averaged_[g * average_ + averageAt_];
                    averageSum_[g] += target - slot;
                    slot = target;
                    // Rounding in the running sum never lifts the ramp over what it holds.
                    target = std::min(averageSum_[g] / double(average_), 1.0);
                }
                double& gain = gain_[g];
                gain = target < gain ? target : target - release * (target - gain);
            }
            if (average_ > 1)
                averageAt_ = averageAt_ + 1 == average_ ? 0 : averageAt_ + 1;
            for (int c = 0; c < channels_; ++c) {
                float* line = &lines_[size_t(c) * lineLength];
                const float entering = float(double(channels[c][n]) * inputGain);
                const double delayed = delay_ > 0 ? line[slot] : entering;
                line[slot] = entering;
                const double out = delayed * gain_[linked ? 0 : size_t(c)];
                channels[c][n] = float(std::clamp(out, -ceiling, ceiling));
            }
        }
    };
    // Where nothing held asks for less than full gain and nothing in a run comes near the
    // ceiling (with true peak: no span holds a sample over `quiet`), every sample finds that again:
    // the run is the input gain delayed, times the gain as it recovers, and the detector's state
    // moves on as the detector would move it.
    const double restLevel = truePeak ? quiet : detectCeiling;
    const auto undetected = [&](int64_t from, int64_t length) {
        if (!resting_)
            return false;
        for (int c = 0; c < channels_; ++c) {
            if (truePeak && at_ - lastLoud_[size_t(c)] < int64_t(kTaps))
                return false;
            const float* x = channels[c] + from;
            float loudest = 0.0f;
            for (int64_t i = 0; i < length; ++i)
                loudest = std::fabs(x[i]) > loudest ? std::fabs(x[i]) : loudest;
            // Rounding keeps the order: the loudest product is the product of the loudest.
            if (double(loudest) * inputGain > restLevel)
                return false;
        }
        for (size_t g = 0; g < groups; ++g) {
            // What the held gains give, the same for every sample of the run.
            const double target = average_ > 1 ? std::min(averageSum_[g] / double(average_), 1.0) : 1.0;
            double gain = gain_[g];
            double* run = &runGains_[g * size_t(kRun)];
            for (int64_t i = 0; i < length; ++i) {
                gain = target < gain ? target : target - release * (target - gain);
                run[i] = gain;
            }
            gain_[g] = gain;
            const size_t head = queueHead_[g];
            minQueue_[g * ring + head] = at_ + length - 1;
            required_[g * ring + head] = 1.0;
            queueSize_[g] = 1;
        }
        for (int c = 0; c < channels_; ++c) {
            float* x = channels[c] + from;
            if (truePeak) {
                // The last span's samples, as the detector keeps them.
                double* ringOf = &history_[size_t(c) * 2 * kTaps];
                for (int64_t i = std::max<int64_t>(0, length - int64_t(kTaps)); i < length; ++i) {
                    const size_t h = size_t((int64_t(historyAt_) + 1 + i) % int64_t(kTaps));
                    ringOf[h] = ringOf[h + kTaps] = double(x[i]) * inputGain;
                }
                lastPoint_[size_t(c)] = 0.0;
            }
            const double* run = &runGains_[(linked ? 0 : size_t(c)) * size_t(kRun)];
            float* line = &lines_[size_t(c) * lineLength];
            size_t slot = lineAt_;
            for (int64_t i = 0; i < length;) {
                // Up to the ring's end at once.
                const int64_t span = std::min(length - i, int64_t(lineLength - slot));
                float* ringAt = line + slot;
                float* io = x + i;
                const double* gains = run + i;
                for (int64_t k = 0; k < span; ++k) {
                    const float entering = float(double(io[k]) * inputGain);
                    const float delayed = delay_ > 0 ? ringAt[k] : entering;
                    ringAt[k] = entering;
                    io[k] = float(std::clamp(double(delayed) * gains[k], -ceiling, ceiling));
                }
                i += span;
                slot = slot + size_t(span) == lineLength ? 0 : slot + size_t(span);
            }
        }
        lineAt_ = size_t((int64_t(lineAt_) + length) % int64_t(lineLength));
        if (truePeak)
            historyAt_ = size_t((int64_t(historyAt_) + length) % int64_t(kTaps));
        if (average_ > 1)
            averageAt_ = size_t((int64_t(averageAt_) + length) % int64_t(average_));
        at_ += length;
        return true;
    };
    for (int64_t from = 0; from < count; from += kRun) {
        const int64_t length = std::min(kRun, count - from);
        if (undetected(from, length))
            continue;
        detect(from, length);
        resting_ = Resting(groups);
    }
}

bool HardLimiterFilter::Resting(size_t groups) const
{
    const size_t ring = window_ + 1;
    for (size_t g = 0; g < groups; ++g) {
        const size_t size = queueSize_[g];
        if (size > 1 || (size == 1 && required_[g * ring + queueHead_[g]] != 1.0))
            return false;
        const auto averaged = averaged_.begin() + std::ptrdiff_t(g * average_);
        if (!std::all_of(averaged, averaged + std::ptrdiff_t(average_), [](double v) { return v == 1.0; }))
            return false;
    }
    return true;
}

// ---- high-pass ---------------------------------------------------------------------------------

bool HighPassFilter::Prepare()
{
    state_.assign(size_t(channels_) * 2, {});
    return true;
}

void HighPassFilter::Reset() { std::fill(state_.begin(), state_.end(), kit::BiquadState{}); }

void HighPassFilter::Process(float* const* channels, int64_t count)
{
    const double cutoff = P(fx::highpass::kCutoffHz);
    const bool steep = P(fx::highpass::kSlope) >= 0.5;
    // Butterworth: one section of Q 1/sqrt(2), or two of the fourth-order pole pairs.
    const kit::Biquad one = kit::Biquad::HighPass(cutoff, steep ? 0.54119610 : 0.70710678, rate_);
    const kit::Biquad two = kit::Biquad::HighPass(cutoff, 1.30656296, rate_);
    for (int c = 0; c < channels_; ++c) {
        kit::BiquadState& a = state_[size_t(c) * 2];
        kit::BiquadState& b = state_[size_t(c) * 2 + 1];
        float* x = channels[c];
        for (int64_t n = 0; n < count; ++n) {
            double y = a.Process(one, x[n]);
            if (steep)
                y = b.Process(two, y);
            x[n] = float(y);
        }
    }
}

// ---- hum notch ---------------------------------------------------------------------------------

bool HumNotchFilter::Prepare()
{
    state_.assign(size_t(channels_) * kMaxHarmonics, {});
    return true;
}

void HumNotchFilter::Reset() { std::fill(state_.begin(), state_.end(), kit::BiquadState{}); }

void HumNotchFilter::Process(float* const* channels, int64_t count)
{
    namespace h = fx::humnotch;
    const double mains = P(h::kFrequencyHz) < 55.0 ? 50.0 : 60.0;
    const int harmonics = std::clamp(int(std::lround(P(h::kHarmonics))), 1, kMaxHarmonics);
    const double q = P(h::kQ);
    kit::Biquad notches[kMaxHarmonics];
    int used = 0;
    for (int k = 1; k <= harmonics && mains * k < 0.45 * rate_; ++k)
        notches[used++] = kit::Biquad::Notch(mains * k, q, rate_);
    for (int c = 0; c < channels_; ++c) {
        kit::BiquadState* s = &state_[size_t(c) * kMaxHarmonics];
        float* x = channels[c];
        for (int64_t n = 0; n < count; ++n) {
            double y = x[n];
            for (int k = 0; k < used; ++k)
                y = s[k].Process(notches[k], y);
            x[n] = float(y);
        }
    }
}

// ---- de-esser ----------------------------------------------------------------------------------

bool DeEsserFilter::Prepare()
{
    // Per channel: the detector's high-pass, then the two sections of the band below the split.
    state_.assign(size_t(channels_) * 3, {});
    band_.assign(size_t(channels_), 0.0);
    return true;
}

void DeEsserFilter::Reset()
{
    std::fill(state_.begin(), state_.end(), kit::BiquadState{});
    follower_ = {};
}

void DeEsserFilter::Process(float* const* channels, int64_t count)
{
    namespace d = fx::deesser;
    const double threshold = P(d::kThresholdDb), ratio = P(d::kRatio), split = P(d::kSplitFrequencyHz);
    const bool bandOnly = P(d::kBandOnly) >= 0.5;
    const kit::Biquad detector = kit::Biquad::HighPass(split, 0.70710678, rate_);
    // Fourth-order Butterworth below the split: lowering only the band keeps this part whole.
    const kit::Biquad low1 = kit::Biquad::LowPass(split, 0.54119610, rate_);
    const kit::Biquad low2 = kit::Biquad::LowPass(split, 1.30656296, rate_);
    // Sibilants come and go fast.
    const double attack = kit::OnePole(1.0, rate_), release = kit::OnePole(60.0, rate_);
    for (int64_t n = 0; n < count; ++n) {
        double power = 0.0;
        for (int c = 0; c < channels_; ++c) {
            kit::BiquadState* s = &state_[size_t(c) * 3];
            const double x = channels[c][n];
            const double high = s[0].Process(detector, x);
            power += high * high;
            band_[size_t(c)] = s[2].Process(low2, s[1].Process(low1, x)); // what lies below
        }
        const double level = kit::PowerToDb(follower_.Follow(power / channels_, attack, release));
        if (level <= threshold || ratio <= 1.0)
            continue;
        const double gain = kit::DbToGain((level - threshold) * (1.0 / ratio - 1.0));
        for (int c = 0; c < channels_; ++c) {
            const double x = channels[c][n];
            channels[c][n] = float(bandOnly ? gain * x + (1.0 - gain) * band_[size_t(c)] : x * gain);
        }
    }
}

// ---- vocal enhancer ----------------------------------------------------------------------------

bool VocalEnhancerFilter::Prepare()
{
    state_.assign(size_t(channels_) * 2, {});
    return true;
}

void VocalEnhancerFilter::Reset() { std::fill(state_.begin(), state_.end(), kit::BiquadState{}); }

void VocalEnhancerFilter::Process(float* const* channels, int64_t count)
{
    const double amount = P(fx::vocalenhancer::kAmount) / 100.0;
    if (amount <= 0.0)
        return;
    const kit::Biquad presence = kit::Biquad::Peak(3000.0, 1.0, 6.0 * amount, rate_);
    const kit::Biquad lowCut = kit::Biquad::Peak(120.0, 0.7, -6.0 * amount, rate_);
    for (int c = 0; c < channels_; ++c) {
        kit::BiquadState& a = state_[size_t(c) * 2];
        kit::BiquadState& b = state_[size_t(c) * 2 + 1];
        float* x = channels[c];
        for (int64_t n = 0; n < count; ++n)
            x[n] = float(b.Process(lowCut, a.Process(presence, x[n])));
    }
}

// ---- noise gate --------------------------------------------------------------------------------

void NoiseGateFilter::Reset()
{
    follower_ = {};
    gain_ = 1.0;
}

void NoiseGateFilter::Process(float* const* channels, int64_t count)
{
    namespace g = fx::noisegate;
    const double threshold = P(g::kThresholdDb), reduction = kit::DbToGain(-P(g::kReductionDb));
    const double open = kit::OnePole(P(g::kAttackMs), rate_), close = kit::OnePole(P(g::kReleaseMs), rate_);
    const double detectAttack = kit::OnePole(1.0, rate_), detectRelease = kit::OnePole(20.0, rate_);
    for (int64_t n = 0; n < count; ++n) {
        double power = 0.0;
        for (int c = 0; c < channels_; ++c)
            power += double(channels[c][n]) * channels[c][n];
        const double level = kit::PowerToDb(follower_.Follow(power / channels_, detectAttack, detectRelease));
        const double target = level >= threshold ? 1.0 : reduction;
        const double k = target > gain_ ? open : close;
        gain_ = target - k * (target - gain_);
        if (gain_ == 1.0)
            continue;
        for (int c = 0; c < channels_; ++c)
            channels[c][n] = float(channels[c][n] * gain_);
    }
}

// ---- stereo width ------------------------------------------------------------------------------

void StereoWidthFilter::Process(float* const* channels, int64_t count)
{
    const double width = P(fx::stereowidth::kWidthPercent) / 100.0;
    if (channels_ < 2 || width == 1.0)
        return;
    float* left = channels[0];
    float* right = channels[1];
    for (int64_t n = 0; n < count; ++n) {
        const double mid = (double(left[n]) + right[n]) / 2.0, side = (double(left[n]) - right[n]) / 2.0;
        left[n] = float(mid + width * side);
        right[n] = float(mid - width * side);
    }
}

// ---- reverb ------------------------------------------------------------------------------------

namespace {
// Lengths at 44.1 kHz, scaled to the rate; odd channels a little longer so channels decorrelate.
constexpr int kCombLengths[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kAllPassLengths[4] = {556, 441, 341, 225};
constexpr int kSpread = 23;
} // namespace

bool ReverbFilter::Prepare()
{
    lines_.clear();
    const double scale = double(rate_) / 44100.0;
    auto length = [&](int base, int c) { return size_t(std::max(1L, std::lround((base + (c % 2) * kSpread) * scale))); };
    const size_t preDelay = size_t(std::lround(kMaxPreDelayMs * double(rate_) / 1000.0)) + 1;
    lines_.reserve(size_t(channels_) * (kCombs + kAllPasses + 1));
    for (int c = 0; c < channels_; ++c) {
        for (int i = 0; i < kCombs; ++i)
            lines_.push_back(Line{std::vector<float>(length(kCombLengths[i], c), 0.0f)});
        for (int i = 0; i < kAllPasses; ++i)
            lines_.push_back(Line{std::vector<float>(length(kAllPassLengths[i], c), 0.0f)});
        lines_.push_back(Line{std::vector<float>(preDelay, 0.0f)});
    }
    wet_.assign(size_t(channels_), 0.0f);
    return true;
}

void ReverbFilter::Reset()
{
    for (Line& line : lines_) {
        std::fill(line.buffer.begin(), line.buffer.end(), 0.0f);
        line.at = 0;
        line.store = 0.0f;
    }
}

void ReverbFilter::Process(float* const* channels, int64_t count)
{
    namespace r = fx::reverb;
    const float feedback = float(0.7 + 0.28 * P(r::kRoomSize) / 100.0);
    const float damp = float(0.4 * P(r::kDamping) / 100.0);
    const double wet = P(r::kWetPercent) / 100.0, dry = P(r::kDryPercent) / 100.0, width = P(r::kWidthPercent) / 100.0;
    const float inputGain = 0.015f;
    const size_t perChannel = kCombs + kAllPasses + 1;
    const size_t preDelay = std::min(size_t(std::lround(P(r::kPreDelayMs) * double(rate_) / 1000.0)),
                                     lines_[perChannel - 1].buffer.size() - 1);
    // With two channels the wet pair is spread by the width; otherwise each channel keeps its own.
    const bool pair = channels_ == 2;
    const double wetSame = pair ? wet * (width / 2.0 + 0.5) : wet, wetCross = pair ? wet * (1.0 - width) / 2.0 : 0.0;
    for (int64_t n = 0; n < count; ++n) {
        for (int c = 0; c < channels_; ++c) {
            Line* lines = &lines_[size_t(c) * perChannel];
            Line& delay = lines[perChannel - 1];
            const size_t size = delay.buffer.size();
            delay.buffer[delay.at] = channels[c][n];
            const float in = delay.buffer[(delay.at + size - preDelay) % size] * inputGain;
            delay.at = (delay.at + 1) % size;
            float sum = 0.0f;
            for (int i = 0; i < kCombs; ++i) {
                Line& comb = lines[i];
                const float out = comb.buffer[comb.at];
                comb.store = float(kit::Flush(out * (1.0f - damp) + comb.store * damp));
                comb.buffer[comb.at] = float(kit::Flush(in + comb.store * feedback));
                comb.at = (comb.at + 1) % comb.buffer.size();
                sum += out;
            }
            for (int i = 0; i < kAllPasses; ++i) {
                Line& allPass = lines[kCombs + i];
                const float buffered = allPass.buffer[allPass.at];
                allPass.buffer[allPass.at] = float(kit::Flush(sum + buffered * 0.5f));
                allPass.at = (allPass.at + 1) % allPass.buffer.size();
                sum = buffered - sum;
            }
            wet_[size_t(c)] = sum;
        }
        for (int c = 0; c < channels_; ++c) {
            const double other = pair ? wet_[size_t(1 - c)] : 0.0;
            const double mixed = wetSame * wet_[size_t(c)] + wetCross * other;
            channels[c][n] = float(dry * channels[c][n] + mixed);
        }
    }
}

} // namespace zvaudiofilterhost

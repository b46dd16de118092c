#pragma once
// The built-in effects the sound panel drives: dynamics, a hard limiter, a high-pass (rumble), a
// hum notch, a de-esser, a vocal enhancer, a noise gate, stereo width and a reverb. All process in
// real time, block by block, in place; what they keep between samples carries over from block to
// block, so any split of a signal into blocks gives the same output. Memory is taken when prepared,
// never while processing; parameters are read once per block. Parameter order: BuiltInFilterIDs.h.

#include <cstdint>
#include <limits>
#include <vector>

#include "BuiltInFilters.h"
#include "FilterKit.h"

namespace zvaudiofilterhost {

/// What every panel effect shares: the prepared format and checked parameter reads.
class PanelFilter : public AudioFilter {
public:
    explicit PanelFilter(const AudioFilterDescriptor& descriptor) : AudioFilter(descriptor) {}
    bool PrepareRealTime(int sampleRate, int channelCount) override;
    bool ProcessRealTime(float* const* channels, int64_t count) override;
    void ResetRealTime() override { Reset(); }

protected:
    PanelFilter(const PanelFilter& other) : AudioFilter(other) {}
    /// Sizes the state for the prepared format (rate_, channels_ set); false refuses the format.
    virtual bool Prepare() = 0;
    /// Clears the state.
    virtual void Reset() = 0;
    virtual void Process(float* const* channels, int64_t count) = 0;
    /// Parameter `index` within its range (the default when not a number).
    double P(int index) const;

    int rate_ = 0;
    int channels_ = 0;
};

template <typename Derived>
class PanelFilterOf : public PanelFilter {
public:
    using PanelFilter::PanelFilter;
    boost::intrusive_ptr<AudioFilter> Clone() const override
    {
        return new Derived(static_cast<const Derived&>(*this));
    }
};

/// Feed-forward compressor with a downward expander: an RMS detector over all channels (one gain
/// for all), above the threshold the level rises by 1/ratio, below the expander threshold it falls
/// by the expander ratio; then the make-up gain.
class DynamicsFilter : public PanelFilterOf<DynamicsFilter> {
public:
    using PanelFilterOf::PanelFilterOf;
    DynamicsFilter(const DynamicsFilter& other) : PanelFilterOf(other) {}

private:
    static constexpr double kRmsWindowMs = 10.0;
    bool Prepare() override { return true; }
    void Reset() override
    {
        follower_ = {};
        level_ = -300.0;
    }
    void Process(float* const* channels, int64_t count) override;
    kit::PowerFollower follower_;
    double level_ = -300.0; // dB, after attack and release
};

/// Look-ahead peak limiter: the input gain, then a gain that never lets a sample (or, with true
/// peak, the curve between samples) past the ceiling, falling before a peak arrives and recovering
/// over the release time. With true peak the gain falls as a ramp (the held gain averaged), so that
/// it is all but constant across the span a point between samples is made from: a gain that
/// stepped there would put peaks of its own between the samples. Delays by the look-ahead
/// (GetInitialDelay).
class HardLimiterFilter : public PanelFilterOf<HardLimiterFilter> {
public:
    using PanelFilterOf::PanelFilterOf;
    HardLimiterFilter(const HardLimiterFilter& other) : PanelFilterOf(other) {}
    int GetInitialDelay() const override { return delay_; }
    /// The look-ahead at that rate (at least the true-peak interpolator's span when it is on).
    int GetLatency(int sampleRate) const override;

private:
    bool Prepare() override;
    void Reset() override;
    void Process(float* const* channels, int64_t count) override;
    /// Nothing the gain of the first `groups` gain groups (one when the channels are linked)
    /// holds asks for less than full gain: through a run without loud samples it only recovers.
    bool Resting(size_t groups) const;
    /// Samples the detector's skip is judged over at once.
    static constexpr int64_t kRun = 1024;
    int delay_ = 0;
    size_t window_ = 0;                // entries the gain looks ahead over: delay_ + 2 (true peak: + 1)
    size_t average_ = 1;               // true peak: the held gain is averaged over this many entries
    std::vector<double> averaged_;     // average_ per group: the held gains averaged, a ring
    std::vector<double> averageSum_;   // per group
    size_t averageAt_ = 0;
    std::vector<float> lines_;         // delay_ samples per channel
    std::vector<double> required_;     // window_ + 1 per gain group: the gain each queued entry needs
    std::vector<int64_t> minQueue_;    // window_ + 1 per group: times of a running minimum
    std::vector<size_t> queueHead_, queueSize_;
    std::vector<double> gain_;         // per group
    std::vector<double> history_;      // the last interpolator span per channel, twice over (true peak)
    std::vector<double> lastPoint_;    // per channel, the point a quarter sample before the span's middle
    static constexpr int64_t kNeverLoud = std::numeric_limits<int64_t>::min() / 2;
    // True peak: per channel, when a sample of the span last came above the level under which
    // no point between samples can need a lower gain; loudFor_ is that level (-1: to be found).
    std::vector<int64_t> lastLoud_;
    double loudFor_ = -1.0;
    bool resting_ = true;
    std::vector<double> runGains_;     // kRun per group: the gain of each sample of a run without loud samples
    int64_t at_ = 0;
    size_t lineAt_ = 0;                // the delay lines' slot of the entering sample
    size_t historyAt_ = 0;             // where the entering sample goes in each span ring
};

/// Butterworth high-pass, 12 dB per octave (one section) or 24 (two).
class HighPassFilter : public PanelFilterOf<HighPassFilter> {
public:
    using PanelFilterOf::PanelFilterOf;
    HighPassFilter(const HighPassFilter& other) : PanelFilterOf(other) {}

private:
    bool Prepare() override;
    void Reset() override;
    void Process(float* const* channels, int64_t count) override;
    std::vector<kit::BiquadState> state_; // two per channel
};

/// Notches at the mains frequency and its harmonics (up to eight), each of quality `q`.
class HumNotchFilter : public PanelFilterOf<HumNotchFilter> {
public:
    using PanelFilterOf::PanelFilterOf;
    HumNotchFilter(const HumNotchFilter& other) : PanelFilterOf(other) {}

private:
    static constexpr int kMaxHarmonics = 8;
    bool Prepare() override;
    void Reset() override;
    void Process(float* const* channels, int64_t count) override;
    std::vector<kit::BiquadState> state_; // kMaxHarmonics per channel
};

/// A compressor keyed on the band above the split frequency, lowering the whole signal or only
/// that band.
class DeEsserFilter : public PanelFilterOf<DeEsserFilter> {
public:
    using PanelFilterOf::PanelFilterOf;
    DeEsserFilter(const DeEsserFilter& other) : PanelFilterOf(other) {}

private:
    bool Prepare() override;
    void Reset() override;
    void Process(float* const* channels, int64_t count) override;
    std::vector<kit::BiquadState> state_; // three per channel
    std::vector<double> band_;            // the current sample's part below the split, per channel
    kit::PowerFollower follower_;
};

/// A presence peak near 3 kHz and a gentle cut below 150 Hz, both growing with one amount.
class VocalEnhancerFilter : public PanelFilterOf<VocalEnhancerFilter> {
public:
    using PanelFilterOf::PanelFilterOf;
    VocalEnhancerFilter(const VocalEnhancerFilter& other) : PanelFilterOf(other) {}

private:
    bool Prepare() override;
    void Reset() override;
    void Process(float* const* channels, int64_t count) override;
    std::vector<kit::BiquadState> state_; // two per channel
};

/// Downward expander: below the threshold the signal is lowered by the reduction, the gain moving
/// with the attack (opening) and release (closing) times.
class NoiseGateFilter : public PanelFilterOf<NoiseGateFilter> {
public:
    using PanelFilterOf::PanelFilterOf;
    NoiseGateFilter(const NoiseGateFilter& other) : PanelFilterOf(other) {}

private:
    bool Prepare() override { return true; }
    void Reset() override;
    void Process(float* const* channels, int64_t count) override;
    kit::PowerFollower follower_;
    double gain_ = 1.0;
};

/// Mid/side width of the front pair: 0 % mono, 100 % as it is, 200 % twice the side signal. One
/// channel passes unchanged.
class StereoWidthFilter : public PanelFilterOf<StereoWidthFilter> {
public:
    using PanelFilterOf::PanelFilterOf;
    StereoWidthFilter(const StereoWidthFilter& other) : PanelFilterOf(other) {}

private:
    bool Prepare() override { return true; }
    void Reset() override {}
    void Process(float* const* channels, int64_t count) override;
};

/// Comb and all-pass network per channel after a pre-delay, mixed wet and dry; the wet pair is
/// spread by the width. Output as long as the input.
class ReverbFilter : public PanelFilterOf<ReverbFilter> {
public:
    using PanelFilterOf::PanelFilterOf;
    ReverbFilter(const ReverbFilter& other) : PanelFilterOf(other) {}

private:
    static constexpr int kCombs = 8;
    static constexpr int kAllPasses = 4;
    static constexpr double kMaxPreDelayMs = 200.0;
    struct Line {
        std::vector<float> buffer;
        size_t at = 0;
        float store = 0.0f; // the comb's damping state
    };
    bool Prepare() override;
    void Reset() override;
    void Process(float* const* channels, int64_t count) override;
    std::vector<Line> lines_; // per channel: combs, then all-passes, then the pre-delay
    std::vector<float> wet_;  // the current sample's wet signal, per channel
};

} // namespace zvaudiofilterhost

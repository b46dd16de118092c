#pragma once
// The resample test's run and latency, apart from the script class so that a test can hand the
// run filters of its own.

#include <functional>
#include <memory>

namespace hsc::dom::dsptests {

/// What the resample test object keeps between calls.
struct ResampleSettings {
    int targetRate = 44100;
    int filterOrder = 192;
    double noiseFloor = 120.0;
    double nyquistShift = 0.5;
    int filterSize = 2048;
    bool filterEnabled = false;
};

/// The highest rate a sequence is given; a higher target is resampled to this.
constexpr int kMaxTargetRate = 10'000'000;
/// The most channels a run serves.
constexpr int kMaxResampleChannels = 8;
/// Frames read and resampled at a time.
constexpr int kResampleBlock = 4096;

/// One channel's low-pass before or after the resampler, filtering in place.
class ChannelFilter {
public:
    virtual ~ChannelFilter() = default;
    virtual int Process(float* samples, int count) = 0;
    /// Its delay in frames.
    virtual int GetLatency() const = 0;
};

/// Makes one channel's filter, initialised: FFT size, cutoff (fraction of the rate), noise floor.
/// Null when the settings are refused.
using FilterMaker = std::function<std::unique_ptr<ChannelFilter>(int size, double cutoff, double noiseFloor)>;

/// The FFT low-pass (dsp::FFTFilt).
std::unique_ptr<ChannelFilter> MakeFFTLowPass(int size, double cutoff, double noiseFloor);

/// Resamples the active waveform document's selection (the whole file without one, which then
/// takes the target rate) to the target rate, with the filters when enabled: before the
/// resampler when the rate goes down, after it when it goes up, built but not applied for equal
/// rates. Main thread. False, the document unchanged, without an active waveform document of at
/// most kMaxResampleChannels channels and audio in the range, for a target below 1, rates the
/// resampler does not serve, an order or FFT size it refuses, a failed read or write, output no
/// longer than the latency, or a splice the back end refuses.
bool RunResample(const ResampleSettings& settings, const FilterMaker& makeFilter);

/// The chain's latency for the active waveform document (the resampler's, plus the filter's
/// when enabled, as each reports it); 0 where a run would refuse before resampling.
int ResampleLatency(const ResampleSettings& settings);

} // namespace hsc::dom::dsptests

#pragma once
// A streaming resampler of one channel with a fixed latency, over the Resampler: after T input
// frames it has produced exactly GetResampledLength(T) output frames, the first GetLatency of them
// silence, and output frame L + k is the aligned output k (input time k / ratio). A caller that
// wants all of N input frames feeds N + L x (input rate / output rate) frames and drops the
// first L produced.
//
// The settings map onto the Resampler's: the noise floor (dB below full scale of what the filter
// lets alias or image) picks the quality, a filter order below 128 lowers it, a Nyquist shift up to
// 0.5 keeps every alias out (the pre/post filter on), above it moves the transition band onto the
// lower Nyquist frequency.

#include <cstdint>
#include <memory>

namespace dsp {

class Resample {
public:
    static constexpr int kMinFilterOrder = 16;
    static constexpr int kMaxFilterOrder = 1 << 20;

    Resample();
    ~Resample();
    Resample(const Resample&) = delete;
    Resample& operator=(const Resample&) = delete;

    /// Settings; they take effect at the next Initialize.
    void SetSampleRates(int inputRate, int outputRate);
    void SetFilterOrder(int order);
    void SetNoiseFloor(double dB);
    void SetNyquistShift(double shift);

    /// The most frames one Process of `frames` input frames produces; 0 for settings Initialize
    /// refuses.
    int GetOutputBufferSize(int frames) const;
    /// False, with nothing made, for rates the Resampler does not serve (IsResamplingServed), an
    /// order outside kMinFilterOrder to kMaxFilterOrder, or a noise floor or shift that is no
    /// finite number.
    bool Initialize();
    /// Ends the stream; with resetSettings the settings go back to those of a new object.
    void Deinitialize(bool resetSettings);
    bool IsInitialized() const;

    /// Takes `frames` input frames and writes the output due for them into `out` (at most
    /// GetOutputBufferSize(frames)); returns the count written, 0 when not initialized.
    int Process(const float* in, float* out, int frames);
    /// How far the output lags the input, in output frames (0 for equal rates, and for settings
    /// Initialize refuses). The same before and after Initialize.
    int GetLatency() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace dsp

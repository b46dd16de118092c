#pragma once
// A linear-phase FFT low-pass of one channel, streamed: any number of samples in, as many out,
// delayed by exactly GetLatency (half the FFT size). The filter is a Kaiser-windowed sinc of
// half the FFT size plus one taps whose window follows the noise floor (the stopband lies that far
// below the passband); it runs by overlap-add in blocks of a quarter of the FFT size. A cutoff
// of 0.5 (the Nyquist frequency) lets everything through: the output is the input, delayed.

#include <memory>

namespace dsp {

class FFTFilt {
public:
    static constexpr int kMinOrder = 16;
    static constexpr int kMaxOrder = 1 << 20;

    FFTFilt();
    ~FFTFilt();
    FFTFilt(const FFTFilt&) = delete;
    FFTFilt& operator=(const FFTFilt&) = delete;

    /// Settings; they take effect at the next Initialize.
    /// The FFT size: a power of two from kMinOrder to kMaxOrder.
    void SetFilterOrder(int order);
    /// The edge of the passband as a fraction of the sample rate, above 0 and at most 0.5.
    void SetLowPassCutoff(double fraction);
    /// Attenuation of the stopband in dB (0 to 300; the default 120).
    void SetNoiseFloor(double dB);

    /// Designs the filter. False, with nothing made, for settings outside the ranges above.
    bool Initialize();
    void Deinitialize();
    bool IsInitialized() const;

    /// Filters n samples from in to out (they may be the same); returns n, or 0 when not
    /// initialized.
    int Process(const float* in, float* out, int n);
    /// Half the order; 0 for an order Initialize refuses.
    int GetLatency() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace dsp

#pragma once
// A dither processor of several channels: set up with the setters, Initialize, then Process
// blocks of every channel; each channel is one DepthReducer with a seed of its own, so the noise of
// the channels is independent. The setters only record; Initialize checks the settings together
// and refuses what the reducer cannot do, so nothing ever throws out of Process.

#include <cstdint>
#include <memory>
#include <vector>

#include "zvaudiodsp/DepthReducer.h"
#include "zvaudiodsp/DitherTypes.h"

namespace dsp {

class Dither {
public:
    Dither();
    ~Dither();
    Dither(const Dither&) = delete;
    Dither& operator=(const Dither&) = delete;

    /// Settings; they take effect at the next Initialize. Returns the count recorded.
    int SetNumChannels(int channels);
    /// Bits of the target: 2 to 24, or 0 and 32 for float targets (the samples pass unchanged).
    void SetDitherToBits(int bits);
    /// Each argument that is -1 keeps its current value.
    void SetDitheringType(DitherPDF pdf, DitherShaping shaping, DitherAdaptive adaptive);
    /// Strength of the noise shaping, 0 to 10: each unit raises the noise above the crossover by
    /// 4 dB for heavy shaping (6, the usual strength, by 24 dB), by a third and two thirds of that
    /// for light and medium.
    void SetStrength(double strength);
    /// Needed for noise shaping: its crossover lies at 16 kHz, or lower at low rates.
    void SetSampleRate(float sampleRate);
    /// The noise in steps of the target: 1 gives each PDF its usual size (rectangular one step
    /// wide, triangular two, Gaussian half a step rms); 0 none.
    void SetDitherAmount(double amount);
    double GetDitherAmount() const;
    /// Nonzero: the output levels lie symmetric about 0, so the lowest level of the target (-1.0)
    /// is not used and samples clip at one step inside full scale either way; zero: the target's
    /// whole range.
    void SetSymmetric(int symmetric);

    static int GetMaxChannels() { return kMaxChannels; }
    static constexpr int kMaxChannels = 32;

    /// Makes the channels' reducers from the settings. False, with nothing made, for a channel
    /// count outside 1 to GetMaxChannels, a depth, PDF, shaping or adaptive value it does not
    /// know, shaping without a sample rate of 1 Hz to 10 MHz, a strength outside 0 to 10 with
    /// shaping, or an amount outside 0 to kMaxDitherScale.
    bool Initialize();
    void Deinitialize();
    bool IsInitialized() const;

    /// Dithers `frames` samples of every channel from in[c] into out[c] (they may be the same).
    /// Returns the frames done: 0 when not initialized or for a negative count.
    int Process(const float* const* in, float* const* out, int frames);

private:
    int channels_ = 1;
    int bits_ = 16;
    int pdf_ = kDitherPDF_Triangular;
    int shaping_ = kDitherShaping_None;
    int adaptive_ = kDitherAdaptive_Off;
    double strength_ = 6.0;
    float sampleRate_ = 0.0f;
    double amount_ = 1.0;
    int symmetric_ = 0;
    std::vector<DepthReducer> reducers_;
};

} // namespace dsp

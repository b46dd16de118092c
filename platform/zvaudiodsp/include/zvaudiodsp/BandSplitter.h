#pragma once
// Splitting audio into frequency bands that add up to the input.

#include <cstdint>
#include <vector>

namespace dsp {

constexpr int kMinBandCount = 2;
constexpr int kMaxBandCount = 8;

enum class BandSplitError : int {
    None = 0,
    BandCount,      ///< not 2 to 8 bands
    CrossoverCount, ///< not one crossover fewer than bands
    CrossoverRange, ///< a crossover at or below 0 Hz, at or above half the rate, or not a number
    CrossoverOrder, ///< crossovers not strictly rising
};

/// Checks a split before any audio is touched.
BandSplitError CheckBandSplit(int bandCount, const std::vector<double>& crossoversHz, int sampleRate);
/// An English description of `error`, for logs.
const char* BandSplitErrorText(BandSplitError error);

/// One crossover of one channel: a 2nd-order Butterworth low pass run forward over the whole
/// range, then backward over the forward result. The two runs together have no phase shift and
/// the squared Butterworth magnitude, half the amplitude (-6.02 dB) at the crossover.
class ZeroPhaseLowPass {
public:
    ZeroPhaseLowPass(double crossoverHz, int sampleRate);

    /// The forward run: chunks in order of time.
    void Forward(const float* input, int64_t count, float* output);
    /// The backward run over the forward output: chunks from the end of the range to its start;
    /// each chunk is given and returned in its natural order. The first call starts the run.
    void Backward(const float* forwardOutput, int64_t count, float* output);

private:
    double b0_, b1_, b2_, a1_, a2_;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
    bool backward_ = false;
};

/// The bands of one chunk from its low passes (ascending crossovers): band 0 the lowest low pass,
/// band b the difference of low passes b and b - 1, the last band the input less the highest.
void BandsFromLowPasses(const float* input, const float* const* lowPasses, int crossoverCount, int64_t count,
                        float* const* bands);

/// The whole split of one channel held in memory: `bands` gets crossovers + 1 signals of `count`
/// samples. Fails (bands emptied) as CheckBandSplit does.
BandSplitError SplitIntoBands(const float* input, int64_t count, int sampleRate,
                              const std::vector<double>& crossoversHz, std::vector<std::vector<float>>& bands);

} // namespace dsp

/*
 * Splits a signal into frequency bands that add up to the input again, apart from float rounding.
 * Each crossover gets its own low-pass, run forward and then backward in time so that the phase
 * shifts cancel, and each band is the difference between neighbouring low-pass results. The filter
 * keeps its state between calls, so a long signal can go through in blocks: all Forward blocks in
 * order, then the Backward blocks from last to first. SplitIntoBands does the whole job for a
 * signal held in memory.
 */
#include "zvaudiodsp/BandSplitter.h"

#include <cmath>
#include <numbers>

namespace dsp {

BandSplitError CheckBandSplit(int bandCount, const std::vector<double>& crossoversHz, int sampleRate)
{
    if (bandCount < kMinBandCount || bandCount > kMaxBandCount)
        return BandSplitError::BandCount;
    if (crossoversHz.size() != size_t(bandCount - 1))
        return BandSplitError::CrossoverCount;
    for (size_t i = 0; i < crossoversHz.size(); ++i) {
        const double f = crossoversHz[i];
        // A sample rate of 0 or less is reported as a range error too, but only when there is a
        // crossover to test.
        if (!std::isfinite(f) || f <= 0.0 || sampleRate <= 0 || f >= 0.5 * double(sampleRate))
            return BandSplitError::CrossoverRange;
        if (i > 0 && !(f > crossoversHz[i - 1]))
            return BandSplitError::CrossoverOrder;
    }
    return BandSplitError::None;
}

const char* BandSplitErrorText(BandSplitError error)
{
    switch (error) {
    case BandSplitError::None: return "no error";
    case BandSplitError::BandCount: return "the band count must be 2 to 8";
    case BandSplitError::CrossoverCount: return "there must be one crossover fewer than bands";
    case BandSplitError::CrossoverRange: return "a crossover must lie above 0 Hz and below half the sample rate";
    case BandSplitError::CrossoverOrder: return "the crossovers must rise from band to band";
    }
    return "unknown error";
}

// Second-order Butterworth by the bilinear transform, with tan placing the crossover exactly. One
// pass is 3 dB down there, both passes together 6 dB. At a quarter of the sample rate k is 1, so
// b0_ is 0.293, a1_ is 0 and a2_ is 0.172.
ZeroPhaseLowPass::ZeroPhaseLowPass(double crossoverHz, int sampleRate)
{
    const double k = std::tan(std::numbers::pi * crossoverHz / double(sampleRate));
    const double norm = 1.0 / (1.0 + std::numbers::sqrt2 * k + k * k);
    b0_ = k * k * norm;
    b1_ = 2.0 * b0_;
    b2_ = b0_;
    a1_ = 2.0 * (k * k - 1.0) * norm;
    a2_ = (1.0 - std::numbers::sqrt2 * k + k * k) * norm;
}

void ZeroPhaseLowPass::Forward(const float* input, int64_t count, float* output)
{
    double x1 = x1_, x2 = x2_, y1 = y1_, y2 = y2_;
    for (int64_t i = 0; i < count; ++i) {
        const double x = input[i];
        const double y = b0_ * x + b1_ * x1 + b2_ * x2 - a1_ * y1 - a2_ * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        output[i] = float(y);
    }
    x1_ = x1, x2_ = x2, y1_ = y1, y2_ = y2;
}

void ZeroPhaseLowPass::Backward(const float* forwardOutput, int64_t count, float* output)
{
    // The first backward block starts from rest, not from the state Forward left. Later blocks
    // carry on from it, and the flag is not cleared here, so one object serves one signal.
    if (!backward_) {
        backward_ = true;
        x1_ = x2_ = y1_ = y2_ = 0.0;
    }
    double x1 = x1_, x2 = x2_, y1 = y1_, y2 = y2_;
    for (int64_t i = count - 1; i >= 0; --i) {
        const double x = forwardOutput[i];
        const double y = b0_ * x + b1_ * x1 + b2_ * x2 - a1_ * y1 - a2_ * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        output[i] = float(y);
    }
    x1_ = x1, x2_ = x2, y1_ = y1, y2_ = y2;
}

// Needs at least one crossover. With two, the bands are L0, L1 - L0 and input - L1, whose sum is
// the input.
void BandsFromLowPasses(const float* input, const float* const* lowPasses, int crossoverCount, int64_t count,
                        float* const* bands)
{
    for (int64_t i = 0; i < count; ++i)
        bands[0][i] = lowPasses[0][i];
    for (int b = 1; b < crossoverCount; ++b)
        for (int64_t i = 0; i < count; ++i)
            bands[b][i] = lowPasses[b][i] - lowPasses[b - 1][i];
    for (int64_t i = 0; i < count; ++i)
        bands[crossoverCount][i] = input[i] - lowPasses[crossoverCount - 1][i];
}

BandSplitError SplitIntoBands(const float* input, int64_t count, int sampleRate,
                              const std::vector<double>& crossoversHz, std::vector<std::vector<float>>& bands)
{
    bands.clear();
    // The count is derived from the list, so an empty list gives 1 band and fails as BandCount. On
    // failure bands stays empty.
    const BandSplitError error = CheckBandSplit(int(crossoversHz.size()) + 1, crossoversHz, sampleRate);
    if (error != BandSplitError::None)
        return error;
    const int crossovers = int(crossoversHz.size());
    std::vector<std::vector<float>> low(static_cast<size_t>(crossovers), std::vector<float>(size_t(count)));
    std::vector<float> forward(static_cast<size_t>(count));
    for (int c = 0; c < crossovers; ++c) {
        ZeroPhaseLowPass filter(crossoversHz[size_t(c)], sampleRate);
        filter.Forward(input, count, forward.data());
        filter.Backward(forward.data(), count, low[size_t(c)].data());
    }
    // All buffers have their final size before the pointers below are taken, as resizing would
    // leave those dangling.
    bands.assign(size_t(crossovers) + 1, std::vector<float>(size_t(count)));
    std::vector<const float*> lows;
    std::vector<float*> out;
    for (auto& l : low)
        lows.push_back(l.data());
    for (auto& b : bands)
        out.push_back(b.data());
    BandsFromLowPasses(input, lows.data(), crossovers, count, out.data());
    return BandSplitError::None;
}

} // namespace dsp

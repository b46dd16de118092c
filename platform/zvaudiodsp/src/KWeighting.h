#pragma once
// The K-weighting of loudness measurement (a high shelf and a high pass), designed for any rate.

#include <cstdint>

namespace dsp::loudness {

struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

struct KWeightingCoefficients {
    Biquad shelf;
    Biquad highPass;
};

KWeightingCoefficients DesignKWeighting(int sampleRate);

/// Samples in one step of the gating blocks (100 ms, rounded).
int64_t StepLength(int sampleRate);

/// The two filters' state, in direct form I so that it can be primed and copied.
struct KWeightingFilter {
    KWeightingCoefficients c;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0; // shelf
    double z1 = 0, z2 = 0;                 // high pass output history (its input is y)

    /// Filters `count` samples and writes the squared outputs to `squares`.
    void Run(const float* samples, int count, double* squares);
};

/// Loudness of a mean square (LUFS), kSilenceDb for none.
double LoudnessOf(double meanSquare);

} // namespace dsp::loudness

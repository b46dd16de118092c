#pragma once
// Bins of |x| in fixed dB steps with the clip level on a bin edge, found from the float's bits.

#include <cstdint>

namespace dsp::histogram {

constexpr int kStepsBelowClip = 4000; // 200 dB
constexpr int kStepsAboveClip = 1200; // 60 dB
constexpr int kEdges = kStepsBelowClip + kStepsAboveClip + 1;
/// Bin i holds the magnitudes with exactly i edges at or below them: bin 0 is below the lowest
/// edge (silence too), bin kEdges at or above the highest.
constexpr int kBins = kEdges + 1;
/// The bin whose lower edge is the clip level.
constexpr int kClipBin = kStepsBelowClip + 1;

/// Adds the magnitudes of `count` samples to `bins` (kBins counts).
void Add(const float* samples, int count, uint64_t* bins);

/// The magnitude at edge `edge` (0 .. kEdges - 1).
float EdgeValue(int edge);

} // namespace dsp::histogram

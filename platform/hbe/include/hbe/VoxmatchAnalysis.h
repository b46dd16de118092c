#pragma once
// The steps of the speech alignment analysis, usable on their own (the analysis operation runs
// them in order):
// 1. features: the mono mix cut into 25 ms Hann frames every 10 ms, each the log energies of 40
//    bands on a mel-like scale (50 Hz to 8 kHz, or the Nyquist frequency below that), each band
//    made zero-mean over the recording;
// 2. alignment: the cheapest monotone path from the first frames of both series to their last ones
//    (dynamic time warping, symmetric steps, a small cost for holding one series) inside a band around the diagonal, in time and
//    memory proportional to the length times the band: two rows of costs and the path's steps at
//    two bits each;
// 3. time map: the path thinned to one point every 100 ms of the reference, made monotone and
//    smoothed.
// Everything is deterministic: the same input gives the same result on every run.

#include <cstdint>
#include <functional>
#include <vector>

namespace hbe {

class BasicIAudioInterface;

namespace voxmatch {

constexpr int kBandCount = 40;
/// The band width, in percent of the longer series, when none is asked for.
constexpr int kDefaultBandPercent = 10;

/// Frame length and hop in samples at a rate.
int64_t FrameLength(int sampleRate);
int64_t HopLength(int sampleRate);

/// One row of kBandCount values per frame; frame k starts at k * HopLength.
struct FeatureSeries {
    int64_t frames = 0;
    std::vector<float> values;
    const float* Frame(int64_t k) const { return values.data() + k * kBandCount; }
};

/// Answers true to stop early.
using CancelCheck = std::function<bool()>;
/// Fraction done, 0 to 1.
using ProgressReport = std::function<void(double)>;

/// The features of `length` frames of the input from its start, read block by block. Empty
/// (0 frames) when cancelled or unreadable; at least one frame for a length above 0.
FeatureSeries ComputeFeatures(const BasicIAudioInterface& input, int64_t length, int sampleRate,
                              const CancelCheck& cancelled = {}, const ProgressReport& progress = {});
/// The same over one channel in memory.
FeatureSeries ComputeFeatures(const float* mono, int64_t length, int sampleRate);

/// The distance of two frames (Euclidean).
float FrameDistance(const float* a, const float* b);

/// Cells on each side of the diagonal the banded path may use for series of n and m frames and a
/// band width of `bandPercent` (kDefaultBandPercent for 0 or less) of the longer one; never so
/// narrow that the band breaks.
int64_t BandHalfWidth(int64_t n, int64_t m, int bandPercent);

/// One step of a path: frame `reference` of the first series matched with frame `target` of the
/// second.
struct PathPoint {
    int64_t reference;
    int64_t target;
};

/// The banded path from (0, 0) to (n - 1, m - 1), in increasing order, each step one frame
/// further in either series or both. Empty for an empty series or when cancelled. `peakBytes`, when given, gets the memory the search held.
std::vector<PathPoint> AlignBanded(const FeatureSeries& reference, const FeatureSeries& target, int bandPercent,
                                   const CancelCheck& cancelled = {}, int64_t* peakBytes = nullptr);

/// One point of a time map, in samples: the reference's time and the target's time that matches it.
struct TimeMapPoint {
    int64_t reference;
    int64_t target;
};

/// The path as a monotone, smoothed map every 100 ms of the reference, in samples; it starts at
/// (0, 0) and ends at (referenceLength, targetLength), and both columns strictly increase.
std::vector<TimeMapPoint> MakeTimeMap(const std::vector<PathPoint>& path, int sampleRate, int64_t referenceLength,
                                      int64_t targetLength);

} // namespace voxmatch
} // namespace hbe

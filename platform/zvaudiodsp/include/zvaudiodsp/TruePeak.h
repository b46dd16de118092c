#pragma once
// True peak as BS.1770 meters read it: the samples interpolated four times over by a polyphase
// windowed sinc, the highest magnitude of the points and the samples themselves. The filter is as
// short as the usual meters' (16 taps a phase), so it reads audio near half the rate as they do,
// and flat to within 0.03 dB up to 0.375 of the rate. Between its points the signal may still
// peak higher, by up to 0.69 dB for content at half the rate: the meters accept that.
//
// A true-peak limiter needs more: what it lets through must read at or under its ceiling by any
// meter, those whose resamplers reach past half the rate included. Its detector (`detector`)
// interpolates with longer taps reaching a little past half the rate, and refines the peak
// between two points, so that it reads at or above what this meter reads.

#include <cmath>
#include <cstdint>
#include <vector>

namespace dsp::truepeak {

constexpr int kFactor = 4;
constexpr int kTapsPerPhase = 16; // 64 taps in all
constexpr int kHalf = kTapsPerPhase / 2;
constexpr int kHistory = kTapsPerPhase - 1;

/// The meter's interpolated phases 1..3 (phase 0 is the sample itself).
const float* PhaseTaps(int phase);

/// Streams one channel. Point n stands for the interpolated values between sample n and n + 1;
/// it needs the samples n - kHalf + 1 .. n + kHalf, so points trail the input by kHalf samples.
struct Interpolator {
    std::vector<float> tail;   // the last kHistory samples fed, oldest first
    int64_t end = 0;           // absolute position after the last sample fed
    int64_t next = 0;          // first point not yet measured
    int64_t measureFrom = 0;   // points before this are never measured
    float peak = 0.0f;         // highest interpolated magnitude measured
    int64_t peakPoint = -1;    // its point and phase
    int peakPhase = 0;
    /// Scratch room for the history and the samples being fed, side by side: not state, so a copy
    /// (a finish, a merge of statistics) starts without it instead of copying the last block.
    struct Scratch {
        std::vector<float> samples;
        Scratch() = default;
        Scratch(const Scratch&) {}
        Scratch& operator=(const Scratch&) { return *this; }
    } work;

    void Reset(int64_t position);
    /// Feeds samples; `measure` false only settles the history (priming before a piece).
    void Feed(const float* samples, int count, bool measure);
    /// The peak once the points still pending are measured with `future` (then silence) after
    /// the input; the state is left as it was.
    void Finish(const float* future, int count, float& peakOut, int64_t& positionOut) const;
};

namespace detector {

constexpr int kFactor = truepeak::kFactor;
constexpr int kTapsPerPhase = 96; // 384 taps in all
constexpr int kHalf = kTapsPerPhase / 2;

/// The magnitude of the peak near `b`, the middle of three values a quarter sample apart: where
/// `b` is the largest of them in magnitude and they share its sign, the vertex of the parabola
/// through them; |b| otherwise. Never below |b|.
inline float RefinedPeak(float a, float b, float c)
{
    if (b < 0.0f) {
        a = -a;
        b = -b;
        c = -c;
    }
    const float curve = a - 2.0f * b + c;
    if (b <= 0.0f || a < 0.0f || c < 0.0f || a > b || c > b || !(curve < 0.0f))
        return std::fabs(b);
    const float vertex = b - (a - c) * (a - c) / (8.0f * curve);
    return std::fmax(vertex, b);
}

/// The detector's interpolated phases 1..3: tap k of a phase weighs sample n + k - kHalf + 1 for
/// the point at n + phase / kFactor.
const float* PhaseTaps(int phase);

} // namespace detector

} // namespace dsp::truepeak

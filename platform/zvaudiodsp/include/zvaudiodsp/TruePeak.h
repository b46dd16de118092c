#pragma once
// True peak by four-times oversampling: a polyphase windowed-sinc interpolator flat to within
// 0.01 dB up to 0.45 of the rate and reaching close to half of it, with the peak between two interpolated points refined by the
// parabola through its neighbours, so that the estimate lies within 0.1 dB of the peak of the
// band-limited signal. The statistics scan measures with it, and a true-peak limiter detects with
// the same taps and the same refinement, so what the one lets through the other reads the same.

#include <cmath>
#include <cstdint>
#include <vector>

namespace dsp::truepeak {

constexpr int kFactor = 4;
constexpr int kTapsPerPhase = 96; // 384 taps in all
constexpr int kHalf = kTapsPerPhase / 2;
constexpr int kHistory = kTapsPerPhase - 1;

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

/// The interpolated phases 1..3 (phase 0 is the sample itself).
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

    void Reset(int64_t position);
    /// Feeds samples; `measure` false only settles the history (priming before a piece).
    void Feed(const float* samples, int count, bool measure);
    /// The peak once the points still pending are measured with `future` (then silence) after
    /// the input; the state is left as it was.
    void Finish(const float* future, int count, float& peakOut, int64_t& positionOut) const;
};

} // namespace dsp::truepeak

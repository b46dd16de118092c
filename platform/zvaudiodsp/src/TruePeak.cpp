#include "zvaudiodsp/TruePeak.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace dsp::truepeak {

namespace {

double BesselI0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

// Kaiser-windowed sinc, each phase normalised to unit gain at DC. Tap k of a phase weighs sample
// n + k - taps / 2 + 1 for the point at n + phase / kFactor; `cutoff` is a fraction of half the
// rate. With the cut-off at half the rate phase 0 is the sample itself.
template <int kTaps>
std::array<std::array<float, kTaps>, kFactor> Design(double cutoff, double beta)
{
    std::array<std::array<float, kTaps>, kFactor> phase{};
    const double span = double(kTaps / 2);
    for (int p = 0; p < kFactor; ++p) {
        double h[kTaps];
        double sum = 0.0;
        for (int k = 0; k < kTaps; ++k) {
            const double t = double(k - kTaps / 2 + 1) - double(p) / kFactor;
            const double x = std::numbers::pi * cutoff * t;
            const double sinc = t == 0.0 ? 1.0 : std::sin(x) / x;
            const double r = t / span;
            const double w = std::abs(r) >= 1.0 ? 0.0 : BesselI0(beta * std::sqrt(1.0 - r * r)) / BesselI0(beta);
            h[k] = sinc * w;
            sum += h[k];
        }
        for (int k = 0; k < kTaps; ++k)
            phase[size_t(p)][size_t(k)] = float(h[k] / sum);
    }
    return phase;
}

struct MeterTaps {
    // Flat to within 0.03 dB up to 0.375 of the rate, half a dB down at 0.42: above that the
    // usual meters' shorter filters read lower, and so does this one, by about as much.
    std::array<std::array<float, kTapsPerPhase>, kFactor> phase = Design<kTapsPerPhase>(1.0, 5.5);
    // No point exceeds the stretch's largest sample by more than the largest absolute sum of a
    // phase's taps (with a margin for rounding).
    float bound = 2.0f;

    MeterTaps()
    {
        double most = 1.0;
        for (int p = 1; p < kFactor; ++p) {
            double sum = 0.0;
            for (const float h : phase[size_t(p)])
                sum += std::abs(double(h));
            most = std::max(most, sum);
        }
        bound = float(most * 1.001);
    }
};

const MeterTaps& TheMeterTaps()
{
    static const MeterTaps taps;
    return taps;
}

constexpr int kChunk = 2048;
constexpr int kLanes = 8;

using Lanes = float __attribute__((vector_size(kLanes * sizeof(float))));
using Bits = int32_t __attribute__((vector_size(kLanes * sizeof(float))));

// Point j of the stretch, phase p: a multiply and an add per tap in tap order, the same sums the
// lanes below make.
inline float PointAt(const float* z, const float* h)
{
    float y = 0.0f;
    for (int k = 0; k < kTapsPerPhase; ++k)
        y += h[k] * z[k];
    return y;
}

inline void Consider(float v, int64_t point, int phase, float& peak, int64_t& peakPoint, int& peakPhase)
{
    if (v > peak) {
        peak = v;
        peakPoint = point;
        peakPhase = phase;
    }
}

// Measures the points whose windows start at z[0 .. count): point j uses z[j .. j + kTapsPerPhase),
// and lies between the samples z[j + kHalf - 1] and z[j + kHalf]. Eight points at a time, the
// three phases of each summed side by side over the taps; only a group that holds a point above
// the peak so far is looked at point by point.
__attribute__((always_inline)) inline void MeasureBody(const float* z, int count, int64_t firstPoint, float& peak,
                                                       int64_t& peakPoint, int& peakPhase)
{
    const MeterTaps& taps = TheMeterTaps();
    const float* h1 = taps.phase[1].data();
    const float* h2 = taps.phase[2].data();
    const float* h3 = taps.phase[3].data();
    for (int start = 0; start < count; start += kChunk) {
        const int n = std::min(kChunk, count - start);
        const float* zz = z + start;
        // A stretch under the peak so far by the bound needs no sums.
        float loudest = 0.0f;
        for (int j = 0; j < n + kHistory; ++j)
            loudest = std::max(loudest, std::abs(zz[j]));
        if (loudest * taps.bound <= peak)
            continue;
        int j = 0;
        for (; j + kLanes <= n; j += kLanes) {
            Lanes y1 = {}, y2 = {}, y3 = {};
            for (int k = 0; k < kTapsPerPhase; ++k) {
                Lanes x;
                std::memcpy(&x, zz + j + k, sizeof x);
                y1 += h1[k] * x;
                y2 += h2[k] * x;
                y3 += h3[k] * x;
            }
            // Magnitudes by the sign bit cleared; a NaN is never above the peak.
            const Lanes a1 = Lanes(Bits(y1) & 0x7fffffff), a2 = Lanes(Bits(y2) & 0x7fffffff),
                        a3 = Lanes(Bits(y3) & 0x7fffffff);
            const Bits above = (a1 > peak) | (a2 > peak) | (a3 > peak);
            bool any = false;
            for (int l = 0; l < kLanes; ++l)
                any = any || above[l] != 0;
            if (!any)
                continue;
            for (int l = 0; l < kLanes; ++l) {
                const int64_t point = firstPoint + start + j + l;
                Consider(std::abs(y1[l]), point, 1, peak, peakPoint, peakPhase);
                Consider(std::abs(y2[l]), point, 2, peak, peakPoint, peakPhase);
                Consider(std::abs(y3[l]), point, 3, peak, peakPoint, peakPhase);
            }
        }
        for (; j < n; ++j)
            for (int p = 1; p < kFactor; ++p)
                Consider(std::abs(PointAt(zz + j, taps.phase[size_t(p)].data())), firstPoint + start + j, p, peak,
                         peakPoint, peakPhase);
    }
}

// Wider vectors where the processor has them: a multiply and an add per tap either way (no fused
// multiply-add), so the readings are the same on every processor. Chosen by a test at the first
// call rather than by the loader, whose early resolution a sanitizer's run-time cannot take.
bool HasWideVectors()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

void MeasurePointsNarrow(const float* z, int count, int64_t firstPoint, float& peak, int64_t& peakPoint,
                         int& peakPhase)
{
    MeasureBody(z, count, firstPoint, peak, peakPoint, peakPhase);
}

__attribute__((target("avx2"))) void MeasurePointsWide(const float* z, int count, int64_t firstPoint, float& peak,
                                                       int64_t& peakPoint, int& peakPhase)
{
    MeasureBody(z, count, firstPoint, peak, peakPoint, peakPhase);
}

void MeasurePoints(const float* z, int count, int64_t firstPoint, float& peak, int64_t& peakPoint, int& peakPhase)
{
    if (HasWideVectors())
        MeasurePointsWide(z, count, firstPoint, peak, peakPoint, peakPhase);
    else
        MeasurePointsNarrow(z, count, firstPoint, peak, peakPoint, peakPhase);
}

// The limiter's detector: long enough to stay flat to 0.45 of the rate, with the cut-off a little
// past half the rate, so that what lies that high reads rather too high than too low, as other
// meters' resamplers read it.
const std::array<std::array<float, detector::kTapsPerPhase>, kFactor>& TheDetectorTaps()
{
    static const auto taps = Design<detector::kTapsPerPhase>(1.04, 8.0);
    return taps;
}

} // namespace

const float* PhaseTaps(int phase) { return TheMeterTaps().phase[size_t(phase)].data(); }

const float* detector::PhaseTaps(int phase) { return TheDetectorTaps()[size_t(phase)].data(); }

void Interpolator::Reset(int64_t position)
{
    tail.assign(kHistory, 0.0f);
    end = position;
    next = position;
    measureFrom = position;
    peak = 0.0f;
    peakPoint = -1;
    peakPhase = 0;
}

void Interpolator::Feed(const float* samples, int count, bool measure)
{
    if (count <= 0)
        return;
    // work holds the samples from end - kHistory on; point n's window starts at sample n - kHalf + 1.
    work.samples.resize(static_cast<size_t>(kHistory) + size_t(count));
    float* z = work.samples.data();
    std::memcpy(z, tail.data(), sizeof(float) * kHistory);
    std::memcpy(z + kHistory, samples, sizeof(float) * size_t(count));
    const int64_t zStart = end - kHistory;
    const int64_t newEnd = end + count;
    const int64_t lastPoint = newEnd - kHalf; // points below this have their whole window
    if (measure) {
        const int64_t first = std::max(next, measureFrom);
        if (lastPoint > first) {
            const int64_t offset = first - kHalf + 1 - zStart;
            MeasurePoints(z + offset, int(lastPoint - first), first, peak, peakPoint, peakPhase);
        }
    }
    next = std::max(next, lastPoint);
    std::memcpy(tail.data(), z + count, sizeof(float) * kHistory);
    end = newEnd;
}

void Interpolator::Finish(const float* future, int count, float& peakOut, int64_t& positionOut) const
{
    Interpolator copy = *this;
    std::vector<float> pad(static_cast<size_t>(kHalf), 0.0f);
    const int used = std::clamp(count, 0, kHalf);
    if (used > 0)
        std::memcpy(pad.data(), future, sizeof(float) * size_t(used));
    copy.Feed(pad.data(), kHalf, true); // measures the points up to the last sample's
    peakOut = copy.peak;
    positionOut = copy.peakPoint < 0 ? -1 : copy.peakPoint + (copy.peakPhase * 2 > kFactor ? 1 : 0);
}

} // namespace dsp::truepeak

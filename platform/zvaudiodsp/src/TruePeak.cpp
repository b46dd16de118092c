#include "zvaudiodsp/TruePeak.h"

#include <algorithm>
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

struct Taps {
    float phase[kFactor][kTapsPerPhase];

    Taps()
    {
        // Kaiser-windowed sinc, each phase normalised to unit gain at DC. Tap k of a phase weighs
        // sample n + k - kHalf + 1 for the point at n + phase / kFactor. Long enough to stay flat
        // to 0.45 of the rate: content near half the rate, which the short meters lose (a
        // full-band noise read a dB and more low), is interpolated whole. The cut-off lies a
        // little past half the rate: what lies that high reads rather too high than too low, as
        // other meters' resamplers read it, and nothing below 0.45 of the rate changes.
        constexpr double kCutoff = 1.04;
        const double beta = 8.0;
        const double span = double(kHalf);
        for (int p = 0; p < kFactor; ++p) {
            double h[kTapsPerPhase];
            double sum = 0.0;
            for (int k = 0; k < kTapsPerPhase; ++k) {
                const double t = double(k - kHalf + 1) - double(p) / kFactor;
                const double x = std::numbers::pi * kCutoff * t;
                const double sinc = t == 0.0 ? 1.0 : std::sin(x) / x;
                const double r = t / span;
                const double w = std::abs(r) >= 1.0 ? 0.0 : BesselI0(beta * std::sqrt(1.0 - r * r)) / BesselI0(beta);
                h[k] = sinc * w;
                sum += h[k];
            }
            for (int k = 0; k < kTapsPerPhase; ++k)
                phase[p][k] = float(h[k] / sum);
        }
        // The largest absolute sum of a phase's taps, with the most a refinement adds (0.7 dB)
        // and a margin for rounding.
        double most = 1.0;
        for (int p = 1; p < kFactor; ++p) {
            double sum = 0.0;
            for (int k = 0; k < kTapsPerPhase; ++k)
                sum += std::abs(double(phase[p][k]));
            most = std::max(most, sum);
        }
        bound = float(most * 1.1);
    }
    float bound = 2.0f;
};

const Taps& TheTaps()
{
    static const Taps taps;
    return taps;
}

constexpr int kChunk = 2048;

// Measures the points whose windows start at z[0 .. count): point j uses z[j .. j + kTapsPerPhase),
// and lies between the samples z[j + kHalf - 1] and z[j + kHalf].
void MeasurePoints(const float* z, int count, int64_t firstPoint, float& peak, int64_t& peakPoint, int& peakPhase)
{
    const Taps& taps = TheTaps();
    alignas(32) float y[kFactor][kChunk];
    for (int start = 0; start < count; start += kChunk) {
        const int n = std::min(kChunk, count - start);
        const float* zz = z + start;
        // No point, refined or not, exceeds the stretch's largest sample by more than the bound:
        // a stretch under the peak so far by that much needs no sums.
        float loudest = 0.0f;
        for (int j = 0; j < n + kHistory; ++j)
            loudest = std::max(loudest, std::abs(zz[j]));
        if (loudest * taps.bound <= peak)
            continue;
        for (int j = 0; j < n; ++j)
            y[0][j] = zz[j + kHalf - 1];
        float m = 0.0f;
        for (int p = 1; p < kFactor; ++p) {
            const float* h = taps.phase[p];
            float* yp = y[p];
            for (int j = 0; j < n; ++j)
                yp[j] = 0.0f;
            for (int k = 0; k < kTapsPerPhase; ++k) {
                const float c = h[k];
                const float* src = zz + k;
                for (int j = 0; j < n; ++j)
                    yp[j] += c * src[j];
            }
            float lane[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            int j = 0;
            for (; j + 8 <= n; j += 8)
                for (int l = 0; l < 8; ++l)
                    lane[l] = std::max(lane[l], std::abs(yp[j + l]));
            for (int l = 0; l < 8; ++l)
                m = std::max(m, lane[l]);
            for (; j < n; ++j)
                m = std::max(m, std::abs(yp[j]));
        }
        // Between two points a quarter sample apart the peak lies at most 0.7 dB above them:
        // only points that close to the best so far are refined.
        const float floor = std::max(peak, m) * 0.92f;
        for (int j = 0; j < n; ++j)
            for (int p = 1; p < kFactor; ++p) {
                const float b = y[p][j];
                if (std::abs(b) < floor)
                    continue;
                const float a = y[p - 1][j];
                const float c = p + 1 < kFactor ? y[p + 1][j] : zz[j + kHalf];
                const float v = RefinedPeak(a, b, c);
                if (v > peak) {
                    peak = v;
                    peakPoint = firstPoint + start + j;
                    peakPhase = p;
                }
            }
        // A sample at its local peak: the parabola through the points on either side of it.
        for (int j = 1; j < n; ++j) {
            const float b = y[0][j];
            if (std::abs(b) < floor)
                continue;
            const float v = RefinedPeak(y[kFactor - 1][j - 1], b, y[1][j]);
            if (v > peak) {
                peak = v;
                peakPoint = firstPoint + start + j;
                peakPhase = 0;
            }
        }
    }
}

} // namespace

const float* PhaseTaps(int phase)
{
    return TheTaps().phase[phase];
}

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
    // z holds the samples from end - kHistory on; point n's window starts at sample n - kHalf + 1.
    std::vector<float> z(static_cast<size_t>(kHistory) + size_t(count));
    std::memcpy(z.data(), tail.data(), sizeof(float) * kHistory);
    std::memcpy(z.data() + kHistory, samples, sizeof(float) * size_t(count));
    const int64_t zStart = end - kHistory;
    const int64_t newEnd = end + count;
    const int64_t lastPoint = newEnd - kHalf; // points below this have their whole window
    if (measure) {
        const int64_t first = std::max(next, measureFrom);
        if (lastPoint > first) {
            const int64_t offset = first - kHalf + 1 - zStart;
            MeasurePoints(z.data() + offset, int(lastPoint - first), first, peak, peakPoint, peakPhase);
        }
    }
    next = std::max(next, lastPoint);
    std::memcpy(tail.data(), z.data() + count, sizeof(float) * kHistory);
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

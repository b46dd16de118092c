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
        // sample n + k - kHalf + 1 for the point at n + phase / kFactor. The window reaches a
        // quarter sample past the outermost taps: flat to within 0.01 dB up to a third of the
        // rate, and rolling off towards half the rate about as the usual 48-tap meters do.
        const double beta = 6.0;
        const double span = double(kHalf) + 0.25;
        for (int p = 0; p < kFactor; ++p) {
            double h[kTapsPerPhase];
            double sum = 0.0;
            for (int k = 0; k < kTapsPerPhase; ++k) {
                const double t = double(k - kHalf + 1) - double(p) / kFactor;
                const double sinc = t == 0.0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
                const double r = t / span;
                const double w = std::abs(r) >= 1.0 ? 0.0 : BesselI0(beta * std::sqrt(1.0 - r * r)) / BesselI0(beta);
                h[k] = sinc * w;
                sum += h[k];
            }
            for (int k = 0; k < kTapsPerPhase; ++k)
                phase[p][k] = float(h[k] / sum);
        }
    }
};

const Taps& TheTaps()
{
    static const Taps taps;
    return taps;
}

constexpr int kChunk = 2048;

// Measures the points whose windows start at z[0 .. count): point j uses z[j .. j + kTapsPerPhase).
void MeasurePoints(const float* z, int count, int64_t firstPoint, float& peak, int64_t& peakPoint, int& peakPhase)
{
    const Taps& taps = TheTaps();
    alignas(32) float y[kChunk];
    for (int start = 0; start < count; start += kChunk) {
        const int n = std::min(kChunk, count - start);
        const float* zz = z + start;
        for (int p = 1; p < kFactor; ++p) {
            const float* h = taps.phase[p];
            for (int j = 0; j < n; ++j)
                y[j] = 0.0f;
            for (int k = 0; k < kTapsPerPhase; ++k) {
                const float c = h[k];
                const float* src = zz + k;
                for (int j = 0; j < n; ++j)
                    y[j] += c * src[j];
            }
            float lane[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            int j = 0;
            for (; j + 8 <= n; j += 8)
                for (int l = 0; l < 8; ++l)
                    lane[l] = std::max(lane[l], std::abs(y[j + l]));
            float m = 0.0f;
            for (int l = 0; l < 8; ++l)
                m = std::max(m, lane[l]);
            for (; j < n; ++j)
                m = std::max(m, std::abs(y[j]));
            if (m > peak) {
                for (int i = 0; i < n; ++i)
                    if (std::abs(y[i]) == m) {
                        peak = m;
                        peakPoint = firstPoint + start + i;
                        peakPhase = p;
                        break;
                    }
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

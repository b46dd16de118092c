#pragma once
// The true-peak limiter's detector as an instrument: the highest level of a channel between its
// samples, read with the detector's long taps and its refinement between points. Up to 0.45 of
// the rate it lies within a tenth of a dB of the band-limited peak, where BS.1770 meters (ours
// among them) read lower; what lies before and after the channel is silence.

#include <algorithm>
#include <cmath>
#include <vector>

#include "zvaudiodsp/StatData.h"
#include "zvaudiodsp/TruePeak.h"

namespace hvtest {

inline double DetectorPeakDb(const std::vector<float>& x)
{
    namespace d = dsp::truepeak::detector;
    const int64_t size = int64_t(x.size());
    const auto at = [&](int64_t i) { return i >= 0 && i < size ? double(x[size_t(i)]) : 0.0; };
    double peak = 0.0, previous = 0.0;
    for (int64_t n = -1; n < size; ++n) {
        // Sample n, the points between it and sample n + 1, sample n + 1.
        double v[d::kFactor + 1] = {at(n)};
        for (int p = 1; p < d::kFactor; ++p) {
            const float* h = d::PhaseTaps(p);
            for (int k = 0; k < d::kTapsPerPhase; ++k)
                v[p] += double(h[k]) * at(n + k - d::kHalf + 1);
        }
        v[d::kFactor] = at(n + 1);
        peak = std::max({peak, std::fabs(v[0]), double(d::RefinedPeak(float(previous), float(v[0]), float(v[1])))});
        for (int p = 1; p < d::kFactor; ++p)
            peak = std::max(peak, double(d::RefinedPeak(float(v[p - 1]), float(v[p]), float(v[p + 1]))));
        previous = v[d::kFactor - 1];
    }
    return peak > 0.0 ? 20.0 * std::log10(peak) : dsp::kSilenceDb;
}

} // namespace hvtest

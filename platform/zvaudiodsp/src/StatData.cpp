#include "zvaudiodsp/StatData.h"

#include <algorithm>
#include <cmath>

#include "MagnitudeHistogram.h"

namespace dsp {

bool StatData::IsValid() const
{
    return sampleCount > 0;
}

float StatData::GetClippingPercent(double gainDb) const
{
    if (sampleCount <= 0 || magnitudeHistogram.size() != size_t(histogram::kBins) || !std::isfinite(gainDb))
        return 0.0f;
    // A sample clips after the gain when it lies at or above the edge `gainDb` below the clip level:
    // whole bins above that edge count, the bin it falls in counts in proportion (in dB).
    const double edge = double(histogram::kStepsBelowClip) - gainDb / kHistogramStepDb;
    double count = 0.0;
    if (edge < 0.0) {
        for (int b = 1; b < histogram::kBins; ++b)
            count += double(magnitudeHistogram[size_t(b)]);
    } else if (edge <= double(histogram::kEdges - 1)) {
        const int whole = int(std::ceil(edge));
        for (int b = whole + 1; b < histogram::kBins; ++b)
            count += double(magnitudeHistogram[size_t(b)]);
        const double part = double(whole) - edge; // share of bin `whole` above the edge
        if (part > 0.0 && whole >= 1)
            count += part * double(magnitudeHistogram[size_t(whole)]);
    }
    return float(std::clamp(100.0 * count / double(sampleCount), 0.0, 100.0));
}

void StatData::OffsetPositions(int64_t offset)
{
    peakAmplitudePosition += offset;
    minSampleValuePosition += offset;
    maxSampleValuePosition += offset;
    minRMSAmplitudePosition += offset;
    maxRMSAmplitudePosition += offset;
    truePeakPosition += offset;
    for (int64_t& p : possiblyClippedSamplesPositions)
        p += offset;
}

} // namespace dsp

#include "zvaudiodsp/StatData.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

double StatData::GetHistogramValue(double lowerDb, double upperDb) const
{
    if (sampleCount <= 0 || magnitudeHistogram.size() != size_t(histogram::kBins) || !(lowerDb < upperDb))
        return 0.0;
    // Edge e lies (e - kStepsBelowClip) steps from the clip level, itself a little below full scale.
    const double clipDb = 20.0 * std::log10(double(kClipLevel));
    const double low = (lowerDb - clipDb) / kHistogramStepDb + double(histogram::kStepsBelowClip);
    const double high = (upperDb - clipDb) / kHistogramStepDb + double(histogram::kStepsBelowClip);
    // Bin b (1 .. kEdges - 1) spans edges [b - 1, b); bins 0 and kEdges, without an outer edge,
    // count only for a range open on their side.
    double count = 0.0;
    if (low == -std::numeric_limits<double>::infinity())
        count += double(magnitudeHistogram.front());
    if (high == std::numeric_limits<double>::infinity())
        count += double(magnitudeHistogram.back());
    const int first = int(std::clamp(std::floor(low), 0.0, double(histogram::kEdges - 1))) + 1;
    const int last = int(std::clamp(std::ceil(high), 1.0, double(histogram::kEdges - 1)));
    for (int b = first; b <= last; ++b) {
        const double share = std::min(double(b), high) - std::max(double(b - 1), low);
        if (share > 0.0)
            count += std::min(share, 1.0) * double(magnitudeHistogram[size_t(b)]);
    }
    return std::clamp(100.0 * count / double(sampleCount), 0.0, 100.0);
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

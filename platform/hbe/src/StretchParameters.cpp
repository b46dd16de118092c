/*
 * Answers questions about stretch settings and rescales positions or lengths when the ratio
 * changes. Unusable ratios leave the pitch at 0 or the value as it was.
 */
#include "hbe/StretchParameters.h"

#include <cmath>
#include <limits>

namespace hbe {

bool StretchParameters::IsAudioAffected() const
{
    if (stretchMode == MODE_OFF)
        return false;
    return stretchRatio != 1.0 || pitchAdjustment != 0.0;
}

double StretchParameters::GetVarispeedPitchAdjustmentFromStretchRatio(double stretchRatio)
{
    // Written as a negated comparison so that NaN is refused too. A ratio of 2 gives -12
    // semitones, 0.5 gives +12.
    if (!(stretchRatio > 0.0) || !std::isfinite(stretchRatio))
        return 0.0;
    // Playing slower by the ratio lowers the pitch by the same factor.
    return -12.0 * std::log2(stretchRatio);
}

int64_t UpdateValueFromStretchRatioChange(int64_t value, double oldRatio, double newRatio)
{
    if (!(oldRatio > 0.0) || !(newRatio > 0.0) || !std::isfinite(oldRatio) || !std::isfinite(newRatio))
        return value;
    if (oldRatio == newRatio)
        return value;
    // Scaling 1000 from ratio 1.0 to 1.5 gives 1500; halves round away from zero.
    const long double scaled = static_cast<long double>(value) * newRatio / oldRatio;
    constexpr long double kMax = static_cast<long double>(std::numeric_limits<int64_t>::max());
    constexpr long double kMin = static_cast<long double>(std::numeric_limits<int64_t>::min());
    // Clamped before rounding, because llroundl has no defined result outside the integer range.
    if (scaled >= kMax)
        return std::numeric_limits<int64_t>::max();
    if (scaled <= kMin)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(std::llroundl(scaled));
}

} // namespace hbe

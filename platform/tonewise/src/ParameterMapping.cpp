/*
 * Maps a normalized 0..1 value to a physical one along a linear, decibel, logarithmic, switch or
 * constant curve, and back. Both directions first ask IsWellFormed; the three continuous curves
 * then take their end values from Ends, where a modifier can pull the far end towards the near
 * one. Set the modifier value before converting, and use the same one in both directions, or the
 * value read back will differ.
 */
#include "tonewise/ParameterMapping.h"

#include <algorithm>
#include <cmath>

namespace tonewise {

namespace {

/// How far outside 0..1 a value read back may lie and still count as the curve's: the panel's
/// readers accept the same margin.
constexpr double kImageMargin = 0.01;
/// Points a switch may hold, and the largest level in dB a decibel curve takes.
constexpr size_t kMaxSwitchPoints = 64;
constexpr float kMaxDecibels = 200.0f;

bool AllFinite(const std::vector<float>& points)
{
    return std::all_of(points.begin(), points.end(), [](float p) { return std::isfinite(p); });
}

double Clamp01(float normalized)
{
    if (!(normalized > 0.0f)) // NaN as well
        return 0.0;
    return normalized > 1.0f ? 1.0 : double(normalized);
}

/// Whether two physical values are one, relative to their size.
bool Same(double a, double b) { return std::fabs(a - b) <= 1e-4 * std::max(1.0, std::max(std::fabs(a), std::fabs(b))); }

} // namespace

ParameterMapping::ParameterMapping() : componentParamIndex_(0), curve_(kMappingCurve_Linear), points_{0.0f, 1.0f} {}

// Any negative modifier ID is stored as -1.
ParameterMapping::ParameterMapping(uint32_t componentParamIndex, MappingCurve curve, std::vector<float> points,
                                   int32_t modifierParamID)
    : componentParamIndex_(componentParamIndex), curve_(curve), points_(std::move(points)),
      modifier_(modifierParamID < 0 ? -1 : modifierParamID)
{
}

// The conversions count on these rules: Ends divides by the first point of a logarithmic curve,
// and a switch or constant reads points_[0] without a further test.
bool ParameterMapping::IsWellFormed() const
{
    if (!AllFinite(points_))
        return false;
    switch (curve_) {
    case kMappingCurve_Linear: return points_.size() == 2;
    case kMappingCurve_Decibel:
        return points_.size() == 2 && std::fabs(points_[0]) <= kMaxDecibels && std::fabs(points_[1]) <= kMaxDecibels;
    case kMappingCurve_Logarithmic: return points_.size() == 2 && points_[0] > 0.0f && points_[1] > 0.0f;
    case kMappingCurve_Switch: return !points_.empty() && points_.size() <= kMaxSwitchPoints;
    case kMappingCurve_Constant: return points_.size() == 1;
    }
    return false;
}

void ParameterMapping::SetModifierValue(float value)
{
    // std::clamp would let NaN through, so the former value stays. Infinities become 0 or 1.
    if (std::isnan(value))
        return;
    modifierValue_ = std::clamp(value, 0.0f, 1.0f);
}

void ParameterMapping::Ends(double& a, double& b) const
{
    // At m = 1 the far end is p1, at m = 0 it falls on p0. A linear 0..10 at m = 0.5 runs from 0
    // to 5.
    const double m = HasModifierFunction() ? double(modifierValue_) : 1.0;
    const double p0 = points_.empty() ? 0.0 : points_[0];
    const double p1 = points_.size() < 2 ? p0 : points_[1];
    switch (curve_) {
    // These ends are amplitudes, not dB, so the callers interpolate in amplitude: -20..0 dB
    // becomes 0.1..1, and halfway lies 0.55, about -5.2 dB.
    case kMappingCurve_Decibel: {
        const double a0 = std::pow(10.0, p0 / 20.0);
        const double a1 = std::pow(10.0, p1 / 20.0);
        a = a0;
        b = a0 + (a1 - a0) * m;
        return;
    }
    case kMappingCurve_Logarithmic:
        a = p0;
        b = p0 * std::pow(p1 / p0, m);
        return;
    default:
        a = p0;
        b = p0 + (p1 - p0) * m;
        return;
    }
}

float ParameterMapping::FromNormalized(float normalized) const
{
    if (!IsWellFormed())
        return 0.0f;
    const double n = Clamp01(normalized);
    double a = 0.0, b = 0.0;
    switch (curve_) {
    case kMappingCurve_Constant: return points_[0];
    case kMappingCurve_Switch: {
        // Rounds to the nearest point: with three points, 0.3 gives lround(0.6) = 1, the middle
        // one.
        const size_t last = points_.size() - 1;
        return points_[std::min(last, size_t(std::lround(n * double(last))))];
    }
    case kMappingCurve_Linear: Ends(a, b); return float(a + (b - a) * n);
    case kMappingCurve_Decibel: Ends(a, b); return float(20.0 * std::log10(a + (b - a) * n));
    // Equal steps multiply by equal ratios: 20..20000 at 0.5 gives 20 * sqrt(1000), about 632.
    case kMappingCurve_Logarithmic: Ends(a, b); return float(a * std::pow(b / a, n));
    }
    return 0.0f;
}

// When valid comes back false the other two flags are not written, and conflicting is written only
// where the curve has a single value. Set them before the call.
float ParameterMapping::ToNormalized(float physical, bool& valid, bool& undetermined, bool& conflicting) const
{
    if (!IsWellFormed() || !std::isfinite(physical)) {
        valid = false;
        return 0.0f;
    }
    const double p = physical;
    // One value whatever the parameter says: it fixes nothing, and contradicts a value not its own.
    auto constant = [&](double only) {
        valid = true;
        undetermined = true;
        conflicting = !Same(p, only);
        return 0.0f;
    };
    if (curve_ == kMappingCurve_Constant || (curve_ == kMappingCurve_Switch && points_.size() == 1))
        return constant(points_[0]);
    if (curve_ == kMappingCurve_Switch) {
        for (size_t i = 0; i < points_.size(); ++i) {
            if (Same(p, points_[i])) {
                valid = true;
                undetermined = false;
                // A switch of one point was answered as a constant above, so the divisor is at
                // least 1. The second of three points gives 0.5.
                return float(double(i) / double(points_.size() - 1));
            }
        }
        valid = false;
        return 0.0f;
    }
    double a = 0.0, b = 0.0;
    Ends(a, b);
    double n = 0.0;
    switch (curve_) {
    case kMappingCurve_Linear:
        if (Same(a, b))
            return constant(a);
        n = (p - a) / (b - a);
        break;
    case kMappingCurve_Decibel:
        // Compared in dB because the tolerance in Same never drops below 1e-4: -100 and -90 dB are
        // amplitudes of 0.00001 and about 0.00003, which it would call equal.
        if (Same(20.0 * std::log10(a), 20.0 * std::log10(b)))
            return constant(20.0 * std::log10(a));
        n = (std::pow(10.0, p / 20.0) - a) / (b - a);
        break;
    default: // logarithmic
        if (Same(a, b))
            return constant(a);
        if (p <= 0.0) {
            valid = false;
            return 0.0f;
        }
        n = std::log(p / a) / std::log(b / a);
        break;
    }
    // The negated form makes NaN fail too. Inside the margin n is returned unclamped: on a linear
    // 0..10, 10.05 gives 1.005 and is valid, while 10.2 gives 1.02 and is not.
    if (!(n >= -kImageMargin && n <= 1.0 + kImageMargin)) {
        valid = false;
        return float(std::isfinite(n) ? n : 0.0);
    }
    valid = true;
    undetermined = false;
    return float(n);
}

} // namespace tonewise

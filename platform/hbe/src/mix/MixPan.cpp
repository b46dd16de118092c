/*
 * Computes left and right gains from a pan position. Mono sources go through SideGain for each
 * side, stereo ones through FarGain for the channel panned away from. ClipPanLaw builds on both,
 * dividing the mono gains by the centre gain its constructor stores.
 */
#include "mix/MixPan.h"

#include <algorithm>
#include <cmath>

#include "hbe/PanLaw.h"

namespace hbe::detail {

namespace {

constexpr double kHalfPi = 1.57079632679489661923;

// Gain of one side for x = how far the source leans to it (0 away, 0.5 centre, 1 fully).
double SideGain(int mode, double centre, double x)
{
    // At 0 dB the exponent below is 0 and pow(0, 0) is 1, so the silent end needs its own exit.
    if (x <= 0.0)
        return 0.0;
    if (x >= 1.0)
        return 1.0;
    // With centre 0.5, x = 0.25 gives 0.25 and x = 0.75 gives 0.75.
    if (mode == kPanModeLinear)
        return x <= 0.5 ? 2.0 * x * centre : centre + (2.0 * x - 1.0) * (1.0 - centre);
    // sin(x π/2)^k meets the centre level at x = 0.5; k = 1 is the constant-power law.
    const double k = std::log(centre) / std::log(std::sin(kHalfPi * 0.5));
    return std::pow(std::sin(kHalfPi * x), k);
}

double FarGain(int mode, double y) // y: 1 at the centre, 0 panned fully away
{
    // Halfway out, the linear mode gives 0.5 and the sine about 0.707.
    y = std::clamp(y, 0.0, 1.0);
    return mode == kPanModeLinear ? y : std::sin(kHalfPi * y);
}

} // namespace

void MonoPanGains(int mode, double panPowerDB, float pan, float& left, float& right)
{
    const double p = std::isfinite(pan) ? std::clamp(double(pan), -1.0, 1.0) : 0.0;
    // The bounds keep the centre gain within 0.001 to 1, so its logarithm stays finite; a power
    // that is not finite counts as -3 dB.
    const double power = std::isfinite(panPowerDB) ? std::clamp(panPowerDB, -60.0, 0.0) : -3.0;
    const double centre = std::pow(10.0, power / 20.0);
    left = float(SideGain(mode, centre, (1.0 - p) / 2.0));
    right = float(SideGain(mode, centre, (1.0 + p) / 2.0));
}

void BalanceGains(int mode, float pan, float& left, float& right)
{
    const double p = std::isfinite(pan) ? std::clamp(double(pan), -1.0, 1.0) : 0.0;
    left = p > 0.0 ? float(FarGain(mode, 1.0 - p)) : 1.0f;
    right = p < 0.0 ? float(FarGain(mode, 1.0 + p)) : 1.0f;
}

ClipPanLaw::ClipPanLaw(int mode, double panPowerDB, int channels)
    : mode_(mode), panPowerDB_(panPowerDB), mono_(channels == 1)
{
    if (mono_) {
        float right = 1.0f;
        // At pan 0 both sides get the same gain, so the right one is dropped.
        MonoPanGains(mode_, panPowerDB_, 0.0f, centre_, right);
        if (!(centre_ > 0.0f))
            centre_ = 1.0f;
    }
}

void ClipPanLaw::Gains(float pan, float& left, float& right) const
{
    if (!mono_) {
        BalanceGains(mode_, pan, left, right);
        return;
    }
    MonoPanGains(mode_, panPowerDB_, pan, left, right);
    // Linear mode, centre 0.5, pan 0.5: left is 0.25 / 0.5 = 0.5, right is 0.75 / 0.5 = 1.5,
    // capped to 1.
    left = std::min(1.0f, left / centre_);
    right = std::min(1.0f, right / centre_);
}

} // namespace hbe::detail

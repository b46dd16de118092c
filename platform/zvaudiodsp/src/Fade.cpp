#include "zvaudiodsp/Fade.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp {

namespace {

constexpr double kLogModifierAtFullShape = 8.0;

float ClampShape(float shape)
{
    if (!std::isfinite(shape))
        return 0.0f;
    return std::clamp(shape, -100.0f, 100.0f);
}

// The fade-in curve at t in [0, 1]: 0 at t = 0, 1 at t = 1.
double Curve(bool logarithmic, double modifier, double t)
{
    if (logarithmic) {
        if (std::abs(modifier) < 1e-9)
            return t;
        return std::expm1(-modifier * t) / std::expm1(-modifier);
    }
    const double half = 0.5 - 0.5 * std::cos(std::numbers::pi * t);
    if (modifier >= 0.0)
        return half + modifier * (std::sin(0.5 * std::numbers::pi * t) - half);
    return half - modifier * ((1.0 - std::cos(0.5 * std::numbers::pi * t)) - half);
}

// A modifier that does not come from the shape functions is kept inside the range they give, so
// the gain never leaves 0..1.
double UsableModifier(const FadeCurve& fade)
{
    const double m = fade.verticalModifier;
    if (!std::isfinite(m))
        return 0.0;
    return fade.logarithmic ? std::clamp(m, -50.0, 50.0) : std::clamp(m, -1.0, 1.0);
}

} // namespace

float GetLogVerticalModifier(float shape)
{
    return float(double(ClampShape(shape)) / 100.0 * kLogModifierAtFullShape);
}

float GetCosineVerticalModifier(float shape) { return ClampShape(shape) / 100.0f; }

float GetFadeGain(const FadeCurve& fade, int64_t position)
{
    if (fade.end <= fade.begin)
        return 1.0f;
    if (position < fade.begin)
        return fade.fadeIn ? 0.0f : 1.0f;
    if (position >= fade.end)
        return fade.fadeIn ? 1.0f : 0.0f;
    // Unsigned differences: the range may span more than the signed type holds.
    const double length = double(uint64_t(fade.end) - uint64_t(fade.begin));
    const double into = double(uint64_t(position) - uint64_t(fade.begin)) / length;
    return float(Curve(fade.logarithmic, UsableModifier(fade), fade.fadeIn ? into : 1.0 - into));
}

void ApplyFade(const FadeCurve& fade, int64_t first, const float* in, float* out, size_t count)
{
    if (count == 0)
        return;
    if (fade.end <= fade.begin) {
        if (in != out)
            std::copy(in, in + count, out);
        return;
    }
    const float before = fade.fadeIn ? 0.0f : 1.0f;
    const float after = fade.fadeIn ? 1.0f : 0.0f;
    const double length = double(uint64_t(fade.end) - uint64_t(fade.begin));
    const double modifier = UsableModifier(fade);
    size_t i = 0;
    // Positions before the range, inside it and after it, each as one run.
    for (; i < count && first + int64_t(i) < fade.begin; ++i)
        out[i] = in[i] * before;
    for (; i < count && first + int64_t(i) < fade.end; ++i) {
        const double into = double(uint64_t(first + int64_t(i)) - uint64_t(fade.begin)) / length;
        out[i] = in[i] * float(Curve(fade.logarithmic, modifier, fade.fadeIn ? into : 1.0 - into));
    }
    for (; i < count; ++i)
        out[i] = in[i] * after;
}

} // namespace dsp

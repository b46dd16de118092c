#include "zvaudiodsp/Fade.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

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

constexpr int kShapes = 201; // -100..100
constexpr int kPoints = 128;  // samples of the fade the power sum is judged on

using OppositeTable = std::array<int8_t, kShapes>;

OppositeTable MakeOppositeTable(bool logarithmic);

const OppositeTable& OppositeTableFor(bool logarithmic)
{
    static const OppositeTable logTable = MakeOppositeTable(true);
    static const OppositeTable cosineTable = MakeOppositeTable(false);
    return logarithmic ? logTable : cosineTable;
}

int OppositeShape(bool logarithmic, int shape)
{
    return OppositeTableFor(logarithmic)[size_t(std::clamp(shape, -100, 100) + 100)];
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

namespace {

OppositeTable MakeOppositeTable(bool logarithmic)
{
    // Squared gains of every shape's fade-in and fade-out over one range, as the mixer renders them.
    std::vector<std::array<double, kPoints>> in(kShapes), out(kShapes);
    for (int s = 0; s < kShapes; ++s) {
        const float shape = float(s - 100);
        const float modifier = logarithmic ? GetLogVerticalModifier(shape) : GetCosineVerticalModifier(shape);
        const FadeCurve fadeIn{0, kPoints, true, logarithmic, modifier};
        const FadeCurve fadeOut{0, kPoints, false, logarithmic, modifier};
        for (int k = 0; k < kPoints; ++k) {
            const double a = GetFadeGain(fadeIn, k), b = GetFadeGain(fadeOut, k);
            in[size_t(s)][size_t(k)] = a * a;
            out[size_t(s)][size_t(k)] = b * b;
        }
    }
    OppositeTable table{};
    for (int s = 0; s < kShapes; ++s) {
        int best = s;
        double bestError = 0.0;
        for (int o = 0; o < kShapes; ++o) {
            double error = 0.0;
            for (int k = 0; k < kPoints; ++k) {
                const double d = in[size_t(s)][size_t(k)] + out[size_t(o)][size_t(k)] - 1.0;
                error += d * d;
            }
            // Ties go to the shape nearest the given one.
            if (o == 0 || error < bestError || (error == bestError && std::abs(o - s) < std::abs(best - s))) {
                best = o;
                bestError = error;
            }
        }
        table[size_t(s)] = int8_t(best - 100);
    }
    return table;
}

} // namespace

int GetOppositeFadeShapeValForConstantPowerCrossfade_Log(int shape) { return OppositeShape(true, shape); }

int GetOppositeFadeShapeValForConstantPowerCrossfade_Cosine(int shape) { return OppositeShape(false, shape); }

} // namespace dsp

#include "zvaudiodsp/Gain.h"

#include <algorithm>
#include <cmath>

namespace dsp {

namespace {

// Wider vectors where the processor has them: a multiply (and an add) per sample either way, so
// the results are the same. Chosen by a test at the first call rather than by the loader, whose
// early resolution a sanitizer's run-time cannot take.
bool HasWideVectors()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

template <bool kShift>
inline void ScaleLoop(float gain, float offset, const float* in, float* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = kShift ? in[i] * gain + offset : in[i] * gain;
}

template <bool kShift>
__attribute__((target("avx2"))) void ScaleWide(float gain, float offset, const float* in, float* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = kShift ? in[i] * gain + offset : in[i] * gain;
}

template <bool kShift>
void Scale(float gain, float offset, const float* in, float* out, size_t count)
{
    if (HasWideVectors())
        ScaleWide<kShift>(gain, offset, in, out, count);
    else
        ScaleLoop<kShift>(gain, offset, in, out, count);
}

} // namespace

double DecibelsToGain(double decibels) { return std::pow(10.0, decibels / 20.0); }

void ApplyGain(float gain, const float* in, float* out, size_t count)
{
    if (gain == 1.0f) {
        if (in != out)
            std::copy(in, in + count, out);
        return;
    }
    Scale<false>(gain, 0.0f, in, out, count);
}

void ApplyGainInDecibels(double decibels, const float* in, float* out, size_t count)
{
    ApplyGain(decibels == 0.0 ? 1.0f : float(DecibelsToGain(decibels)), in, out, count);
}

void ApplyGainAndOffset(float gain, float offset, const float* in, float* out, size_t count)
{
    if (offset == 0.0f) {
        ApplyGain(gain, in, out, count);
        return;
    }
    Scale<true>(gain, offset, in, out, count);
}

} // namespace dsp

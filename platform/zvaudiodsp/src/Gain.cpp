#include "zvaudiodsp/Gain.h"

#include <algorithm>
#include <cmath>

namespace dsp {

double DecibelsToGain(double decibels) { return std::pow(10.0, decibels / 20.0); }

void ApplyGain(float gain, const float* in, float* out, size_t count)
{
    if (gain == 1.0f) {
        if (in != out)
            std::copy(in, in + count, out);
        return;
    }
    for (size_t i = 0; i < count; ++i)
        out[i] = in[i] * gain;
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
    for (size_t i = 0; i < count; ++i)
        out[i] = in[i] * gain + offset;
}

} // namespace dsp

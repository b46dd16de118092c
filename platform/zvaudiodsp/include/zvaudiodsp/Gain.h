#pragma once
// Gain kernels: the plain scaling every render reuses (amplify, normalize, invert).

#include <cstddef>

namespace dsp {

/// Linear gain of a level change in dB: 0 dB is 1, -6.02 dB about 0.5.
double DecibelsToGain(double decibels);

/// out[i] = in[i] * gain; in and out may be the same.
void ApplyGain(float gain, const float* in, float* out, size_t count);

/// ApplyGain with the gain given in dB; 0 dB copies the samples unchanged.
void ApplyGainInDecibels(double decibels, const float* in, float* out, size_t count);

/// out[i] = in[i] * gain + offset; in and out may be the same.
void ApplyGainAndOffset(float gain, float offset, const float* in, float* out, size_t count);

} // namespace dsp

#pragma once
// Frames one after another (interleaved) to and from one buffer per channel: every file write and
// read goes through these, so one and two channels, the common cases, have loops of their own
// that the compiler turns into vector code.

#include <cstdint>

namespace hbe::detail {

/// out[i * channels + c] = planes[c][i] for i in [0, count).
void Interleave(const float* const* planes, int64_t count, int channels, float* out);
/// planes[c][i] = in[i * channels + c] for i in [0, count).
void Deinterleave(const float* in, int64_t count, int channels, float* const* planes);

} // namespace hbe::detail

#pragma once
// Float samples as the integer samples of a file: scaled to 32 bits, rounded to the nearest
// (ties to even), clipped, then cut to the file's depth by an arithmetic shift, which is how the
// sound-file library writes them with clipping on, bit for bit (a NaN writes as the lowest value).
// Vector code, since every 16- and 24-bit file written goes through it.

#include <cstddef>
#include <cstdint>

namespace hbe::detail {

/// out[i] as 16-bit little-endian samples; returns how many lay past full scale (above 1 or below
/// -1), which the file holds clipped.
size_t EncodePcm16(const float* in, size_t count, unsigned char* out);
/// out[i] as 24-bit little-endian samples, three bytes each; returns how many were clipped.
size_t EncodePcm24(const float* in, size_t count, unsigned char* out);

/// How many of the samples lie past full scale (above 1 or below -1); a NaN does not.
size_t CountPastFullScale(const float* in, size_t count);

} // namespace hbe::detail

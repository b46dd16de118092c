#pragma once
// Float samples as the integer samples of a file: scaled to the file's depth, rounded to the
// nearest (ties to even) and clipped to its range, so that a sample read from a file of that
// depth is written back as it was and the error of the reduction averages to nothing. A NaN
// writes as silence. Vector code, since every integer file written goes through it.

#include <cstddef>
#include <cstdint>

namespace hbe::detail {

/// out[i] as 16-bit little-endian samples; returns how many lay past full scale (above 1 or below
/// -1), which the file holds clipped.
size_t EncodePcm16(const float* in, size_t count, unsigned char* out);
/// The frames of one or two planes (one per channel) as interleaved 16-bit samples, bit for bit
/// what EncodePcm16 makes of their interleaving, in one pass; returns how many were clipped.
/// @pre channels is 1 or 2.
size_t EncodePcm16Planar(const float* const* planes, int channels, size_t frames, unsigned char* out);
/// As EncodePcm16Planar, each plane c with rounded[c] set being first rounded onto the 16-bit grid
/// as dsp::Requantize(16, ...) rounds it (halves upwards, clipped to the grid), in the same pass:
/// bit for bit what EncodePcm16Planar makes of the planes so rounded, the count of clipped
/// samples included (a rounded plane lies within full scale).
/// @pre channels is 1 or 2.
size_t EncodePcm16PlanarRounded(const float* const* planes, const bool* rounded, int channels, size_t frames,
                                unsigned char* out);
/// out[i] as 24-bit little-endian samples, three bytes each; returns how many were clipped.
size_t EncodePcm24(const float* in, size_t count, unsigned char* out);
/// out[i] as the unsigned 8-bit samples of a WAV file (128 is silence); returns how many were
/// clipped.
size_t EncodePcmU8(const float* in, size_t count, unsigned char* out);
/// out[i] rounded to `bits` bits (8 to 24) and left-justified in 32, as the sound-file library
/// takes integer samples of any depth without a second reduction; returns how many were clipped.
size_t EncodeLeftJustified(const float* in, size_t count, int bits, int32_t* out);

/// How many of the samples lie past full scale (above 1 or below -1); a NaN does not.
size_t CountPastFullScale(const float* in, size_t count);

} // namespace hbe::detail

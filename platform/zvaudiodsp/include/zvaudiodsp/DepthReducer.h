#pragma once
// Bit-depth reduction of one channel, streamed: samples are rounded onto the grid of the target
// depth (k / 2^(bits - 1), k a signed integer of that many bits, clipped at full scale), with
// dither noise added before the rounding and the rounding error optionally pushed above a
// crossover frequency (noise shaping). The output stays 32-bit float.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "zvaudiodsp/DitherTypes.h"

namespace dsp {

struct DepthReductionSettings {
    /// Bits of the target: 2 to 24 are quantised; 0 and 32 (float targets) pass unchanged.
    int bitDepth = 0;
    /// Dither noise, in units of the target's least significant bit: rectangular of 1 LSB width,
    /// triangular of 2 LSB width, or Gaussian of 0.5 LSB rms.
    bool dither = true;
    DitherPDF pdf = kDitherPDF_Triangular;
    /// The dither noise as a multiple of the sizes above (0: none; at most kMaxDitherScale).
    double ditherScale = 1.0;
    /// Light, medium and heavy shaping apply a third, two thirds and all of `strengthDB`: the
    /// rise of the noise above `crossoverHz` over the noise below it. Shaping cannot lower the
    /// noise everywhere: what it takes from below the crossover it adds above.
    DitherShaping shaping = kDitherShaping_None;
    double crossoverHz = 16000.0;
    double strengthDB = 24.0;
    /// The rate of the samples; needed for noise shaping.
    int sampleRate = 0;
    /// Noise of reducers with different seeds is independent; give each channel its own.
    uint64_t seed = 0;
    /// After this many samples of digital silence in a row, silence is kept silent (no dither)
    /// until the signal returns; negative dithers silence too.
    int64_t silenceHold = -1;
};

/// What a reducer without dither and without noise shaping makes of the samples, which needs no
/// state: each sample on the nearest step of the grid of `bitDepth` bits (2 to 24; halves
/// upwards), clipped at full scale. in and out may be the same.
void Requantize(int bitDepth, const float* in, float* out, size_t count);

constexpr double kMaxDitherScale = 1024.0;

class DepthReducer {
public:
    /// Throws std::invalid_argument for a depth, PDF or shaping it does not know, shaping
    /// without a sample rate, or a dither scale outside 0 to kMaxDitherScale.
    explicit DepthReducer(const DepthReductionSettings& settings);
    ~DepthReducer();
    DepthReducer(DepthReducer&&) noexcept;
    DepthReducer& operator=(DepthReducer&&) noexcept;

    /// True for float targets: Process copies.
    bool IsPassThrough() const;

    /// Reduces the next chunk; in and out may be the same.
    void Process(const float* in, float* out, size_t count);
    /// How many samples reduced so far lay past full scale (above 1 or below -1) and were clipped;
    /// none for float targets.
    int64_t GetClippedCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace dsp

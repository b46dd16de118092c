/*
 * Turns samples into K-weighted energy and energy into loudness. DesignKWeighting computes the
 * coefficients for a rate, which must be in the filter's c before Run. Run passes samples through
 * the shelf, then the high pass, and writes squared outputs; the caller averages them and gives
 * the mean to LoudnessOf.
 */
#include "KWeighting.h"

#include <cmath>
#include <numbers>

#include "zvaudiodsp/StatData.h"

namespace dsp::loudness {

KWeightingCoefficients DesignKWeighting(int sampleRate)
{
    // The analogue prototypes of the two stages, mapped by the bilinear transform with the
    // frequency prewarped, reproduce the published 48 kHz coefficients at 48 kHz.
    const double rate = double(sampleRate);
    KWeightingCoefficients k;
    {
        const double f0 = 1681.974450955533;
        const double gainDb = 3.999843853973347;
        const double q = 0.7071752369554196;
        const double kk = std::tan(std::numbers::pi * f0 / rate);
        const double vh = std::pow(10.0, gainDb / 20.0);
        const double vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1.0 + kk / q + kk * kk;
        // These terms give the shelf a gain of 1 at 0 Hz and of vh, about 1.585 or +4 dB, at half
        // the rate.
        k.shelf.b0 = (vh + vb * kk / q + kk * kk) / a0;
        k.shelf.b1 = 2.0 * (kk * kk - vh) / a0;
        k.shelf.b2 = (vh - vb * kk / q + kk * kk) / a0;
        k.shelf.a1 = 2.0 * (kk * kk - 1.0) / a0;
        k.shelf.a2 = (1.0 - kk / q + kk * kk) / a0;
    }
    {
        const double f0 = 38.13547087602444;
        const double q = 0.5003270373238773;
        const double kk = std::tan(std::numbers::pi * f0 / rate);
        const double a0 = 1.0 + kk / q + kk * kk;
        k.highPass.b0 = 1.0;
        k.highPass.b1 = -2.0;
        k.highPass.b2 = 1.0;
        k.highPass.a1 = 2.0 * (kk * kk - 1.0) / a0;
        k.highPass.a2 = (1.0 - kk / q + kk * kk) / a0;
    }
    return k;
}

int64_t StepLength(int sampleRate)
{
    // Adding 5 before dividing rounds to nearest: 11025 Hz gives 1103 samples, 44100 Hz gives
    // 4410.
    return (int64_t(sampleRate) + 5) / 10;
}

void KWeightingFilter::Run(const float* samples, int count, double* squares)
{
    // Working on local copies spares reloading the members after each write to squares, which
    // could alias them.
    const Biquad s = c.shelf;
    const Biquad h = c.highPass;
    double sx1 = x1, sx2 = x2, sy1 = y1, sy2 = y2, hz1 = z1, hz2 = z2;
    for (int i = 0; i < count; ++i) {
        const double x = double(samples[i]);
        const double y = s.b0 * x + s.b1 * sx1 + s.b2 * sx2 - s.a1 * sy1 - s.a2 * sy2;
        // The shelf's past outputs are the high pass's past inputs, so this must run before sy1
        // and sy2 shift. The numerator 1, -2, 1 is written out here, not read from h.
        const double z = (y - 2.0 * sy1 + sy2) - h.a1 * hz1 - h.a2 * hz2;
        sx2 = sx1;
        sx1 = x;
        sy2 = sy1;
        sy1 = y;
        hz2 = hz1;
        hz1 = z;
        squares[i] = z * z;
    }
    // Saving the history lets the next call continue the same signal without a break.
    x1 = sx1;
    x2 = sx2;
    y1 = sy1;
    y2 = sy2;
    z1 = hz1;
    z2 = hz2;
}

double LoudnessOf(double meanSquare)
{
    // The negated comparison also catches NaN, and zero would otherwise give minus infinity.
    if (!(meanSquare > 0.0) || !std::isfinite(meanSquare))
        return kSilenceDb;
    // A mean square of 0.1 gives -0.691 - 10 = -10.691.
    return -0.691 + 10.0 * std::log10(meanSquare);
}

} // namespace dsp::loudness

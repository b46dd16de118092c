/*
 * Makes test sines and measures what a kernel did to them, in two independent ways. FitSine
 * separates a known tone from whatever else is in the signal. PowerSpectrum windows the signal,
 * passes each segment through Fft and averages the powers, from which BandDB reads a range of
 * bins. The functions are inline, so several test sources can include them.
 */
#pragma once
// Signals and measurements for the render kernel tests.

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

namespace rendertest {

inline std::vector<float> Sine(size_t n, double frequency, double rate, double amplitude, double phase = 0.0)
{
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = float(amplitude * std::sin(2.0 * std::numbers::pi * frequency * double(i) / rate + phase));
    return s;
}

/// Least-squares fit of a sine of a known frequency over [first, first + n): amplitude, and the
/// rms of what is left after taking the fit away.
struct SineFit {
    double amplitude = 0.0;
    double residualRms = 0.0;
};

// Solves the 2 x 2 normal equations for a * sin + b * cos, so the phase of the tone need not be
// known. Noise, distortion and DC end up in the residual. The determinant is zero for a single
// sample or a frequency of 0, and the fit is then undefined.
inline SineFit FitSine(const float* x, size_t n, double frequency, double rate)
{
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
    for (size_t i = 0; i < n; ++i) {
        const double w = 2.0 * std::numbers::pi * frequency * double(i) / rate;
        const double s = std::sin(w), c = std::cos(w);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += x[i] * s;
        xc += x[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det;
    const double b = (xc * ss - xs * sc) / det;
    double residual = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double w = 2.0 * std::numbers::pi * frequency * double(i) / rate;
        const double r = x[i] - (a * std::sin(w) + b * std::cos(w));
        residual += r * r;
    }
    return {std::hypot(a, b), std::sqrt(residual / double(n))};
}

// In-place forward radix-2 transform without scaling. The size must be a power of two.
inline void Fft(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    // Puts the input in bit-reversed order by counting `j` up from the top bit: for n = 8 it goes
    // 4, 2, 6, 1, 5, 3, 7. The test i < j swaps each pair once; without it the second visit would
    // undo the first.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    // Joins transforms of len / 2 into transforms of len, doubling up to n.
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1.0;
            for (size_t k = 0; k < len / 2; ++k, w *= step) {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

/// Averaged power spectrum (segments of `size`, a power of two, Hann window): size / 2 bins.
inline std::vector<double> PowerSpectrum(const std::vector<double>& x, size_t size)
{
    // Segments do not overlap and a remainder shorter than `size` is dropped. The input must hold
    // at least one segment, or the average divides zero by zero.
    std::vector<double> power(size / 2, 0.0);
    size_t segments = 0;
    for (size_t start = 0; start + size <= x.size(); start += size, ++segments) {
        std::vector<std::complex<double>> a(size);
        for (size_t i = 0; i < size; ++i)
            a[i] = x[start + i] * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(size)));
        Fft(a);
        for (size_t k = 0; k < size / 2; ++k)
            power[k] += std::norm(a[k]);
    }
    for (double& p : power)
        p /= double(segments);
    return power;
}

/// Mean power of the bins [from, to), in dB.
inline double BandDB(const std::vector<double>& power, size_t from, size_t to)
{
    // Averages the power before taking the logarithm. `to` must lie above `from`; bins of pure
    // zero give minus infinity.
    double sum = 0.0;
    for (size_t k = from; k < to; ++k)
        sum += power[k];
    return 10.0 * std::log10(sum / double(to - from));
}

} // namespace rendertest

/*
 * Builds repeatable float signals from their arguments alone: the random ones start a new
 * generator from the given seed, so equal calls in one build give equal samples.
 */
#pragma once
// Test signals made in the tests: tones, noise, gaps.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace dsptest {

inline std::vector<float> Sine(int64_t count, double frequency, int rate, double amplitude, double phase = 0.0)
{
    std::vector<float> x(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        x[size_t(i)] = float(amplitude * std::sin(2.0 * std::numbers::pi * frequency * double(i) / rate + phase));
    return x;
}

/// Uniform white noise of the given RMS.
inline std::vector<float> Noise(int64_t count, double rms, unsigned seed)
{
    std::mt19937 generator(seed);
    // Uniform noise in -h to h has an RMS of h / sqrt(3), so an RMS of 0.1 needs h = 0.173.
    const double half = rms * std::sqrt(3.0);
    std::uniform_real_distribution<double> d(-half, half);
    std::vector<float> x(static_cast<size_t>(count));
    for (auto& v : x)
        v = float(d(generator));
    return x;
}

// With a mean of 0 the standard deviation is the RMS; single samples can go far beyond it.
inline std::vector<float> Gaussian(int64_t count, double rms, unsigned seed)
{
    std::mt19937 generator(seed);
    std::normal_distribution<double> d(0.0, rms);
    std::vector<float> x(static_cast<size_t>(count));
    for (auto& v : x)
        v = float(d(generator));
    return x;
}

// Clears from `from` up to but not including `to`, cut at the end of the vector; `from` must not
// be negative.
inline void Silence(std::vector<float>& x, int64_t from, int64_t to)
{
    for (int64_t i = from; i < to && i < int64_t(x.size()); ++i)
        x[size_t(i)] = 0.0f;
}

inline double Db(double linear) { return 20.0 * std::log10(linear); }

} // namespace dsptest

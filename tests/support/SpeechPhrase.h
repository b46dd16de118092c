#pragma once
// A synthetic "phrase" for the speech alignment tests and bench: eight bursts (tones and noise,
// 80-300 ms) between gaps (50-200 ms), and the same phrase with each burst and gap stretched or
// squeezed by a known factor. Also what the tests measure of an aligned result: burst onsets and
// the frequency of a tone.

#include <cmath>
#include <cstdint>
#include <vector>

namespace speechphrase {

struct Burst {
    double hz;      ///< 0 for noise
    double seconds; ///< length
    double gapAfter;
};

/// The phrase: tones and noise in turn.
inline std::vector<Burst> Phrase()
{
    return {{500, 0.200, 0.120}, {0, 0.100, 0.080}, {750, 0.250, 0.150}, {0, 0.150, 0.060},
            {1000, 0.300, 0.200}, {0, 0.080, 0.100}, {620, 0.220, 0.050}, {0, 0.120, 0.0}};
}

/// Factors of each burst and each gap of the take to align (at most 25 % either way).
inline std::vector<double> BurstFactors() { return {1.20, 0.80, 1.25, 0.85, 0.75, 1.15, 1.10, 0.90}; }
inline std::vector<double> GapFactors() { return {0.80, 1.25, 0.90, 1.20, 0.75, 1.10, 1.25, 1.0}; }

constexpr double kLead = 0.100; ///< silence before the first burst and after the last

struct Take {
    std::vector<float> samples;
    std::vector<int64_t> onsets; ///< first sample of each burst
    std::vector<int64_t> lengths;
};

/// The phrase at `rate`, each burst scaled by burstFactors[i] and each gap by gapFactors[i]
/// (none for the reference). `repeats` strings that many phrases one after another (the bench's
/// long takes). Noise comes from a fixed generator, so every call gives the same samples.
inline Take MakeTake(int rate, const std::vector<double>& burstFactors = {}, const std::vector<double>& gapFactors = {},
                     int repeats = 1)
{
    const std::vector<Burst> phrase = Phrase();
    Take take;
    uint32_t noise = 12345;
    auto next = [&noise] {
        noise = noise * 1664525u + 1013904223u;
        return float(double(noise >> 8) / double(1 << 24) * 2.0 - 1.0);
    };
    auto silence = [&](double seconds) { take.samples.resize(take.samples.size() + size_t(std::llround(seconds * rate)), 0.0f); };
    silence(kLead);
    for (int r = 0; r < repeats; ++r)
        for (size_t b = 0; b < phrase.size(); ++b) {
            const double burstFactor = b < burstFactors.size() ? burstFactors[b] : 1.0;
            const double gapFactor = b < gapFactors.size() ? gapFactors[b] : 1.0;
            const int64_t n = std::llround(phrase[b].seconds * burstFactor * rate);
            const int64_t ramp = rate / 200; // 5 ms
            take.onsets.push_back(int64_t(take.samples.size()));
            take.lengths.push_back(n);
            for (int64_t i = 0; i < n; ++i) {
                double gain = 1.0;
                if (i < ramp)
                    gain = 0.5 - 0.5 * std::cos(M_PI * double(i) / double(ramp));
                else if (i >= n - ramp)
                    gain = 0.5 - 0.5 * std::cos(M_PI * double(n - 1 - i) / double(ramp));
                const double v = phrase[b].hz > 0 ? 0.5 * std::sin(2.0 * M_PI * phrase[b].hz * double(i) / rate)
                                                  : 0.3 * next();
                take.samples.push_back(float(v * gain));
            }
            const double gap = b + 1 < phrase.size() ? phrase[b].gapAfter : (r + 1 < repeats ? 0.150 : 0.0);
            silence(gap * gapFactor);
        }
    silence(kLead);
    return take;
}

/// Where bursts begin: the first 5 ms window whose RMS rises above `threshold` after at least
/// 30 ms below it.
inline std::vector<int64_t> Onsets(const std::vector<float>& x, int rate, double threshold = 0.05)
{
    const int64_t window = rate / 200;
    std::vector<int64_t> onsets;
    int64_t quiet = 0;
    const int64_t needQuiet = rate * 30 / 1000;
    for (int64_t at = 0; at + window <= int64_t(x.size()); at += window) {
        double sum = 0;
        for (int64_t i = at; i < at + window; ++i)
            sum += double(x[size_t(i)]) * x[size_t(i)];
        const bool loud = std::sqrt(sum / double(window)) > threshold;
        if (loud && quiet >= needQuiet)
            onsets.push_back(at);
        quiet = loud ? 0 : quiet + window;
        if (onsets.empty() && loud && at == 0)
            onsets.push_back(0);
    }
    return onsets;
}

/// The frequency of a tone in [from, from + count), from the first to the last upward zero
/// crossing (interpolated).
inline double ToneFrequency(const std::vector<float>& x, int rate, int64_t from, int64_t count)
{
    double first = -1, last = -1;
    int cycles = -1;
    for (int64_t i = std::max<int64_t>(from, 1); i < from + count && i < int64_t(x.size()); ++i)
        if (x[size_t(i - 1)] < 0.0f && x[size_t(i)] >= 0.0f) {
            const double t = double(i - 1) + double(-x[size_t(i - 1)]) / double(x[size_t(i)] - x[size_t(i - 1)]);
            if (first < 0)
                first = t;
            last = t;
            ++cycles;
        }
    return cycles > 0 ? double(cycles) * rate / (last - first) : 0.0;
}

} // namespace speechphrase

#pragma once
// A synthetic "phrase" for the speech alignment tests and bench: eight bursts (tones and noise,
// 80-300 ms) between gaps (50-200 ms), and the same phrase with each burst and gap stretched or
// squeezed by a known factor. A voiced phrase closer to speech: eight harmonic bursts (150-400 ms,
// each on its own fundamental, two formant peaks gliding through it) between pauses, and the same
// with its bursts moved and two of them lengthened. Also what the tests measure of an aligned
// result: burst onsets, the frequency of a tone and the fundamental of a voiced stretch.

#include <cmath>
#include <algorithm>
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

/// One voiced burst: fundamental, length, and where its two formant peaks start and end.
struct VoicedBurst {
    double f0;
    double seconds;
    double f1From, f1To, f2From, f2To;
};

inline std::vector<VoicedBurst> VoicedPhrase()
{
    return {{120, 0.200, 500, 750, 1500, 1100}, {150, 0.350, 700, 400, 1100, 1900},
            {180, 0.150, 350, 600, 2200, 1700}, {110, 0.300, 600, 800, 1000, 1300},
            {140, 0.250, 800, 500, 1300, 2100}, {165, 0.400, 450, 650, 1900, 1200},
            {130, 0.180, 650, 350, 1200, 2300}, {155, 0.280, 550, 700, 1700, 1400}};
}

constexpr double kVoicedLead = 0.400;  ///< silence before the first burst and after the last
constexpr double kVoicedPause = 0.500; ///< between bursts of the reference

/// The voiced phrase at `rate`: burst b starts shifts[b] seconds after where the reference has it
/// and lasts stretches[b] times its length (the reference with neither). The bursts keep their
/// order and at least 250 ms between them for shifts that differ by at most 0.25 s from one burst
/// to the next.
inline Take MakeVoicedTake(int rate, const std::vector<double>& shifts = {}, const std::vector<double>& stretches = {})
{
    const std::vector<VoicedBurst> phrase = VoicedPhrase();
    Take take;
    double referenceAt = kVoicedLead;
    for (size_t b = 0; b < phrase.size(); ++b) {
        const VoicedBurst& burst = phrase[b];
        const double at = referenceAt + (b < shifts.size() ? shifts[b] : 0.0);
        const int64_t start = std::llround(at * rate);
        const int64_t n = std::llround(burst.seconds * (b < stretches.size() ? stretches[b] : 1.0) * rate);
        referenceAt += burst.seconds + kVoicedPause;
        if (int64_t(take.samples.size()) < start + n)
            take.samples.resize(size_t(start + n), 0.0f);
        take.onsets.push_back(start);
        take.lengths.push_back(n);
        const int64_t ramp = rate / 100; // 10 ms
        const int harmonics = int(4000.0 / burst.f0);
        for (int64_t i = 0; i < n; ++i) {
            const double t = double(i) / double(n);
            const double f1 = burst.f1From + (burst.f1To - burst.f1From) * t;
            const double f2 = burst.f2From + (burst.f2To - burst.f2From) * t;
            double v = 0;
            for (int k = 1; k <= harmonics; ++k) {
                const double f = k * burst.f0;
                const double a = 0.15 + std::exp(-0.5 * std::pow((f - f1) / 120.0, 2)) +
                                 0.6 * std::exp(-0.5 * std::pow((f - f2) / 150.0, 2));
                v += a / std::sqrt(double(k)) * std::sin(2.0 * M_PI * f * double(i) / rate);
            }
            double gain = 1.0;
            if (i < ramp)
                gain = 0.5 - 0.5 * std::cos(M_PI * double(i) / double(ramp));
            else if (i >= n - ramp)
                gain = 0.5 - 0.5 * std::cos(M_PI * double(n - 1 - i) / double(ramp));
            take.samples[size_t(start + i)] = float(0.12 * v * gain);
        }
    }
    take.samples.resize(take.samples.size() + size_t(std::llround(kVoicedLead * rate)), 0.0f);
    return take;
}

/// The fundamental of a voiced stretch [from, from + count) between 60 and 400 Hz: the shortest
/// lag whose normalised autocorrelation comes within 10 % of the best, refined between its
/// neighbours. 0 when the stretch is silent or too short.
inline double Fundamental(const std::vector<float>& x, int rate, int64_t from, int64_t count)
{
    const int64_t shortest = rate / 400, longest = rate / 60;
    if (from < 0 || count <= 2 * longest || from + count > int64_t(x.size()))
        return 0.0;
    const int64_t span = count - longest;
    auto correlation = [&](int64_t lag) {
        double xy = 0, xx = 0, yy = 0;
        for (int64_t i = from; i < from + span; ++i) {
            xy += double(x[size_t(i)]) * x[size_t(i + lag)];
            xx += double(x[size_t(i)]) * x[size_t(i)];
            yy += double(x[size_t(i + lag)]) * x[size_t(i + lag)];
        }
        return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
    };
    std::vector<double> r(size_t(longest + 2), 0.0);
    double best = 0;
    for (int64_t lag = shortest - 1; lag <= longest + 1; ++lag) {
        r[size_t(lag)] = correlation(lag);
        if (lag >= shortest && lag <= longest)
            best = std::max(best, r[size_t(lag)]);
    }
    if (best <= 0.3)
        return 0.0;
    for (int64_t lag = shortest; lag <= longest; ++lag) {
        if (r[size_t(lag)] < 0.9 * best || r[size_t(lag)] < r[size_t(lag - 1)] || r[size_t(lag)] < r[size_t(lag + 1)])
            continue;
        const double a = r[size_t(lag - 1)], b = r[size_t(lag)], c = r[size_t(lag + 1)];
        const double denominator = a - 2 * b + c;
        const double offset = denominator != 0 ? 0.5 * (a - c) / denominator : 0.0;
        return double(rate) / (double(lag) + offset);
    }
    return 0.0;
}

} // namespace speechphrase

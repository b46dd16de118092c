#pragma once
// What libebur128 reads of planes of samples: the reference for the module's loudness figures.

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace loudnesstest {

using Planes = std::vector<std::vector<float>>;

struct Reference {
    double integrated = -HUGE_VAL; ///< LUFS
    double truePeakDb = -HUGE_VAL; ///< the highest channel's, dBTP
};

/// libebur128 over the planes, with its default channel map (L R C LFE Ls Rs for six channels).
inline Reference Measure(const Planes& planes, int rate)
{
    const size_t channels = planes.size();
    const size_t count = planes[0].size();
    ebur128_state* state = ebur128_init(unsigned(channels), unsigned(rate), EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    std::vector<float> frames(channels * 4096);
    for (size_t at = 0; at < count; at += 4096) {
        const size_t n = std::min<size_t>(4096, count - at);
        for (size_t i = 0; i < n; ++i)
            for (size_t c = 0; c < channels; ++c)
                frames[i * channels + c] = planes[c][at + i];
        ebur128_add_frames_float(state, frames.data(), n);
    }
    Reference r;
    ebur128_loudness_global(state, &r.integrated);
    double peak = 0.0;
    for (unsigned c = 0; c < channels; ++c) {
        double p = 0.0;
        ebur128_true_peak(state, c, &p);
        peak = std::max(peak, p);
    }
    r.truePeakDb = peak > 0.0 ? 20.0 * std::log10(peak) : -HUGE_VAL;
    ebur128_destroy(&state);
    return r;
}

/// Deterministic pink-ish noise (white noise through a one-pole low-pass), then scaled.
inline std::vector<float> PinkNoise(size_t count, double gain, unsigned seed)
{
    std::vector<float> x(count);
    uint32_t s = seed * 2654435761u + 1u;
    double y = 0.0;
    for (size_t i = 0; i < count; ++i) {
        s = s * 1664525u + 1013904223u;
        const double white = double(s >> 8) / double(1u << 24) * 2.0 - 1.0;
        y = 0.97 * y + 0.03 * white * 6.0;
        x[i] = float(gain * y);
    }
    return x;
}

inline std::vector<float> Tone(size_t count, double hz, int rate, double amplitude)
{
    std::vector<float> x(count);
    for (size_t i = 0; i < count; ++i)
        x[i] = float(amplitude * std::sin(2.0 * M_PI * hz * double(i) / rate));
    return x;
}

/// The planes scaled so that libebur128 reads `lufs`.
inline Planes ScaledTo(Planes planes, int rate, double lufs)
{
    const double now = Measure(planes, rate).integrated;
    const float gain = float(std::pow(10.0, (lufs - now) / 20.0));
    for (auto& plane : planes)
        for (float& v : plane)
            v *= gain;
    return planes;
}

} // namespace loudnesstest

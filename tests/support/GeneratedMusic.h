#pragma once
// Music made for the remix tests: 120 beats per minute in 4/4, four two-bar sections of different
// chords (C major, A minor, F major, G major) repeated, over a drum pattern of a kick on every
// beat, a snare on beats 2 and 4 and a hi-hat on every eighth. Every beat starts exactly on the
// grid (beat k at k / 2 seconds). Deterministic: the noise is a fixed linear congruence.

#include <cmath>
#include <cstdint>
#include <vector>

namespace hvtest {

/// Seconds of a beat of the generated music.
constexpr double kMusicBeatSeconds = 0.5;

/// `channels` channels (the same music, the second slightly quieter) of `seconds` at `rate`.
inline std::vector<std::vector<float>> GenerateMusic(int rate, double seconds, int channels = 2)
{
    const int64_t length = int64_t(seconds * rate);
    std::vector<float> mono(static_cast<size_t>(length), 0.0f);
    constexpr double pi = 3.14159265358979323846;
    // Chord tones in Hz for each section (two bars = four seconds each).
    const double chords[4][3] = {{261.63, 329.63, 392.00},  // C E G
                                 {220.00, 261.63, 329.63},  // A C E
                                 {174.61, 220.00, 261.63},  // F A C
                                 {196.00, 246.94, 293.66}}; // G B D
    for (int64_t i = 0; i < length; ++i) {
        const double t = double(i) / rate;
        const int section = int(t / 4.0) % 4;
        double value = 0.0;
        for (double f : chords[section])
            value += 0.08 * std::sin(2.0 * pi * f * t);
        mono[size_t(i)] = float(value);
    }
    uint32_t noise = 12345u;
    const auto next = [&noise] {
        noise = noise * 1664525u + 1013904223u;
        return float(int32_t(noise >> 8) - (1 << 23)) / float(1 << 23);
    };
    const int64_t beat = int64_t(kMusicBeatSeconds * rate);
    for (int64_t b = 0; b * beat < length; ++b) {
        // Kick: a falling sine.
        for (int64_t i = 0; i < int64_t(0.15 * rate) && b * beat + i < length; ++i) {
            const double t = double(i) / rate;
            const double phase = 2.0 * pi * (50.0 * t + 70.0 * (1.0 - std::exp(-t * 30.0)) / 30.0);
            mono[size_t(b * beat + i)] += float(0.5 * std::exp(-t * 25.0) * std::sin(phase));
        }
        // Snare on beats 2 and 4.
        if (b % 2 == 1)
            for (int64_t i = 0; i < int64_t(0.12 * rate) && b * beat + i < length; ++i)
                mono[size_t(b * beat + i)] += 0.3f * float(std::exp(-double(i) / rate * 30.0)) * next();
        // Hi-hat on every eighth.
        for (int half = 0; half < 2; ++half) {
            const int64_t start = b * beat + half * beat / 2;
            float previous = 0.0f;
            for (int64_t i = 0; i < int64_t(0.03 * rate) && start + i < length; ++i) {
                const float n = next();
                mono[size_t(start + i)] += 0.15f * float(std::exp(-double(i) / rate * 120.0)) * (n - previous);
                previous = n;
            }
        }
    }
    std::vector<std::vector<float>> out(static_cast<size_t>(channels), mono);
    for (size_t c = 1; c < out.size(); ++c)
        for (float& v : out[c])
            v *= 0.9f;
    return out;
}

} // namespace hvtest

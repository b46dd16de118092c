/*
 * Synthesizes repeatable test audio into one buffer per channel and streams such buffers to a
 * 32-bit float WAV through libsndfile. Samples stay planar in memory, and only the writer
 * interleaves them, a chunk at a time.
 */
#include "common/SourceAudio.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>

namespace hvbench {

ChannelBuffers MakeTones(int channels, int64_t frames, int rate, ToneLevels levels)
{
    ChannelBuffers source(size_t(channels), std::vector<float>(size_t(frames), 0.0f));
    std::vector<std::thread> workers;
    // Each worker fills only its own inner vector and the outer one is never resized, so no lock
    // is needed.
    for (int c = 0; c < channels; ++c)
        workers.emplace_back([c, rate, levels, &source] {
            std::vector<float>& x = source[size_t(c)];
            const double f1 = c == 0 ? 220.0 : 330.0, f2 = c == 0 ? 1500.0 : 2750.0;
            // The fixed seed makes every run produce the same samples; adding the channel number
            // keeps the channels' noise different.
            uint32_t noise = 12345u + uint32_t(c);
            for (size_t i = 0; i < x.size(); ++i) {
                const double t = double(i) / rate;
                noise = noise * 1664525u + 1013904223u;
                // The top 24 bits scale to [-0.5, 0.5), so a noise level of 0.02 adds at most 0.01
                // either way.
                x[i] = float(levels.first * std::sin(2 * std::numbers::pi * f1 * t) +
                             levels.second * std::sin(2 * std::numbers::pi * f2 * t) +
                             levels.noise * (double(noise >> 8) / 16777216.0 - 0.5));
            }
        });
    for (auto& w : workers)
        w.join();
    return source;
}

// Every buffer must hold at least `frames` samples.
bool WriteFloatWav(const std::string& path, const ChannelBuffers& channels, int rate, int64_t frames)
{
    constexpr size_t kChunk = 65536;
    const size_t count = channels.size();
    SF_INFO info{};
    info.channels = int(count);
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> interleaved(kChunk * count);
    bool ok = true;
    for (int64_t at = 0; ok && at < frames; at += int64_t(kChunk)) {
        // The last chunk may be short: 100000 frames go out as 65536, then 34464.
        const size_t n = size_t(std::min<int64_t>(int64_t(kChunk), frames - at));
        for (size_t i = 0; i < n; ++i)
            for (size_t c = 0; c < count; ++c)
                interleaved[i * count + c] = channels[c][size_t(at) + i];
        ok = sf_writef_float(file, interleaved.data(), sf_count_t(n)) == sf_count_t(n);
    }
    // Closing comes first in the expression so the handle is released even after a failed write.
    return sf_close(file) == 0 && ok;
}

double BuffersMB(const ChannelBuffers& buffers)
{
    double bytes = 0;
    for (const auto& v : buffers)
        bytes += double(v.capacity()) * sizeof(float);
    return bytes / (1 << 20);
}

} // namespace hvbench

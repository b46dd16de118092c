#pragma once
// The generated source audio of the benchmarks that compare with sox: a few tones and a little
// noise per channel, kept as plain float buffers and written to a float WAV file for the tool.

#include <cstdint>
#include <string>
#include <vector>

namespace hvbench {

using ChannelBuffers = std::vector<std::vector<float>>;

/// The levels of the two tones and of the noise (peak of each, relative to full scale).
struct ToneLevels {
    double first = 0;
    double second = 0;
    double noise = 0;
};

/// `frames` samples per channel at `rate`: channel 0 holds 220 Hz and 1500 Hz, the others 330 Hz and
/// 2750 Hz, each with its own noise. One thread per channel.
ChannelBuffers MakeTones(int channels, int64_t frames, int rate, ToneLevels levels);

/// Writes the first `frames` samples of every channel as a float WAV file; false when it cannot.
bool WriteFloatWav(const std::string& path, const ChannelBuffers& channels, int rate, int64_t frames);

/// The memory the buffers hold (their capacity), in MB.
double BuffersMB(const ChannelBuffers& buffers);

} // namespace hvbench

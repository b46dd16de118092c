#pragma once
// M4A files of AAC audio, written through the container and codec libraries (their own AAC
// encoder, the MPEG-4 muxer in its M4A form).

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace hbe::detail {

/// Fills `planes` (one per channel) with `count` frames from frame `at` of the audio to write.
using PlanarSource = std::function<void(int64_t at, int64_t count, float* const* planes)>;

/// Why audio of that layout cannot go into an M4A file; empty when it can.
std::string M4aRefusal(int channels, int rate, int bitRateKbps);

/// The file's tags: (key, UTF-8 text) pairs of the muxer's names ("title", "artist", "album",
/// "date").
using M4aTags = std::vector<std::pair<std::string, std::string>>;

/// Writes `length` frames as an M4A file at `path` (an existing file is overwritten). `keepGoing`
/// hears the frames written so far between blocks; false stops the write, which then fails.
bool WriteM4aFile(const std::string& path, int channels, int rate, int64_t length, int bitRateKbps,
                  const M4aTags& tags, const PlanarSource& source, const std::function<bool(int64_t done)>& keepGoing,
                  std::string& error);

} // namespace hbe::detail

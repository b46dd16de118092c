#pragma once
// ffmpeg's EBU R 128 meter as a second opinion on what our meters read of a written file.

#include <string>

namespace hvtest {

/// What ffmpeg's meter reads of a file: its integrated loudness (LUFS, to a tenth) and the highest
/// true peak of its channels (dBTP).
struct FfmpegReading {
    double integrated = -1000.0;
    double truePeakDb = -1000.0;
    bool read = false; ///< ffmpeg ran and printed its summary
};

/// True when an ffmpeg program is on the PATH; tests that need one skip without it.
bool HasFfmpeg();
FfmpegReading FfmpegEbur128(const std::string& path);

} // namespace hvtest

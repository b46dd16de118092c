#pragma once
// The bit rate of an MP3 file, from the header of its first frame (after an ID3v2 tag) and, for a
// file of a variable rate, from the frame and byte counts of the info frame an encoder leaves at
// its start. Reads a few kilobytes of outside bytes; every offset is checked.

#include <cstdint>

namespace hbe::detail {

struct Mp3BitRate {
    /// Bits per second: the first frame's, or the average of a file of a variable rate.
    int64_t bitsPerSecond = 0;
    bool variable = false;
};

/// False when no Layer III frame starts within the first 64 KiB after the tag.
bool ReadMp3BitRate(int fd, int64_t fileSize, Mp3BitRate& rate);

} // namespace hbe::detail

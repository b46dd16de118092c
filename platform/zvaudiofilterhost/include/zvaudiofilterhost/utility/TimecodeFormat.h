#pragma once
// The effects host's time display format. Its numbers are those of the media types' format
// (zvmediatypes/utility/TimecodeFormat.h), so a host converts one into the other by value.

#include <cstdint>

namespace zvaudiofilterhost::utility {

enum TimecodeFormat : int32_t {
    kTimecodeFormat_Decimal = 0,
    kTimecodeFormat_Samples = 1,
    kTimecodeFormat_Seconds = 2,
    kTimecodeFormat_CompactDisc = 3,
    kTimecodeFormat_SMPTE = 4,
    kTimecodeFormat_SMPTE24 = 5,
    kTimecodeFormat_SMPTE25 = 6,
    kTimecodeFormat_SMPTE2997 = 7,
    kTimecodeFormat_SMPTE2997Drop = 8,
    kTimecodeFormat_SMPTE30 = 9,
    kTimecodeFormat_BarsBeats = 10,
    kTimecodeFormat_Frames = 11,
};

} // namespace zvaudiofilterhost::utility

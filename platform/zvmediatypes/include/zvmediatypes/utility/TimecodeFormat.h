#pragma once
// A time display format. The numbers are what settings files and sessions store, so they never
// change. ConvertSamplesToTimecode (TimecodeConversion.h) shows a time in each of them.

#include <cstdint>

namespace zvmediatypes::utility {

enum TimecodeFormat : int32_t {
    kTimecodeFormat_Decimal = 0,        ///< minutes and seconds with milliseconds: "m:ss.ddd", "h:mm:ss.ddd"
    kTimecodeFormat_Samples = 1,        ///< the sample count
    kTimecodeFormat_Seconds = 2,        ///< seconds with milliseconds: "s.ddd"
    kTimecodeFormat_CompactDisc = 3,    ///< minutes, seconds and CD frames (75 a second): "m:ss:ff"
    kTimecodeFormat_SMPTE = 4,          ///< "hh:mm:ss:ff" at the frame rate given with the format
    kTimecodeFormat_SMPTE24 = 5,        ///< "hh:mm:ss:ff" at 24 frames a second
    kTimecodeFormat_SMPTE25 = 6,        ///< "hh:mm:ss:ff" at 25 frames a second
    kTimecodeFormat_SMPTE2997 = 7,      ///< 29.97 frames a second, labelled 30 a second: "hh:mm:ss:ff"
    kTimecodeFormat_SMPTE2997Drop = 8,  ///< 29.97 drop-frame labels: "hh:mm:ss;ff"
    kTimecodeFormat_SMPTE30 = 9,        ///< "hh:mm:ss:ff" at 30 frames a second
    kTimecodeFormat_BarsBeats = 10,     ///< bars, beats and ticks of the beat information: "1:1.00"
    kTimecodeFormat_Frames = 11,        ///< the frame count at the frame rate given with the format
};

} // namespace zvmediatypes::utility

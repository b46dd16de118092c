#pragma once
// The performance counter: ticks of std::chrono::steady_clock.

#include <cstdint>

namespace zvcore::utility::HighPrecisionTime {

uint64_t GetTickCount();
double ConvertTimeStampToSeconds(int64_t ticks);
int64_t ConvertSecondsToTimeStamp(double seconds);

} // namespace zvcore::utility::HighPrecisionTime

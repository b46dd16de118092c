#include "zvcore/utility/HighPrecisionTime.h"

#include <chrono>

namespace zvcore::utility::HighPrecisionTime {

using Clock = std::chrono::steady_clock;

uint64_t GetTickCount() { return static_cast<uint64_t>(Clock::now().time_since_epoch().count()); }

double ConvertTimeStampToSeconds(int64_t ticks)
{
    return std::chrono::duration<double>(Clock::duration(ticks)).count();
}

int64_t ConvertSecondsToTimeStamp(double seconds)
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)).count();
}

} // namespace zvcore::utility::HighPrecisionTime

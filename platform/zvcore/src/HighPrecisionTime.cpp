/*
 * Reads the steady clock in its native ticks and converts ticks to and from seconds, with a
 * process-wide manual override: while a ScopedManualTickCount is alive, every thread reads its
 * counter instead of the clock. Each scope saves the state it found and puts it back, so nested
 * scopes must end in reverse order.
 */
#include "zvcore/utility/HighPrecisionTime.h"

#include <atomic>
#include <chrono>

namespace zvcore::utility::HighPrecisionTime {

using Clock = std::chrono::steady_clock;

namespace {
std::atomic<bool> gManual{false};
std::atomic<uint64_t> gManualTicks{0};
} // namespace

uint64_t GetTickCount()
{
    if (gManual.load(std::memory_order_acquire))
        return gManualTicks.load(std::memory_order_acquire);
    return static_cast<uint64_t>(Clock::now().time_since_epoch().count());
}

double ConvertTimeStampToSeconds(int64_t ticks)
{
    return std::chrono::duration<double>(Clock::duration(ticks)).count();
}

double ConvertTimeStampToMilliSeconds(int64_t ticks)
{
    return std::chrono::duration<double, std::milli>(Clock::duration(ticks)).count();
}

int64_t ConvertSecondsToTimeStamp(double seconds)
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)).count();
}

ScopedManualTickCount::ScopedManualTickCount(uint64_t start)
    : previousActive_(gManual.load()), previousTicks_(gManualTicks.load())
{
    // The ticks are stored before the flag is raised, so a reader that sees the flag set also sees
    // this start value.
    gManualTicks.store(start, std::memory_order_release);
    gManual.store(true, std::memory_order_release);
}

ScopedManualTickCount::~ScopedManualTickCount()
{
    gManualTicks.store(previousTicks_, std::memory_order_release);
    gManual.store(previousActive_, std::memory_order_release);
}

void ScopedManualTickCount::Set(uint64_t ticks) { gManualTicks.store(ticks, std::memory_order_release); }

void ScopedManualTickCount::Advance(int64_t ticks)
{
    // A negative step wraps modulo 2^64 and so moves the counter back: 100 advanced by -30 gives
    // 70.
    gManualTicks.fetch_add(static_cast<uint64_t>(ticks), std::memory_order_acq_rel);
}

void ScopedManualTickCount::AdvanceSeconds(double seconds) { Advance(ConvertSecondsToTimeStamp(seconds)); }

uint64_t ScopedManualTickCount::Get() const { return gManualTicks.load(std::memory_order_acquire); }

} // namespace zvcore::utility::HighPrecisionTime

#pragma once
// The performance counter: ticks of std::chrono::steady_clock.

#include <cstdint>

namespace zvcore::utility::HighPrecisionTime {

uint64_t GetTickCount();
double ConvertTimeStampToSeconds(int64_t ticks);
double ConvertTimeStampToMilliSeconds(int64_t ticks);
int64_t ConvertSecondsToTimeStamp(double seconds);

/// For a test: while one lives, GetTickCount returns the count it is given instead of the clock's,
/// on every thread, so code that measures time between ticks can be stepped exactly. A nested
/// scope puts the outer count back on destruction.
class ScopedManualTickCount {
public:
    explicit ScopedManualTickCount(uint64_t start = 0);
    ~ScopedManualTickCount();
    ScopedManualTickCount(const ScopedManualTickCount&) = delete;
    ScopedManualTickCount& operator=(const ScopedManualTickCount&) = delete;

    void Set(uint64_t ticks);
    void Advance(int64_t ticks);
    /// Moves the count by ConvertSecondsToTimeStamp(seconds).
    void AdvanceSeconds(double seconds);
    uint64_t Get() const;

private:
    bool previousActive_;
    uint64_t previousTicks_;
};

} // namespace zvcore::utility::HighPrecisionTime

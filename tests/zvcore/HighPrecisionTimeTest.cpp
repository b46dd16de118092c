// The performance counter and its manual override for tests.
#include <thread>

#include <gtest/gtest.h>

#include "zvcore/utility/HighPrecisionTime.h"

namespace hpt = zvcore::utility::HighPrecisionTime;

TEST(HighPrecisionTime, AManualCountStandsInForTheClockOnEveryThread)
{
    const uint64_t before = hpt::GetTickCount();
    {
        hpt::ScopedManualTickCount ticks(1000);
        EXPECT_EQ(hpt::GetTickCount(), 1000u);
        ticks.AdvanceSeconds(1.5);
        const uint64_t start = 1000;
        uint64_t seen = 0;
        std::thread([&] { seen = hpt::GetTickCount(); }).join();
        EXPECT_EQ(seen, hpt::GetTickCount());
        // Exactly 1.5 seconds, as code comparing against 1.5 sees it.
        EXPECT_EQ(hpt::ConvertTimeStampToSeconds(static_cast<int64_t>(seen - start)), 1.5);
        EXPECT_EQ(hpt::ConvertTimeStampToMilliSeconds(static_cast<int64_t>(seen - start)), 1500.0);
        {
            hpt::ScopedManualTickCount inner(7);
            EXPECT_EQ(hpt::GetTickCount(), 7u);
        }
        EXPECT_EQ(hpt::GetTickCount(), seen); // the outer count is back
        ticks.Set(5);
        ticks.Advance(-2);
        EXPECT_EQ(ticks.Get(), 3u);
    }
    EXPECT_GE(hpt::GetTickCount(), before); // the clock again
}

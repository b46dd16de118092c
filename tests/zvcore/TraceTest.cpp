/*
 * Checks how trace lines are composed, which channels and levels let them through, and how failed
 * checks are reported by the same route. Channel rules and the master handler are shared by the
 * whole process, so the fixture starts each test without rules, collects lines in memory and puts
 * the previous handler back.
 */
#include <gtest/gtest.h>

#include "zvcore/debug/Assert.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/threads/Threads.h"

using namespace zvcore::debug;

namespace {

class Collector : public TraceHandler {
public:
    void HandleTrace(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

class TraceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearTraceChannels();
        previous_ = InstallMasterTraceHandler(&collector);
    }
    void TearDown() override
    {
        // Must come before the fixture is destroyed, or the process would keep a pointer to a dead
        // collector.
        InstallMasterTraceHandler(previous_);
        ClearTraceChannels();
    }
    Collector collector;

private:
    TraceHandler* previous_ = nullptr;
};

} // namespace

TEST_F(TraceFixture, ComposesTheLine)
{
    const std::string tid = std::to_string(zvcore::threads::GetCurrentThreadID());
    EXPECT_EQ(ComposeTraceLine("HvLog.Startup", 5, "hello"), "<" + tid + "> <HvLog.Startup> <5> hello\r\n");
}

TEST_F(TraceFixture, ChannelRulesDecide)
{
    EXPECT_FALSE(TraceEnabled("HvLog.Startup", 5));
    EnableTraceChannel("HvLog.*", 5);
    EXPECT_TRUE(TraceEnabled("HvLog.Startup", 5));
    // The level in a rule is the highest it lets through: 5 passes, 6 does not.
    EXPECT_FALSE(TraceEnabled("HvLog.Startup", 6));
    EXPECT_FALSE(TraceEnabled("app::Serializer", 1));
    // The exact name switched off here wins over the wildcard enabled earlier.
    DisableTraceChannel("HvLog.Shutdown");
    EXPECT_FALSE(TraceEnabled("HvLog.Shutdown", 1));
    InstallMasterTraceHandler(nullptr);
    // With true as the last argument a missing handler is enough to say no; with false the rules
    // alone decide.
    EXPECT_FALSE(TraceEnabled("HvLog.Startup", 5, true));
    EXPECT_TRUE(TraceEnabled("HvLog.Startup", 5, false));
    InstallMasterTraceHandler(&collector);
}

TEST_F(TraceFixture, CallSiteCacheFollowsTheChangeCount)
{
    static const TraceChannel site("HvLog.Startup", 5);
    // This first use settles the call site as off. The changed count after the next rule makes it
    // decide anew, so the same object then lets its line through.
    site("before");
    EXPECT_TRUE(collector.lines.empty());
    const uint32_t count = TraceChangeCount();
    EnableTraceChannel("*");
    EXPECT_NE(TraceChangeCount(), count);
    site("after");
    ASSERT_EQ(collector.lines.size(), 1u);
    EXPECT_NE(collector.lines[0].find("<HvLog.Startup> <5> after\r\n"), std::string::npos);
    ClearTraceChannels();
    site("off again");
    EXPECT_EQ(collector.lines.size(), 1u);
}

TEST_F(TraceFixture, FailedChecksAreReportedAndTheCallerGoesOn)
{
    EnableTraceChannel("zvcore.Assert");
    ::setenv("HV_QUIET_ASSERTS", "1", 1);
    // The count runs for the whole process, so the test compares differences and not absolute
    // values.
    const uint64_t before = FailedCheckCount();
    auto guarded = [](int x) -> bool {
        // HV_CHECK yields the condition's value, so the caller can report a failure and still
        // leave by its own path.
        if (!HV_CHECK(x > 0, "x must be positive"))
            return false;
        return true;
    };
    EXPECT_FALSE(guarded(-1));
    EXPECT_TRUE(guarded(1));
    EXPECT_EQ(FailedCheckCount(), before + 1);
    ASSERT_EQ(collector.lines.size(), 1u);
    EXPECT_NE(collector.lines[0].find("x must be positive"), std::string::npos);
    bool silence = true;
    // The channel is still on, yet with the flag already true no second line is added.
    BreakAfterContractDialog(&silence, "c", "m", "f", 1, "fn");
    EXPECT_EQ(collector.lines.size(), 1u);
    ::unsetenv("HV_QUIET_ASSERTS");
}

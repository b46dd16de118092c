#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "RecordingLogger.h"
#include "Telvo/IdleTimeEvent.h"
#include "zvcore/config/UsageLogger.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/ScopedManualClock.h"

namespace {

using hvtest::LoggedEvent;
using namespace std::chrono_literals;

// The tracker lives for the whole process: every test ends with its countdown run out.
class IdleTimeEvent : public ::testing::Test {
protected:
    void SetUp() override { zvcore::config::UsageLogger::Set(logger); }
    void TearDown() override
    {
        EndCountdown();
        zvcore::config::UsageLogger::Set(nullptr);
    }
    void Advance(std::chrono::milliseconds step)
    {
        clock.Advance(step);
        zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
    }
    void EndCountdown() { Advance(60000ms); }

    zvcore::threads::ScopedManualClock clock;
    std::shared_ptr<hvtest::RecordingLogger> logger = std::make_shared<hvtest::RecordingLogger>();
};

TEST_F(IdleTimeEvent, OneEventPerCountdownCarryingTheLastAction)
{
    app::IdleTimeEvent("Cut");
    Advance(30000ms);
    app::IdleTimeEvent("Paste"); // does not start the countdown again
    Advance(29999ms);
    EXPECT_TRUE(logger->events.empty());
    Advance(1ms);
    ASSERT_EQ(logger->events.size(), 1u);
    EXPECT_EQ(logger->events[0], (LoggedEvent{"Action", "Activity", "Paste", "", true}));

    EndCountdown();
    EXPECT_EQ(logger->events.size(), 1u) << "no action, no countdown";
    app::IdleTimeEvent("Undo");
    EndCountdown();
    ASSERT_EQ(logger->events.size(), 2u);
    EXPECT_EQ(logger->events[1].value, "Undo");
}

TEST_F(IdleTimeEvent, EmptyActionGivesAnEmptyValue)
{
    app::IdleTimeEvent("");
    EndCountdown();
    ASSERT_EQ(logger->events.size(), 1u);
    EXPECT_EQ(logger->events[0].value, "");
}

TEST_F(IdleTimeEvent, WithoutALoggerTheCountdownEndsSilentlyAndRearms)
{
    zvcore::config::UsageLogger::Set(nullptr);
    app::IdleTimeEvent("Lost");
    EndCountdown();
    EXPECT_TRUE(logger->events.empty());

    zvcore::config::UsageLogger::Set(logger);
    app::IdleTimeEvent("Found");
    EndCountdown();
    ASSERT_EQ(logger->events.size(), 1u);
    EXPECT_EQ(logger->events[0].value, "Found");
}

TEST_F(IdleTimeEvent, AnActionWhileTheEventIsLoggedIsIgnored)
{
    logger->onEvent = [] { app::IdleTimeEvent("Inner"); };
    app::IdleTimeEvent("Outer");
    EndCountdown();
    logger->onEvent = nullptr;
    ASSERT_EQ(logger->events.size(), 1u);
    EXPECT_EQ(logger->events[0].value, "Outer");

    EndCountdown();
    EXPECT_EQ(logger->events.size(), 1u) << "the inner action armed nothing";
    app::IdleTimeEvent("Next");
    EndCountdown();
    ASSERT_EQ(logger->events.size(), 2u);
    EXPECT_EQ(logger->events[1].value, "Next");
}

} // namespace

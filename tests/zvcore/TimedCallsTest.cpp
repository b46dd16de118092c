/*
 * Runs delayed calls, idle countdowns and calls between threads through the one process-wide
 * queue, with the test thread as the main thread that pumps it. Time moves by the manual clock, so
 * a test steps to just before a due time, checks, then steps onto it. A worker that only posts can
 * be joined before pumping. A worker that waits for a result must be served by pumping first, with
 * an atomic flag telling the pump when to stop.
 */
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/bind/bind.hpp>
#include <gtest/gtest.h>

#include "zvcore/threads/AsyncEventLoopAdaptor.h"
#include "zvcore/threads/Gate.h"
#include "zvcore/threads/IdleCountdownTimer.h"
#include "zvcore/threads/MainThreadCall.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/QueueOnlyOnce.h"
#include "zvcore/threads/ScopedManualClock.h"
#include "zvcore/threads/ThreadPool.h"
#include "zvcore/threads/Threads.h"

using namespace std::chrono_literals;
using namespace zvcore::threads;

namespace {

// The process's queue on a manual clock, pumped by this (the main) thread.
class MainQueueTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterMainThread(); }

    MainThreadQueue& queue = MainThreadQueue::Get();
    // Constructed with the fixture, so the manual clock is already in force when SetUp and the
    // test body run.
    ScopedManualClock clock;
};

using QueueOnlyOnceTest = MainQueueTest;
using IdleCountdownTimerTest = MainQueueTest;
using MainThreadCallTest = MainQueueTest;

} // namespace

TEST_F(QueueOnlyOnceTest, TwoSchedulesBeforeTheRunGiveOneCall)
{
    int runs = 0;
    auto call = QueueOnlyOnce::Create([&] { ++runs; }, GetRegisteredMainThread(), 200);
    call->Schedule();
    call->Schedule();
    EXPECT_TRUE(call->IsScheduled());
    // 199 + 1 lands exactly on the delay of 200, which pins both sides of the boundary: nothing
    // runs one millisecond early, and a call due at the very end of a RunFor still runs in it.
    queue.RunFor(199ms);
    EXPECT_EQ(runs, 0) << "the delay is honoured";
    queue.RunFor(1ms);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(call->IsScheduled());
    call->Schedule();
    queue.RunFor(200ms);
    EXPECT_EQ(runs, 2) << "once run, it can be scheduled again";
}

TEST_F(QueueOnlyOnceTest, ACallbackCanScheduleItsOwnObjectAgain)
{
    int runs = 0;
    boost::shared_ptr<QueueOnlyOnce> call;
    // The lambda must capture the pointer by reference: it is still empty while Create's arguments
    // are built, so a copy would stay null.
    call = QueueOnlyOnce::Create(
        [&] {
            if (++runs < 3)
                call->Schedule();
        },
        GetRegisteredMainThread(), 100);
    call->Schedule();
    // Each run needs another 100 ms, so three runs use 300 of the 1000 ms; the rest would expose
    // an unwanted fourth.
    queue.RunFor(1000ms);
    EXPECT_EQ(runs, 3);
    call.reset();
}

TEST_F(QueueOnlyOnceTest, DroppingTheObjectCancelsTheWaitingCall)
{
    int runs = 0;
    auto call = QueueOnlyOnce::Create([&] { ++runs; }, GetRegisteredMainThread(), 50);
    call->Schedule();
    // The waiting queue entry does not keep the object alive. It stays in the queue, comes due at
    // 50 ms and then finds nothing to call.
    call.reset();
    EXPECT_EQ(queue.PendingCount(), 1u) << "the queue is not searched";
    queue.RunFor(100ms);
    EXPECT_EQ(runs, 0);
}

TEST_F(QueueOnlyOnceTest, TheObjectOutlivesACallbackThatDropsTheLastReference)
{
    boost::shared_ptr<QueueOnlyOnce> call;
    bool ran = false;
    call = QueueOnlyOnce::Create(
        [&] {
            // This drops the last outside reference while the callback is still running. The next
            // line goes through the lambda's captures, so the object has to stay alive until the
            // callback returns.
            call.reset();
            ran = true;
        },
        GetRegisteredMainThread(), 0);
    call->Schedule();
    queue.RunUntilIdle();
    EXPECT_TRUE(ran);
}

TEST_F(QueueOnlyOnceTest, ARefusedPostLeavesItSchedulable)
{
    auto adaptor = AdaptCurrentEventLoopAsExecutor(true);
    int runs = 0;
    auto call = QueueOnlyOnce::Create([&] { ++runs; }, adaptor, 0);
    // Shut down before Schedule, so the post is refused. The scheduled mark must then be taken
    // back, or later calls to Schedule would be mistaken for repeats of a waiting one.
    adaptor->Shutdown();
    call->Schedule();
    EXPECT_FALSE(call->IsScheduled());
}

TEST_F(QueueOnlyOnceTest, RacingSchedulesFromWorkersPostOnce)
{
    std::atomic<int> runs{0};
    auto call = QueueOnlyOnce::Create([&] { ++runs; }, GetRegisteredMainThread(), 10);
    std::vector<std::thread> workers;
    for (int i = 0; i < 8; ++i)
        workers.emplace_back([&] {
            for (int k = 0; k < 100; ++k)
                call->Schedule();
        });
    // Nothing pumps the queue until all workers have ended, so no run can fall between two
    // schedules: 8 * 100 calls meet one waiting entry and give exactly one run.
    for (auto& worker : workers)
        worker.join();
    queue.RunFor(10ms);
    EXPECT_EQ(runs.load(), 1);
}

TEST_F(QueueOnlyOnceTest, AnEmptyCallbackThrowsOnTheExecutor)
{
    auto call = QueueOnlyOnce::Create(boost::function<void()>(), GetRegisteredMainThread(), 0);
    // Called directly instead of through the queue, so that the exception reaches this thread's
    // EXPECT_THROW.
    EXPECT_THROW(QueueOnlyOnce::RunScheduled(boost::weak_ptr<QueueOnlyOnce>(call)),
                 boost::bad_function_call);
}

TEST_F(IdleCountdownTimerTest, SignalsOnceWhenTheCountdownEnds)
{
    IdleCountdownTimer timer;
    int fired = 0;
    // Declared after the timer and the counter, so it disconnects before either of them goes away.
    boost::signals2::scoped_connection connection = timer.GetSignal().connect([&] { ++fired; });
    timer.SetDuration(60000);
    EXPECT_EQ(timer.GetDuration(), 60000);
    EXPECT_FALSE(timer.IsArmed());
    timer.ArmTimer();
    EXPECT_TRUE(timer.IsArmed());
    queue.RunFor(59999ms);
    EXPECT_EQ(fired, 0);
    queue.RunFor(1ms);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.IsArmed());
    // Two more full durations, enough for a repeating timer to show itself.
    queue.RunFor(120000ms);
    EXPECT_EQ(fired, 1) << "one signal per arming";
}

TEST_F(IdleCountdownTimerTest, ArmingAgainRestartsTheCountdown)
{
    IdleCountdownTimer timer;
    int fired = 0;
    boost::signals2::scoped_connection connection = timer.GetSignal().connect([&] { ++fired; });
    timer.SetDuration(100);
    timer.ArmTimer();
    queue.RunFor(60ms);
    timer.ArmTimer();
    // Now at 120 ms: the first countdown would have ended at 100, while the second, armed at 60,
    // ends at 160. The 40 ms that follow reach it exactly.
    queue.RunFor(60ms);
    EXPECT_EQ(fired, 0);
    queue.RunFor(40ms);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(queue.PendingCount(), 0u) << "the first countdown was withdrawn";
}

TEST_F(IdleCountdownTimerTest, ASlotMayArmTheTimerAgain)
{
    IdleCountdownTimer timer;
    int fired = 0;
    boost::signals2::scoped_connection connection = timer.GetSignal().connect([&] {
        // Arming from inside the signal has to work although the countdown is just ending. The
        // third signal does not arm again, so the count stops at 3.
        if (++fired < 3)
            timer.ArmTimer();
    });
    timer.SetDuration(10);
    timer.ArmTimer();
    queue.RunFor(100ms);
    EXPECT_EQ(fired, 3);
}

TEST_F(IdleCountdownTimerTest, DestroyingTheTimerEndsTheCountdownSilently)
{
    int fired = 0;
    {
        IdleCountdownTimer timer;
        // Dropping the returned connection does not disconnect the slot, so silence later comes
        // from the timer's destruction alone.
        timer.GetSignal().connect([&] { ++fired; });
        timer.SetDuration(-5); // counts as 0
        EXPECT_EQ(timer.GetDuration(), 0);
        // The countdown of 0 is due at once, but nothing pumps the queue before the timer is
        // destroyed at the end of this block.
        timer.ArmTimer();
    }
    queue.RunFor(10ms);
    EXPECT_EQ(fired, 0);
}

TEST_F(MainThreadCallTest, AWorkerGetsTheValueComputedOnTheMainThread)
{
    const uint64_t mainThread = GetCurrentThreadID();
    std::optional<uint64_t> ranOn;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        ranOn = CallFunctionOnMainThreadForResult<uint64_t>([] { return GetCurrentThreadID(); },
                                                            10000);
        finished = true;
    });
    // Pump before joining: the worker is blocked until this thread runs its call. Joining first
    // would hold both up until the time-out and leave ranOn empty.
    EXPECT_TRUE(queue.RunUntil([&] { return finished.load(); }, 10s));
    worker.join();
    ASSERT_TRUE(ranOn.has_value());
    EXPECT_EQ(*ranOn, mainThread);
}

TEST_F(MainThreadCallTest, TimesOutAndNeverRunsWhenTheMainThreadDoesNotPump)
{
    bool ran = false;
    // Starts as true, so the false expected below must come from the call itself.
    bool result = true;
    std::thread worker([&] { result = CallFunctionOnMainThread([&] { ran = true; }, 20); });
    worker.join(); // the main thread is busy here, not pumping
    EXPECT_FALSE(result);
    queue.RunUntilIdle();
    EXPECT_FALSE(ran) << "a call that missed its time-out is withdrawn";
    EXPECT_EQ(queue.PendingCount(), 0u);
}

TEST_F(MainThreadCallTest, AnExceptionComesBackToTheCaller)
{
    std::string caught;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        try {
            CallFunctionOnMainThread([] { throw std::runtime_error("no document"); }, 10000);
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        // Set after the catch block, so the pump stops whether or not the call threw.
        finished = true;
    });
    EXPECT_TRUE(queue.RunUntil([&] { return finished.load(); }, 10s));
    worker.join();
    EXPECT_EQ(caught, "no document");
}

TEST_F(MainThreadCallTest, OnTheMainThreadItRunsAtOnce)
{
    int value = 0;
    // A time-out of 0 does not matter here, because the call runs directly; posting it and waiting
    // would make the main thread wait for itself.
    EXPECT_TRUE(CallFunctionOnMainThread([&] { value = 7; }, 0));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(CallFunctionOnMainThreadForResult<int>([] { return 8; }, 0), 8);
    // An empty function is reported as false, even on the main thread where nothing could time
    // out.
    EXPECT_FALSE(CallFunctionOnMainThread(boost::function<void()>(), 10));
}

TEST_F(MainThreadCallTest, AStartedCallIsWaitedForPastTheTimeOut)
{
    // The call begins within its time-out and then takes longer than it.
    Gate started;
    Gate release;
    std::atomic<bool> finished{false};
    bool result = false;
    std::thread worker([&] {
        result = CallFunctionOnMainThread(
            [&] {
                started.Open();
                release.PassThrough(10000);
            },
            10000);
        finished = true;
    });
    // A third thread is needed to open the second gate: the main thread is held inside the call
    // and the worker is waiting for its result. The order is started, release, end of the call,
    // finished.
    auto helper = CreateIOBoundExecutor();
    helper->CallAsync([&] {
        started.PassThrough(10000);
        release.Open();
    });
    EXPECT_TRUE(queue.RunUntil([&] { return finished.load(); }, 10s));
    worker.join();
    EXPECT_TRUE(result);
}

TEST_F(MainQueueTest, AsyncCallFromMainThreadKeepsTheOrderOfOneThread)
{
    // Needs no lock, since the worker only posts and the main thread does every push_back after
    // the join.
    std::vector<int> order;
    std::thread worker([&] {
        // All calls carry the same delay of 0, so only the order of posting can keep them sorted.
        // Each lambda copies i, as the loop has moved on when it runs.
        for (int i = 0; i < 50; ++i)
            AsyncCallFromMainThread([&order, i] { order.push_back(i); }, 0);
    });
    worker.join();
    queue.RunUntilIdle();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
}

/*
 * Pumps a queue of posted calls and checks which of them run, in what order and at what clock
 * time. Many tests post calls that append to a log, move a hand-set clock, pump with RunUntilIdle,
 * RunFor or RunUntil, then compare the returned count and the log. The tests count on calls
 * running on the pumping thread, so the log needs no lock even where another thread posts or moves
 * the clock. Locals captured by reference have to outlive the calls that use them.
 */
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "zvcore/debug/Assert.h"
#include "zvcore/threads/Clock.h"
#include "zvcore/threads/MainThreadQueue.h"

using namespace std::chrono_literals;
using zvcore::threads::MainThreadQueue;
using zvcore::threads::ManualClock;

namespace {

struct ManualQueue {
    // Has to stay declared before queue: members are initialised in declaration order, and the
    // queue's initialiser reads this pointer.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    MainThreadQueue queue{clock};
    std::vector<std::string> log;

    boost::function<void()> Note(std::string what)
    {
        // The call holds a pointer to this object, so a ManualQueue must not move or go away while
        // its calls may still run.
        return [this, what] { log.push_back(what); };
    }
};

} // namespace

TEST(MainThreadQueue, RunsPostedCallsInPostingOrder)
{
    ManualQueue q;
    for (const char* name : {"a", "b", "c"})
        q.queue.Post(q.Note(name));
    EXPECT_TRUE(q.log.empty()) << "nothing runs before the queue is pumped";
    EXPECT_EQ(q.queue.RunUntilIdle(), 3u);
    EXPECT_EQ(q.log, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(q.queue.PendingCount(), 0u);
}

TEST(MainThreadQueue, DelayedCallsRunInDueOrderOnTheManualClock)
{
    ManualQueue q;
    q.queue.PostDelayed(q.Note("300"), 300ms);
    q.queue.PostDelayed(q.Note("100"), 100ms);
    q.queue.PostDelayed(q.Note("100 again"), 100ms); // same due time: posting order
    q.queue.Post(q.Note("now"));

    EXPECT_EQ(q.queue.RunUntilIdle(), 1u);
    EXPECT_EQ(q.log, (std::vector<std::string>{"now"}));

    q.clock->Advance(99ms);
    EXPECT_EQ(q.queue.RunUntilIdle(), 0u) << "one millisecond early";
    q.clock->Advance(1ms);
    EXPECT_EQ(q.queue.RunUntilIdle(), 2u);
    // The clock stands at 100 ms here; 199 ms more reaches 299, one short of the last call, and
    // the next millisecond makes it due.
    EXPECT_EQ(q.queue.RunFor(199ms), 0u);
    EXPECT_EQ(q.queue.RunFor(1ms), 1u);
    EXPECT_EQ(q.log, (std::vector<std::string>{"now", "100", "100 again", "300"}));
}

TEST(MainThreadQueue, RunForMovesTheManualClockThroughEachDueTime)
{
    ManualQueue q;
    std::vector<long> seenAt;
    const auto start = q.clock->Now();
    auto stamp = [&] {
        seenAt.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(q.clock->Now() - start)
                             .count());
    };
    q.queue.PostDelayed(stamp, 50ms);
    q.queue.PostDelayed(
        [&] {
            stamp();
            // The clock reads 20 ms while this call runs, so the new one falls due at 50 ms, level
            // with the stamp posted first. That gives 20, 50, 50 within one run, with the 500 ms
            // call left waiting.
            q.queue.PostDelayed(stamp, 30ms); // posted from a call: 30 ms after 20 ms
        },
        20ms);
    q.queue.PostDelayed(stamp, 500ms); // beyond the run

    EXPECT_EQ(q.queue.RunFor(100ms), 3u);
    EXPECT_EQ(seenAt, (std::vector<long>{20, 50, 50}));
    EXPECT_EQ(q.clock->Now() - start, 100ms) << "the run ends with the clock its full length later";
    EXPECT_EQ(q.queue.PendingCount(), 1u);
}

TEST(MainThreadQueue, CancelWithdrawsOnlyWaitingCalls)
{
    ManualQueue q;
    const auto kept = q.queue.Post(q.Note("kept"));
    const auto dropped = q.queue.PostDelayed(q.Note("dropped"), 10ms);
    EXPECT_TRUE(q.queue.Cancel(dropped));
    EXPECT_FALSE(q.queue.Cancel(dropped)) << "a second cancel finds nothing";
    EXPECT_FALSE(q.queue.Cancel(12345));
    q.queue.RunFor(20ms);
    EXPECT_EQ(q.log, (std::vector<std::string>{"kept"}));
    EXPECT_FALSE(q.queue.Cancel(kept)) << "a call that ran cannot be withdrawn";
}

TEST(MainThreadQueue, CallsCanCancelAndPostFromInsideACall)
{
    ManualQueue q;
    // Captured by reference and read when the first call runs, by which time the second Post has
    // stored its ID here.
    MainThreadQueue::CallID later = 0;
    q.queue.Post([&] {
        q.log.push_back("first");
        q.queue.Cancel(later);
        q.queue.Post(q.Note("posted inside"));
    });
    later = q.queue.Post(q.Note("cancelled"));
    // One call is counted: the cancelled one does not run, and the one posted inside is left for
    // the next pump.
    EXPECT_EQ(q.queue.RunUntilIdle(), 1u);
    EXPECT_EQ(q.log, (std::vector<std::string>{"first"})) << "a call posted inside waits for the next pump";
    EXPECT_EQ(q.queue.RunUntilIdle(), 1u);
    EXPECT_EQ(q.log, (std::vector<std::string>{"first", "posted inside"}));
}

TEST(MainThreadQueue, ACallThatKeepsPostingItselfEndsEachRun)
{
    for (const bool manualClock : {true, false}) {
        SCOPED_TRACE(manualClock ? "manual clock" : "steady clock");
        // A null clock selects the steady clock.
        MainThreadQueue queue(manualClock ? std::make_shared<ManualClock>() : nullptr);
        int runs = 0;
        boost::function<void()> again;
        // The call posts copies of itself through the variable again, so that variable must live
        // as long as a copy may run.
        again = [&] {
            ++runs;
            queue.Post(again);
        };
        queue.Post(again);
        queue.Post([&] { ++runs; });
        EXPECT_EQ(queue.RunUntilIdle(), 2u);
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(queue.RunUntilIdle(), 1u) << "the re-posted call runs once per pump";
        EXPECT_EQ(queue.PendingCount(), 1u);
        queue.Clear();
    }
}

TEST(MainThreadQueue, EmptyCallsAreIgnored)
{
    ManualQueue q;
    // An ID of 0 means that nothing was queued.
    EXPECT_EQ(q.queue.Post(boost::function<void()>()), 0u);
    EXPECT_EQ(q.queue.PendingCount(), 0u);
}

TEST(MainThreadQueue, AThrowingCallIsReportedAndTheQueueGoesOn)
{
    ManualQueue q;
    // Compared as a difference, since earlier checks in the same process may have raised the
    // count.
    const uint64_t failedBefore = zvcore::debug::FailedCheckCount();
    q.queue.Post([] { throw std::runtime_error("boom"); });
    q.queue.Post(q.Note("after"));
    EXPECT_EQ(q.queue.RunUntilIdle(), 2u);
    EXPECT_EQ(q.log, (std::vector<std::string>{"after"}));
    EXPECT_EQ(zvcore::debug::FailedCheckCount(), failedBefore + 1);
}

TEST(MainThreadQueue, SwitchingClocksKeepsTheDelayLeft)
{
    ManualQueue q;
    q.queue.PostDelayed(q.Note("due"), 100ms);
    q.clock->Advance(40ms);
    auto other = std::make_shared<ManualClock>();
    // The second clock is far ahead before the switch. Of the 100 ms, 60 are left, so the call is
    // due 60 ms after the switch, not at once.
    other->Advance(1000s);
    q.queue.SetClock(other);
    other->Advance(59ms);
    EXPECT_EQ(q.queue.RunUntilIdle(), 0u);
    other->Advance(1ms);
    EXPECT_EQ(q.queue.RunUntilIdle(), 1u);
}

TEST(MainThreadQueue, RunUntilSeesCallsPostedFromAnotherThread)
{
    ManualQueue q;
    std::atomic<int> ran{0};
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            q.queue.Post([&] { ++ran; });
    });
    EXPECT_TRUE(q.queue.RunUntil([&] { return ran.load() == 100; }, 10s));
    worker.join();
}

TEST(MainThreadQueue, RunUntilGivesUpAtItsBound)
{
    ManualQueue q;
    q.queue.PostDelayed(q.Note("never due"), 1h);
    // The bound has to run in real time: nobody advances the manual clock, so a bound measured on
    // it would not end the wait.
    EXPECT_FALSE(q.queue.RunUntil([] { return false; }, 20ms));
    EXPECT_TRUE(q.log.empty()) << "the manual clock does not move by itself";
}

TEST(MainThreadQueue, RunUntilWakesWhenAnotherThreadAdvancesTheClock)
{
    ManualQueue q;
    q.queue.PostDelayed(q.Note("due"), 10ms);
    // The advance may come before RunUntil starts or while it waits; both have to end with the
    // call run.
    std::thread advancer([&] { q.clock->Advance(10ms); });
    EXPECT_TRUE(q.queue.RunUntil([&] { return !q.log.empty(); }, 10s));
    advancer.join();
}

TEST(MainThreadQueue, SteadyClockRunsDelayedCallsInRealTime)
{
    MainThreadQueue queue; // steady clock
    bool ran = false;
    queue.PostDelayed([&] { ran = true; }, 5ms);
    EXPECT_TRUE(queue.RunUntil([&] { return ran; }, 10s));
}

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zvcore/threads/AsyncEventLoopAdaptor.h"
#include "zvcore/threads/Clock.h"
#include "zvcore/threads/Gate.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/ThreadPool.h"
#include "zvcore/threads/Threads.h"

using namespace std::chrono_literals;
using namespace zvcore::threads;

TEST(ThreadPoolExecutor, RunsItsCallsInOrderOneAtATime)
{
    ThreadPool pool(4, "test");
    auto executor = pool.CreateExecutor();
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    Gate done;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(executor->CallAsync([&, i] {
            if (running.fetch_add(1) != 0)
                overlapped = true;
            {
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back(i);
            }
            running.fetch_sub(1);
            if (i == 199)
                done.Open();
        }));
    }
    ASSERT_TRUE(done.PassThrough(10000));
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(ThreadPoolExecutor, RunsOffTheCallingThreadAndHonoursDelays)
{
    // Calls may run on several workers at once, so only each call's own delay is promised, not
    // an order between them (a worker that starts late runs its undelayed call after the others).
    auto executor = CreateIOBoundExecutor();
    std::mutex mutex;
    std::vector<std::pair<int, std::chrono::steady_clock::duration>> ran;
    std::vector<uint64_t> threads;
    Gate done;
    const auto posted = std::chrono::steady_clock::now();
    auto note = [&](int delay) {
        return [&, delay] {
            bool last = false;
            {
                std::lock_guard<std::mutex> lock(mutex);
                ran.emplace_back(delay, std::chrono::steady_clock::now() - posted);
                threads.push_back(GetCurrentThreadID());
                last = ran.size() == 3;
            }
            // Opened only once the lock is released: the test returns, and its mutex goes, as
            // soon as the gate opens.
            if (last)
                done.Open();
        };
    };
    executor->CallAsync(note(30), 30);
    executor->CallAsync(note(10), 10);
    executor->CallAsync(note(0), 0);
    ASSERT_TRUE(done.PassThrough(10000));
    ASSERT_EQ(ran.size(), 3u);
    for (const auto& [delay, after] : ran)
        EXPECT_GE(after, std::chrono::milliseconds(delay)) << "the call delayed by " << delay << " ms";
    for (uint64_t thread : threads)
        EXPECT_NE(thread, GetCurrentThreadID());
}

TEST(ThreadPoolExecutor, ExecutorsShareThePoolWithoutWaitingForEachOther)
{
    ThreadPool pool(2, "test");
    auto blocked = pool.CreateExecutor();
    auto other = pool.CreateExecutor();
    Gate release;
    Gate otherRan;
    blocked->CallAsync([&] { release.PassThrough(10000); });
    other->CallAsync([&] { otherRan.Open(); });
    EXPECT_TRUE(otherRan.PassThrough(10000));
    release.Open();
}

// Workers start as calls come, up to the pool's count: as many calls run at once as the pool has
// workers, and a delayed call comes due on time while the other workers are busy.
TEST(ThreadPoolExecutor, WorkersStartAsCallsComeUpToThePoolsCount)
{
    {
        ThreadPool pool(3, "test");
        EXPECT_EQ(pool.ThreadCount(), 3u);
        std::atomic<int> running{0};
        Gate allRunning;
        std::vector<boost::shared_ptr<AsyncExecutor>> executors;
        for (int i = 0; i < 3; ++i) {
            executors.push_back(pool.CreateExecutor());
            executors.back()->CallAsync([&] {
                if (running.fetch_add(1) + 1 == 3)
                    allRunning.Open();
                allRunning.PassThrough(10000);
            });
        }
        EXPECT_TRUE(allRunning.PassThrough(10000)) << "three calls ran at once";
    }
    ThreadPool pool(2, "test");
    auto timer = pool.CreateExecutor();
    auto busy = pool.CreateExecutor();
    Gate due, waited, first;
    // A call run and done first: its worker is idle when the delayed call comes and waits for it.
    busy->CallAsync([&] { first.Open(); });
    ASSERT_TRUE(first.PassThrough(10000));
    timer->CallAsync([&] { due.Open(); }, 50);
    busy->CallAsync([&] {
        if (due.PassThrough(10000))
            waited.Open();
    });
    EXPECT_TRUE(waited.PassThrough(20000)) << "the delayed call ran while the other call waited for it";
}

TEST(ThreadPoolExecutor, ShutdownDropsWaitingCallsButNotTheRunningOne)
{
    ThreadPool pool(1, "test");
    auto executor = pool.CreateExecutor();
    Gate started, release, finished;
    std::atomic<bool> laterRan{false};
    executor->CallAsync([&] {
        started.Open();
        release.PassThrough(10000);
        finished.Open();
    });
    executor->CallAsync([&] { laterRan = true; });
    ASSERT_TRUE(started.PassThrough(10000));
    executor->Shutdown();
    EXPECT_TRUE(executor->IsShutDown());
    EXPECT_FALSE(executor->CallAsync([] {}));
    release.Open();
    EXPECT_TRUE(finished.PassThrough(10000));

    // The pool's single worker runs this only after the dropped call would have run.
    Gate flushed;
    auto probe = pool.CreateExecutor();
    probe->CallAsync([&] { flushed.Open(); });
    ASSERT_TRUE(flushed.PassThrough(10000));
    EXPECT_FALSE(laterRan);
}

TEST(ThreadPoolExecutor, DroppingTheExecutorWithdrawsItsDelayedCalls)
{
    ThreadPool pool(1, "test");
    std::atomic<bool> ran{false};
    pool.CreateExecutor()->CallAsync([&] { ran = true; }, 5);
    // Outlasts the delay on the single worker, so the dropped call had its chance.
    Gate flushed;
    auto probe = pool.CreateExecutor();
    probe->CallAsync([&] { flushed.Open(); }, 20);
    ASSERT_TRUE(flushed.PassThrough(10000));
    EXPECT_FALSE(ran);
}

TEST(Gate, TimesOutWhileClosedAndPassesOnceOpened)
{
    Gate gate(false);
    EXPECT_FALSE(gate.IsOpen());
    EXPECT_FALSE(gate.PassThrough(10));
    EXPECT_FALSE(gate.PassThrough(0));

    ThreadPool pool(1, "test");
    auto executor = pool.CreateExecutor();
    executor->CallAsync([&] { gate.Open(); });
    EXPECT_TRUE(gate.PassThrough(-1)) << "no time-out: waits until opened";
    EXPECT_TRUE(gate.PassThrough(0)) << "stays open";
    gate.Close();
    EXPECT_FALSE(gate.PassThrough(0));
    EXPECT_TRUE(Gate(true).PassThrough(0));
}

TEST(AsyncEventLoopAdaptor, PostsToTheQueueWithItsDelay)
{
    auto clock = std::make_shared<ManualClock>();
    MainThreadQueue queue(clock);
    AsyncEventLoopAdaptor adaptor(queue, false);
    std::vector<std::string> log;
    EXPECT_TRUE(adaptor.CallAsync([&] { log.push_back("later"); }, 200));
    EXPECT_TRUE(adaptor.CallAsync([&] { log.push_back("now"); }));
    queue.RunUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"now"}));
    queue.RunFor(200ms);
    EXPECT_EQ(log, (std::vector<std::string>{"now", "later"}));
}

TEST(AsyncEventLoopAdaptor, ShutdownRefusesNewCallsAndDropsWaitingOnesWhenAsked)
{
    struct Row {
        bool dropPending;
        bool waitingCallRuns;
    };
    for (Row row : {Row{true, false}, Row{false, true}}) {
        MainThreadQueue queue(std::make_shared<ManualClock>());
        AsyncEventLoopAdaptor adaptor(queue, row.dropPending);
        bool ran = false;
        adaptor.CallAsync([&] { ran = true; }, 10);
        adaptor.Shutdown();
        EXPECT_TRUE(adaptor.IsShutDown());
        EXPECT_FALSE(adaptor.CallAsync([] {}));
        queue.RunFor(10ms);
        EXPECT_EQ(ran, row.waitingCallRuns) << "dropPending " << row.dropPending;
    }
}

TEST(AsyncEventLoopAdaptor, WorkerResultsComeBackOnThePumpingThread)
{
    // The usual round trip: work on a pool thread, its result delivered through the main queue.
    MainThreadQueue queue(std::make_shared<ManualClock>());
    auto mainLoop = boost::shared_ptr<AsyncExecutor>(new AsyncEventLoopAdaptor(queue, true));
    auto worker = CreateIOBoundExecutor();
    const uint64_t pumpingThread = GetCurrentThreadID();
    uint64_t deliveredOn = 0;
    int result = 0;
    worker->CallAsync([&, mainLoop] {
        const int computed = 6 * 7;
        mainLoop->CallAsync([&, computed] {
            result = computed;
            deliveredOn = GetCurrentThreadID();
        });
    });
    ASSERT_TRUE(queue.RunUntil([&] { return result != 0; }, 10s));
    EXPECT_EQ(result, 42);
    EXPECT_EQ(deliveredOn, pumpingThread);
}

// Main-thread calls from a run's scripting thread, which the run hands to its parked main thread
// directly instead of posting them: they run on the main thread after the calls posted before them,
// with the queue counting as pumping; their results and failures come back; a call the main thread
// does not start in time never runs, and past the run's deadline that is the time-limit error.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zvcore/threads/MainThreadCall.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/ScriptRun.h"

namespace {

using zvcore::threads::CallFunctionOnMainThread;
using zvcore::threads::MainThreadQueue;
using zvscripting::ScriptException;
using zvscripting::ScriptRun;
using zvscripting::ScriptRunSettings;

void RunBody(const std::function<void()>& body, std::chrono::milliseconds timeLimit = std::chrono::seconds(60))
{
    zvcore::threads::RegisterMainThread();
    ScriptRunSettings settings;
    settings.timeLimit = timeLimit;
    ScriptRun run(settings);
    run.Execute(body);
}

/// Holds the main thread for `duration`, as a long call queued before a script's call would.
void HoldMainThread(std::chrono::milliseconds duration)
{
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock<std::mutex> lock(mutex);
    never.wait_for(lock, duration, [] { return false; });
}

TEST(ScriptRunCalls, ACallRunsOnTheMainThreadAfterThePostsBeforeIt)
{
    std::vector<std::string> order;
    bool onMain = false, pumping = false;
    bool ran = false;
    RunBody([&] {
        MainThreadQueue::Get().Post([&] { order.push_back("posted"); });
        ran = CallFunctionOnMainThread(
            [&] {
                order.push_back("call");
                onMain = zvcore::threads::CurrentThreadIsRegisteredMainThread();
                pumping = MainThreadQueue::Get().IsPumping();
            },
            10000);
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(order, (std::vector<std::string>{"posted", "call"}));
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(pumping) << "a handed call runs as one of the queue's";
}

TEST(ScriptRunCalls, ManyCallsEachRunOnceInTurn)
{
    int count = 0;
    bool allRan = true;
    RunBody([&] {
        for (int i = 0; i < 2000; ++i) {
            int seen = -1;
            allRan = CallFunctionOnMainThread([&] { seen = count++; }, 10000) && allRan;
            if (seen != i)
                allRan = false;
        }
    });
    EXPECT_TRUE(allRan);
    EXPECT_EQ(count, 2000);
}

TEST(ScriptRunCalls, ACallsExceptionComesBackToTheScriptingThread)
{
    std::string thrown;
    bool next = false;
    RunBody([&] {
        try {
            CallFunctionOnMainThread([] { throw std::runtime_error("refused on the main thread"); }, 10000);
        } catch (const std::runtime_error& e) {
            thrown = e.what();
        }
        // The failure left the hand-over as it was.
        next = CallFunctionOnMainThread([] {}, 10000);
    });
    EXPECT_EQ(thrown, "refused on the main thread");
    EXPECT_TRUE(next);
}

TEST(ScriptRunCalls, ACallNotStartedInTimeNeverRuns)
{
    std::atomic<bool> ran{false};
    bool result = true, later = false;
    RunBody([&] {
        // The main thread runs the long call posted first, past the time-out of the one after it.
        MainThreadQueue::Get().Post([] { HoldMainThread(std::chrono::milliseconds(150)); });
        result = CallFunctionOnMainThread([&] { ran = true; }, 20);
        later = CallFunctionOnMainThread([] {}, 10000);
    });
    EXPECT_FALSE(result);
    EXPECT_FALSE(ran);
    MainThreadQueue::Get().RunUntilIdle();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(later) << "the next call is handed over as usual";
}

TEST(ScriptRunCalls, ACallNotStartedByTheDeadlineIsTheTimeLimitError)
{
    std::atomic<bool> ran{false};
    std::string thrown;
    RunBody(
        [&] {
            MainThreadQueue::Get().Post([] { HoldMainThread(std::chrono::milliseconds(200)); });
            try {
                CallFunctionOnMainThread([&] { ran = true; }, -1);
            } catch (const ScriptException& e) {
                thrown = e.what();
            }
        },
        std::chrono::milliseconds(40));
    EXPECT_EQ(thrown, zvscripting::GetExceptionString(zvscripting::kScriptException_TimeLimit));
    EXPECT_FALSE(ran);
}

} // namespace

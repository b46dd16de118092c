/*
 * Records what IsEventLoopRunning reports from inside tasks run by each pump of the main thread
 * queue, and checks that it is false before and after.
 */
#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "hvcore/utility/EventLoop.h"
#include "zvcore/threads/MainThreadQueue.h"

// Running means someone pumps: each kind of pump, nested ones too, and not once it returned.
TEST(EventLoop, RunsWhileTheMainThreadQueueIsPumped)
{
    using zvcore::threads::MainThreadQueue;
    MainThreadQueue& queue = MainThreadQueue::Get();
    EXPECT_FALSE(hvcore::utility::IsEventLoopRunning());
    std::vector<bool> seen;
    auto look = [&seen] { seen.push_back(hvcore::utility::IsEventLoopRunning()); };
    queue.Post(look);
    queue.RunUntilIdle();
    queue.Post([&] {
        queue.Post(look);
        queue.RunUntilIdle();
        look();
    });
    queue.RunFor(std::chrono::milliseconds(0));
    queue.Post(look);
    // The looks add up to 1 + 2 + 1 = 4, so the predicate turns true once this last one has run;
    // the timeout only bounds a failure.
    queue.RunUntil([&] { return seen.size() == 4; }, std::chrono::seconds(5));
    EXPECT_EQ(seen, std::vector<bool>(4, true));
    EXPECT_FALSE(hvcore::utility::IsEventLoopRunning());
}

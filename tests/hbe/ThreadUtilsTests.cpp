/*
 * Checks where and when a function handed to CallFunctionOnUIThread runs: at once for a
 * main-thread caller that asks for no queueing, otherwise when the main thread pumps. One list
 * records the three calls, so the last comparison proves both which ran and in what order.
 */
#include <gtest/gtest.h>

#include <thread>

#include "AsyncTestOperations.h"
#include "hbe/ThreadUtils.h"

using namespace asynctest;

namespace {
class ThreadUtilsTest : public AsyncFixture {};
} // namespace

TEST_F(ThreadUtilsTest, RunsFunctionsOnTheMainThread)
{
    EXPECT_TRUE(hbe::ThreadUtils::IsCallingThreadUIThread());
    std::vector<std::string> order;

    hbe::ThreadUtils::CallFunctionOnUIThread([&] { order.push_back("now"); }, false);
    EXPECT_EQ(order, (std::vector<std::string>{"now"})) << "on the main thread without queueing it runs at once";

    hbe::ThreadUtils::CallFunctionOnUIThread([&] { order.push_back("queued"); }, true);
    EXPECT_EQ(order.size(), 1u) << "queued calls wait for the pump";
    hbe::ThreadUtils::CallFunctionOnUIThread({}, true); // ignored

    bool workerIsMain = true;
    std::thread worker([&] {
        workerIsMain = hbe::ThreadUtils::IsCallingThreadUIThread();
        hbe::ThreadUtils::CallFunctionOnUIThread(
            [&] {
                EXPECT_TRUE(hbe::ThreadUtils::IsCallingThreadUIThread());
                order.push_back("from worker");
            },
            false);
    });
    // Joining first makes workerIsMain readable without a race; the function the worker posted
    // still waits for PumpUntil.
    worker.join();
    EXPECT_FALSE(workerIsMain);
    ASSERT_TRUE(PumpUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<std::string>{"now", "queued", "from worker"}));
}

/*
 * Exercises the bounded single-reader queue and the log queue, which holds values until a callback
 * is set and then hands them over. The plain queue refuses a push when full, while the log queue
 * drops its oldest value to make room. The log queue tests also change the callback, push and
 * throw from inside a delivery, and check order, nesting and what stays queued.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Diagnostics/LogQueue.h"
#include "hbe/SingleReaderSingleWriterQueue.h"

using app::logging::LogQueue;

TEST(SingleReaderSingleWriterQueue, WrapsAroundAndRefusesWhenFull)
{
    hbe::SingleReaderSingleWriterQueue<int> queue(3);
    int value = 0;
    for (int round = 0; round < 4; ++round) {
        EXPECT_TRUE(queue.Push(round * 10 + 1));
        EXPECT_TRUE(queue.Push(round * 10 + 2));
        EXPECT_TRUE(queue.Push(round * 10 + 3));
        EXPECT_TRUE(queue.IsFull());
        // The refused value must leave the contents alone. In round 2 the queue holds 21, 22 and
        // 23: Pop gives 21, DropOldest removes 22 and the next Pop gives 23.
        EXPECT_FALSE(queue.Push(99));
        ASSERT_TRUE(queue.Pop(value));
        EXPECT_EQ(value, round * 10 + 1);
        EXPECT_TRUE(queue.DropOldest());
        ASSERT_TRUE(queue.Pop(value));
        EXPECT_EQ(value, round * 10 + 3);
        EXPECT_FALSE(queue.Pop(value));
        EXPECT_FALSE(queue.DropOldest());
    }
}

TEST(SingleReaderSingleWriterQueue, CapacityBelowOneIsOne)
{
    hbe::SingleReaderSingleWriterQueue<int> none(0), negative(-5);
    EXPECT_EQ(none.Capacity(), 1);
    EXPECT_EQ(negative.Capacity(), 1);
}

TEST(LogQueue, KeepsTheNewestWhileNoCallback)
{
    LogQueue<int> queue(3);
    // Five values for three places: 1 and 2 are dropped, 3 to 5 stay.
    for (int i = 1; i <= 5; ++i)
        queue.Push(i);
    EXPECT_EQ(queue.QueuedCount(), 3);

    std::vector<int> got;
    // The waiting values are delivered, oldest first, before SetCallback returns; the push of 6
    // further down is delivered at once.
    queue.SetCallback([&](int v) { got.push_back(v); });
    EXPECT_EQ(got, (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(queue.QueuedCount(), 0);

    queue.Push(6);
    EXPECT_EQ(got.back(), 6);
}

TEST(LogQueue, CapacityZeroHoldsOne)
{
    LogQueue<std::string> queue(0);
    EXPECT_EQ(queue.Capacity(), 1);
    queue.Push("a");
    queue.Push("b");
    std::vector<std::string> got;
    queue.SetCallback([&](std::string s) { got.push_back(s); });
    EXPECT_EQ(got, (std::vector<std::string>{"b"}));
}

TEST(LogQueue, CallbackMayClearItselfDuringADrain)
{
    LogQueue<int> queue(10);
    for (int i = 0; i < 5; ++i)
        queue.Push(i);
    std::vector<int> got;
    // The drain has to look at the callback again after each delivery: 0 and 1 arrive, the
    // callback clears itself, and 2, 3 and 4 stay queued.
    queue.SetCallback([&](int v) {
        got.push_back(v);
        if (v == 1)
            queue.ClearCallback();
    });
    EXPECT_EQ(got, (std::vector<int>{0, 1}));
    EXPECT_EQ(queue.QueuedCount(), 3);
    EXPECT_FALSE(queue.HasCallback());
}

TEST(LogQueue, ReplacingTheCallbackInsideADrainMovesTheRestToTheNewOne)
{
    LogQueue<int> queue(10);
    for (int i = 0; i < 4; ++i)
        queue.Push(i);
    std::vector<int> first, second;
    // The first callback replaces itself while it is running, so it gets 0 alone and the new one
    // takes 1, 2 and 3.
    queue.SetCallback([&](int v) {
        first.push_back(v);
        queue.SetCallback([&](int w) { second.push_back(w); });
    });
    EXPECT_EQ(first, (std::vector<int>{0}));
    EXPECT_EQ(second, (std::vector<int>{1, 2, 3}));
}

TEST(LogQueue, PushFromInsideTheCallbackIsDeliveredAfterwardsNotNested)
{
    LogQueue<int> queue(10);
    std::vector<int> got;
    int depth = 0, deepest = 0;
    // Each value below 3 pushes its successor from inside the callback. A nested delivery would
    // raise depth to 2 before the outer call had finished.
    queue.SetCallback([&](int v) {
        ++depth;
        deepest = std::max(deepest, depth);
        got.push_back(v);
        if (v < 3)
            queue.Push(v + 1);
        --depth;
    });
    // Returns after the whole chain from 0 to 3 has been delivered.
    queue.Push(0);
    EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(deepest, 1);
}

TEST(LogQueue, ThrowingCallbackIsReportedAndDeliveryGoesOn)
{
    LogQueue<int> queue(10, "test");
    std::vector<int> got;
    queue.SetCallback([&](int v) {
        if (v == 2)
            throw std::runtime_error("host failure");
        got.push_back(v);
    });
    testing::internal::CaptureStderr();
    // The exception for 2 does not reach the caller of Push; that value counts as failed and 3
    // still arrives.
    for (int i = 1; i <= 3; ++i)
        EXPECT_NO_THROW(queue.Push(i));
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(got, (std::vector<int>{1, 3}));
    EXPECT_EQ(queue.FailedDeliveryCount(), 1u);
    // The name given to the constructor begins the report.
    EXPECT_NE(report.find("test callback threw: host failure"), std::string::npos) << report;
}

// The waits of a pair of threads handing work to and fro: a paired spin ends when the other thread
// answers, and gives up at once (so the caller sleeps) while the other was last seen on the
// caller's core; leaving a core keeps the cores a thread may use.

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "zvcore/threads/SpinWait.h"

namespace {

using namespace zvcore::threads;

cpu_set_t Allowed()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    pthread_getaffinity_np(pthread_self(), sizeof set, &set);
    return set;
}

TEST(PairedSpin, EndsWhenTheOtherThreadAnswers)
{
    std::atomic<bool> answered{false};
    SpinPeer other;
    std::thread answerer([&] {
        other.Note();
        answered = true;
    });
    // A bound far past any answer: the spin ends on the answer or, sharing a core, gives up.
    const bool seen = SpinPaired([&] { return answered.load(); }, other, std::chrono::hours(1));
    answerer.join();
    EXPECT_TRUE(seen || other.OnCallersCore());
    EXPECT_TRUE(SpinPaired([&] { return answered.load(); }, other, std::chrono::hours(1)));
}

TEST(PairedSpin, GivesUpAtOnceWhileTheOtherSharesTheCore)
{
    SpinPeer here;
    here.Note();
    // An hour of spinning would time the test out: the other cannot answer while this one spins.
    EXPECT_FALSE(SpinPaired([] { return false; }, here, std::chrono::hours(1)));
}

TEST(LeaveCore, KeepsTheCoresTheThreadMayUse)
{
    std::thread mover([] {
        const cpu_set_t before = Allowed();
        const bool moved = LeaveCore();
        const cpu_set_t after = Allowed();
        EXPECT_TRUE(CPU_EQUAL(&before, &after));
        if (CPU_COUNT(&before) < 2)
            EXPECT_FALSE(moved);
    });
    mover.join();
}

TEST(LeaveCore, AThreadKeptToOneCoreStaysThere)
{
    std::thread kept([] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
        EXPECT_FALSE(LeaveCore());
        const cpu_set_t after = Allowed();
        EXPECT_TRUE(CPU_EQUAL(&one, &after));
    });
    kept.join();
}

} // namespace

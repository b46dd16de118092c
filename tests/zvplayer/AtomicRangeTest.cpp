// The play range the worker reads while the main thread moves it: every pair read is one that was
// stored, never the start of one with the end of another.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "AtomicRange.h"

namespace {

using zvplayer::AtomicRange;

// Each writer stores pairs of its own form; a torn read pairs values of two stores, which fits
// neither form. The first writer's ranges jump forward and back, as a moved loop range does.
constexpr int64_t kStores = 50000;
int64_t EndOfA(int64_t start) { return 3 * start + 1; }
int64_t EndOfB(int64_t start) { return -start - 7; }

TEST(AtomicRange, EveryPairReadWasStoredWhileWritersMoveIt)
{
    AtomicRange range;
    int64_t start = -1, end = -1;
    range.Load(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0) << "empty before any store";

    std::atomic<int> finished{0};
    std::thread a([&] {
        for (int64_t i = 1; i <= kStores; ++i) {
            const int64_t s = i % 2 ? i : i * 1000;
            range.Store(s, EndOfA(s));
        }
        ++finished;
    });
    std::thread b([&] {
        for (int64_t i = 1; i <= kStores; ++i)
            range.Store(-i, EndOfB(-i));
        ++finished;
    });
    int64_t torn = 0, reads = 0, seenA = 0, seenB = 0;
    // Reads while the writers run (their work is bounded), and once after.
    for (bool last = false; !last;) {
        last = finished.load() == 2;
        range.Load(start, end);
        ++reads;
        if (start > 0) {
            ++seenA;
            torn += end != EndOfA(start);
        } else if (start < 0) {
            ++seenB;
            torn += end != EndOfB(start);
        }
    }
    a.join();
    b.join();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_GT(seenA + seenB, 0);
}

} // namespace

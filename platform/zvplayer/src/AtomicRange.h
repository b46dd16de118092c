#pragma once
// A [start, end) pair that one thread sets and another reads as a whole: a reader never sees the
// start of one range with the end of another. A version counter around the two values, odd while
// they change; a reader whose version moved meanwhile reads again. No lock: the player's worker
// reads it at every frame.

#include <atomic>
#include <cstdint>

namespace zvplayer {

class AtomicRange {
public:
    /// Any thread; concurrent writers take turns.
    void Store(int64_t start, int64_t end)
    {
        uint64_t version = version_.load();
        while ((version & 1u) != 0 || !version_.compare_exchange_weak(version, version + 1))
            version = version_.load();
        start_.store(start);
        end_.store(end);
        version_.store(version + 2);
    }
    /// Any thread: a pair that was stored (both 0 before any).
    void Load(int64_t& start, int64_t& end) const
    {
        for (;;) {
            const uint64_t before = version_.load();
            if ((before & 1u) != 0)
                continue;
            start = start_.load();
            end = end_.load();
            if (version_.load() == before)
                return;
        }
    }

private:
    // Sequentially consistent throughout: the ordering is then plain to see, and the cost is
    // nothing beside the frame the reader renders next.
    std::atomic<uint64_t> version_{0};
    std::atomic<int64_t> start_{0};
    std::atomic<int64_t> end_{0};
};

} // namespace zvplayer

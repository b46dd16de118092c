#pragma once
// A short wait without sleeping before a thread sleeps on a condition.
//
// A hand-over between two threads that each wait on a condition variable costs two wake-ups, tens
// of microseconds under load; a call that another thread answers within a few microseconds is
// caught here instead. The waiter spins while the other thread has a core of its own, and yields
// while the two share one (a busy machine keeps such a pair on one core), so the other thread
// runs at once.

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

namespace zvcore::threads {

/// How long a hand-over is waited for before the thread sleeps.
inline constexpr std::chrono::microseconds kHandOverSpin(50);
/// How long of that the thread spins on its core; after that it yields between looks, so a peer
/// that the scheduler put on the same core (as it does on a busy machine) runs at once instead of
/// after the spin.
inline constexpr std::chrono::microseconds kHandOverBusySpin(1);

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#else
    std::this_thread::yield();
#endif
}

/// Where a thread that others wait for runs, noted by that thread as it goes. A waiter that finds
/// it on its own core yields at once: the thread cannot answer while the waiter spins there.
class SpinPeer {
public:
    /// Called by the thread itself.
    void Note() { core_.store(sched_getcpu(), std::memory_order_relaxed); }
    /// True when the thread was last seen on the caller's core.
    bool OnCallersCore() const
    {
        const int core = core_.load(std::memory_order_relaxed);
        return core >= 0 && core == sched_getcpu();
    }

private:
    std::atomic<int> core_{-1};
};

/// Waits until `ready()` holds or `bound` has passed, without sleeping; true when it holds.
/// `ready` is read without any lock, so it looks at atomics only. `peer`, when given, is the thread
/// that makes `ready` hold.
template <class Ready>
bool SpinUntil(Ready&& ready, const SpinPeer* peer, std::chrono::nanoseconds bound = kHandOverSpin)
{
    if (ready())
        return true;
    const auto start = std::chrono::steady_clock::now();
    const auto busyEnd = start + std::min<std::chrono::nanoseconds>(bound, kHandOverBusySpin);
    const auto end = start + bound;
    for (;;) {
        if (peer && peer->OnCallersCore()) {
            std::this_thread::yield();
            if (ready())
                return true;
        } else {
            // A pause takes tens of nanoseconds on current cores: a few of them between looks at
            // the clock keep the busy part near its bound.
            for (int i = 0; i < 8; ++i) {
                CpuRelax();
                if (ready())
                    return true;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return ready();
        if (now >= busyEnd)
            std::this_thread::yield();
    }
}

template <class Ready>
bool SpinUntil(Ready&& ready, std::chrono::nanoseconds bound = kHandOverSpin)
{
    return SpinUntil(std::forward<Ready>(ready), nullptr, bound);
}

/// Where the main thread was last seen waiting to run calls (noted by a script run's main thread).
SpinPeer& MainThreadSpinPeer();

} // namespace zvcore::threads

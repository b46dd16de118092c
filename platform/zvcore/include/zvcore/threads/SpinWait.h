#pragma once
// A short wait without sleeping before a thread sleeps on a condition.
//
// A hand-over between two threads that each wait on a condition variable costs two wake-ups, tens
// of microseconds under load; a call that another thread answers within a few microseconds is
// caught here instead. SpinUntil (any waiter) spins briefly and then yields between looks.
// SpinPaired is for a pair of threads that hand work to and fro all the time (a script run's two
// threads): each spins with a pause, never yielding (on a busy machine a yield gives the core to
// another program for a whole time slice), while the other has a core of its own; a waiter that
// finds the other on its own core does not spin, since the other cannot answer while it does.
// Waking a sleeper tends to put it on the waker's core; LeaveCore moves a thread off it again.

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
    /// Called by the thread itself. Written only when it moved, so a waiter reading it keeps the
    /// line in its cache.
    void Note()
    {
        const int core = sched_getcpu();
        if (core_.load(std::memory_order_relaxed) != core)
            core_.store(core, std::memory_order_relaxed);
    }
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

/// How long one of a pair of threads (a script run's) spins for the other's next move before it
/// sleeps: the main thread for the script's next call, the scripting thread for a call's end.
/// Longer than the gap between a script's calls in a loop, short beside a script that computes.
inline constexpr std::chrono::microseconds kPairedSpin(100);

/// Waits until `ready()` holds or `bound` has passed, without sleeping or yielding, while `peer`
/// runs on another core; true when it holds. Gives up at once, false, while `peer` was last seen on
/// the caller's core: the caller then sleeps, which lets the peer run. `ready` looks at atomics
/// only.
template <class Ready>
bool SpinPaired(Ready&& ready, const SpinPeer& peer, std::chrono::nanoseconds bound = kPairedSpin)
{
    if (ready())
        return true;
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (peer.OnCallersCore())
            return ready();
        // A pause takes tens of nanoseconds: a few between looks at the clock.
        for (int i = 0; i < 16; ++i) {
            CpuRelax();
            if (ready())
                return true;
        }
        if (std::chrono::steady_clock::now() >= end)
            return ready();
    }
}

/// Moves the calling thread to another core it may run on, keeping the cores it may use; false
/// when it may use only this one (or the move failed). For one of a pair of threads that found the
/// other on its core: the scheduler keeps each where it is until one of them sleeps again.
bool LeaveCore();

/// Where the main thread was last seen waiting to run calls (noted by a script run's main thread).
SpinPeer& MainThreadSpinPeer();

} // namespace zvcore::threads

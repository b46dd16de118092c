#pragma once
// A short busy wait before a thread sleeps on a condition.
//
// A hand-over between two threads that each wait on a condition variable costs two wake-ups, tens
// of microseconds under load; a call that another thread answers within a few microseconds is
// caught here instead, with both threads still on their cores.

#include <chrono>
#include <thread>

namespace zvcore::threads {

/// How long a hand-over is waited for by spinning before the thread sleeps.
inline constexpr std::chrono::microseconds kHandOverSpin(50);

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

/// Spins until `ready()` holds or `bound` has passed; true when it holds. `ready` is read without
/// any lock, so it looks at atomics only.
template <class Ready>
bool SpinUntil(Ready&& ready, std::chrono::nanoseconds bound = kHandOverSpin)
{
    if (ready())
        return true;
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            CpuRelax();
            if (ready())
                return true;
        }
        if (std::chrono::steady_clock::now() >= end)
            return ready();
    }
}

} // namespace zvcore::threads

#pragma once
// Deterministic time for a test: the main-thread queue on a manual clock for a scope.

#include <memory>

#include "zvcore/threads/Clock.h"
#include "zvcore/threads/MainThreadQueue.h"

namespace zvcore::threads {

/// Installs a fresh manual clock on the queue (the process's queue by default). On destruction it
/// drops the calls still waiting, so nothing leaks into the next test, and puts the previous clock
/// back.
class ScopedManualClock {
public:
    explicit ScopedManualClock(MainThreadQueue& queue = MainThreadQueue::Get());
    ~ScopedManualClock();
    ScopedManualClock(const ScopedManualClock&) = delete;
    ScopedManualClock& operator=(const ScopedManualClock&) = delete;

    ManualClock& GetClock() { return *clock_; }
    void Advance(Clock::duration step) { clock_->Advance(step); }

private:
    MainThreadQueue& queue_;
    std::shared_ptr<Clock> previous_;
    std::shared_ptr<ManualClock> clock_;
};

} // namespace zvcore::threads

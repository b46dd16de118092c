/*
 * Supplies the time from the steady clock, or from a manual clock that moves forward only when
 * told to and then calls its listeners.
 */
#include "zvcore/threads/Clock.h"

namespace zvcore::threads {

Clock::~Clock() = default;

Clock::time_point SteadyClock::Now() const { return std::chrono::steady_clock::now(); }

ManualClock::ManualClock() : now_(time_point{}) {}

Clock::time_point ManualClock::Now() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
}

void ManualClock::Advance(duration step)
{
    // Zero and negative steps are ignored, so the time never runs backwards and no listener is
    // called for nothing.
    if (step <= duration::zero())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        now_ += step;
    }
    Notify();
}

void ManualClock::AdvanceTo(time_point when)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (when <= now_)
            return;
        now_ = when;
    }
    Notify();
}

std::shared_ptr<void> ManualClock::OnAdvance(std::function<void()> listener)
{
    // The clock keeps only a weak reference: the listener stays registered as long as the caller
    // holds the returned handle.
    auto held = std::make_shared<std::function<void()>>(std::move(listener));
    std::lock_guard<std::mutex> lock(mutex_);
    listeners_.push_back(held);
    return held;
}

void ManualClock::Notify()
{
    // Strong references gathered under the lock and called after it is released, so a listener may
    // itself read or advance the clock. They also keep a listener alive through this round if its
    // handle is dropped meanwhile.
    std::vector<std::shared_ptr<std::function<void()>>> live;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::erase_if(listeners_, [](const auto& weak) { return weak.expired(); });
        for (const auto& weak : listeners_)
            if (auto listener = weak.lock())
                live.push_back(std::move(listener));
    }
    for (const auto& listener : live)
        (*listener)();
}

} // namespace zvcore::threads

#pragma once
// The time source of the main-thread queue. The host runs on the steady clock; tests install a
// manual clock and move it forward themselves, so delayed calls fire exactly when a test says.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zvcore::threads {

class Clock {
public:
    using duration = std::chrono::steady_clock::duration;
    using time_point = std::chrono::steady_clock::time_point;

    virtual ~Clock();
    virtual time_point Now() const = 0;
    /// True when time moves only through explicit calls (no real waiting is ever useful for it).
    virtual bool IsManual() const = 0;
};

/// std::chrono::steady_clock.
class SteadyClock : public Clock {
public:
    time_point Now() const override;
    bool IsManual() const override { return false; }
};

/// A clock that stands still until advanced. Safe to read and advance from any thread.
class ManualClock : public Clock {
public:
    ManualClock();

    time_point Now() const override;
    bool IsManual() const override { return true; }

    /// Moves the clock forward (a negative step is ignored: the clock never goes back) and tells
    /// the listeners, so a queue waiting for work sees newly due calls.
    void Advance(duration step);
    /// Moves the clock to `when` if that is later than now.
    void AdvanceTo(time_point when);

    /// `listener` is called (without the clock's lock) after every advance. The returned token
    /// keeps the registration: drop it to stop listening.
    std::shared_ptr<void> OnAdvance(std::function<void()> listener);

private:
    void Notify();

    mutable std::mutex mutex_;
    time_point now_;
    std::vector<std::weak_ptr<std::function<void()>>> listeners_;
};

} // namespace zvcore::threads

#pragma once
// A countdown on the main-thread queue's clock that signals when it runs out.

#include <memory>

#include <boost/signals2/signal.hpp>

namespace zvcore::threads {

class MainThreadQueue;

/// ArmTimer starts a countdown of the set duration (in milliseconds, measured on the queue's
/// clock); when it runs out, the signal fires once, on the thread that pumps the queue. Arming
/// while a countdown runs starts it again from now. Destroying the timer ends a running countdown
/// without a signal. Arming and setting the duration are safe from any thread.
class IdleCountdownTimer {
public:
    /// Fires on the main thread when a countdown ends.
    using Signal = boost::signals2::signal<void()>;

    IdleCountdownTimer();
    explicit IdleCountdownTimer(MainThreadQueue& queue);
    ~IdleCountdownTimer();
    IdleCountdownTimer(const IdleCountdownTimer&) = delete;
    IdleCountdownTimer& operator=(const IdleCountdownTimer&) = delete;

    /// For countdowns armed from now on; a negative value counts as 0.
    void SetDuration(int milliseconds);
    int GetDuration() const;

    Signal& GetSignal();

    void ArmTimer();
    bool IsArmed() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

} // namespace zvcore::threads

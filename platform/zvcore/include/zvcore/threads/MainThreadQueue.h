#pragma once
// The main thread's queue of calls: any thread posts, the main thread runs them when it pumps.
// The host pumps between commands; tests pump it themselves, on a manual clock when delays matter.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include <boost/function.hpp>

#include "zvcore/threads/Clock.h"

namespace zvcore::threads {

/// Calls run one at a time on the pumping thread, in the order of their due time; calls due at the
/// same moment run in the order they were posted, so calls posted without a delay from one thread
/// run in posting order. Posting and cancelling are safe from any thread; pumping is for the main
/// thread (a nested pump from inside a call is allowed). A call that throws is reported through
/// the assertion reporter and the queue goes on with the next one.
class MainThreadQueue {
public:
    using CallID = uint64_t;
    using milliseconds = std::chrono::milliseconds;

    /// The process's queue, on the steady clock until a test installs another.
    static MainThreadQueue& Get();

    /// A queue of its own (tests of the queue itself); a null clock means the steady clock.
    explicit MainThreadQueue(std::shared_ptr<Clock> clock = nullptr);
    ~MainThreadQueue();
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    /// Replaces the clock (null: the steady clock). Waiting calls keep the delay they have left.
    void SetClock(std::shared_ptr<Clock> clock);
    std::shared_ptr<Clock> GetClock() const;
    Clock::time_point Now() const;

    /// Queues `call` to run as soon as the queue is pumped. An empty function is ignored (id 0).
    CallID Post(boost::function<void()> call);
    /// Queues `call` to run once `delay` has passed on the queue's clock (a negative delay is 0).
    CallID PostDelayed(boost::function<void()> call, milliseconds delay);
    /// Withdraws a call that has not started; true when it was withdrawn.
    bool Cancel(CallID id);
    /// Drops every waiting call; returns how many.
    size_t Clear();

    /// Runs the calls that were due when it was called; does not wait. Calls posted by the calls
    /// run (and calls falling due meanwhile) wait for the next pump, so a call that re-posts itself
    /// cannot keep this from returning. Returns the number of calls run.
    size_t RunUntilIdle();
    /// Runs the calls that fall due within `duration`. On the steady clock this waits for them (and
    /// for calls posted from other threads) until the time is up; on a manual clock it moves the
    /// clock from due time to due time and ends with the clock `duration` later, without waiting.
    size_t RunFor(milliseconds duration);
    /// Pumps until `done` holds, checked after every call and every few milliseconds while waiting
    /// (it may depend on other threads); waits at most `bound` of real time for calls from other
    /// threads (a manual clock is not moved). True when `done` held, false when the bound passed
    /// first.
    bool RunUntil(const boost::function<bool()>& done, milliseconds bound);

    /// Runs `call`, handed to the pumping thread directly instead of posted, as a call of its own:
    /// the queue counts as pumping meanwhile. Its exception passes to the caller.
    void RunHandedCall(const boost::function<void()>& call);

    /// True while a pump (RunUntilIdle, RunFor, RunUntil, RunHandedCall) runs on some thread. Any
    /// thread.
    bool IsPumping() const;

    /// `listener` is called on the posting thread after every post, without the queue's lock, so a
    /// thread that pumps the queue on its own terms learns of new calls. The returned token keeps
    /// the registration: drop it to stop listening.
    std::shared_ptr<void> OnPost(std::function<void()> listener);

    /// Waiting calls, due or not.
    size_t PendingCount() const;
    /// When the earliest waiting call falls due; false when nothing waits.
    bool NextDueTime(Clock::time_point& when) const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

} // namespace zvcore::threads

#pragma once
// What a thread does while it waits for another. A thread that must not hold something while it
// waits (a script run's scripting thread holds the model's turn) installs a hook for itself; the
// foundation's waits (a main-thread call, a gate) tell the hook before and after they wait, and
// end early at the hook's bound. Threads without a hook wait as before.

#include <chrono>

#include <boost/function.hpp>

namespace zvcore::threads {

class BlockingHook {
public:
    using time_point = std::chrono::steady_clock::time_point;

    virtual ~BlockingHook();

    /// The calling thread is about to wait. Returns the latest moment the wait may last
    /// (time_point::max() for no bound of the hook's own).
    virtual time_point BeginWait() = 0;
    /// The wait is over; `cutShort` when it ended at the bound BeginWait gave before what it
    /// waited for happened. May throw (the bound's own failure), but only after it has taken back
    /// what BeginWait gave away.
    virtual void EndWait(bool cutShort) = 0;

    enum class Carried {
        kNo,         // not carried: the caller posts the call and waits as any thread does
        kRan,        // the call ran to its end on the main thread
        kNotStarted, // the main thread did not start it in time; it never runs now
    };
    /// A main-thread call of the hook's thread (CallFunctionOnMainThread), carried by the hook
    /// itself: a hook whose thread the main thread is parked for hands the call over directly,
    /// without a post to the queue and the wake-up of its pump. Waits for the start at most
    /// `timeoutMs` (negative: no time-out of its own) and the hook's bound, and for a started call
    /// to its end; rethrows the call's exception; throws the bound's failure, as EndWait does,
    /// when the bound passed before the start. The default carries nothing.
    virtual Carried CarryMainThreadCall(const boost::function<void()>& call, int timeoutMs);
};

/// Installs `hook` (not owned) for the calling thread; null removes it. Returns the one before.
BlockingHook* SetThreadBlockingHook(BlockingHook* hook);
BlockingHook* GetThreadBlockingHook();

/// One wait of the calling thread, told to its hook: BeginWait when made, EndWait through End or,
/// if End was not reached (an exception), on destruction without throwing.
class BlockingWait {
public:
    using time_point = BlockingHook::time_point;

    BlockingWait();
    ~BlockingWait();
    BlockingWait(const BlockingWait&) = delete;
    BlockingWait& operator=(const BlockingWait&) = delete;

    /// The hook's bound (time_point::max() without a hook).
    time_point Bound() const { return bound_; }
    /// The earlier of the hook's bound and `timeoutMs` from now (negative: no time-out of its own).
    time_point BoundWithTimeout(int timeoutMs) const;
    /// True when `until` is the hook's bound rather than the wait's own time-out.
    bool IsHookBound(time_point until) const { return hook_ && until == bound_; }
    /// Ends the wait; `cutShort` as for BlockingHook::EndWait, whose exception it passes on.
    void End(bool cutShort);

private:
    BlockingHook* hook_;
    time_point bound_;
    bool ended_ = false;
};

} // namespace zvcore::threads

#include "zvcore/threads/Gate.h"

#include <chrono>

#include "zvcore/threads/BlockingHook.h"

namespace zvcore::threads {

Gate::Gate(bool open) : open_(open) {}

void Gate::Open()
{
    // Notified under the lock: a waiter often destroys the gate as soon as it passes.
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    opened_.notify_all();
}

void Gate::Close()
{
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
}

bool Gate::IsOpen() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
}

bool Gate::PassThrough(int timeoutMs)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (open_)
            return true;
    }
    // A thread with a blocking hook gives its hold away while it waits, and waits at most to the
    // hook's bound.
    BlockingWait wait;
    const BlockingWait::time_point until = wait.BoundWithTimeout(timeoutMs);
    bool opened = true;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (until == BlockingWait::time_point::max())
            opened_.wait(lock, [this] { return open_; });
        else
            opened = opened_.wait_until(lock, until, [this] { return open_; });
    }
    wait.End(!opened && wait.IsHookBound(until));
    return opened;
}

} // namespace zvcore::threads

#include "zvcore/threads/Gate.h"

#include <chrono>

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
    std::unique_lock<std::mutex> lock(mutex_);
    if (timeoutMs < 0) {
        opened_.wait(lock, [this] { return open_; });
        return true;
    }
    return opened_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return open_; });
}

} // namespace zvcore::threads

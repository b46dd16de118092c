/*
 * Keeps one optional blocking hook per thread and brackets a blocking wait with its BeginWait and
 * EndWait. A BlockingWait gets its time bound from the hook when constructed; the waiter limits
 * itself with BoundWithTimeout and then calls End, and the destructor ends the wait if that was
 * not reached.
 */
#include "zvcore/threads/BlockingHook.h"

namespace zvcore::threads {

namespace {
thread_local BlockingHook* tHook = nullptr;
}

BlockingHook::~BlockingHook() = default;

BlockingHook::Carried BlockingHook::CarryMainThreadCall(const boost::function<void()>&, int) { return Carried::kNo; }

// Returns the hook that was set before, so that a caller can put it back; the thread's pointer
// does not own the hook.
BlockingHook* SetThreadBlockingHook(BlockingHook* hook)
{
    BlockingHook* previous = tHook;
    tHook = hook;
    return previous;
}

BlockingHook* GetThreadBlockingHook() { return tHook; }

BlockingWait::BlockingWait() : hook_(tHook), bound_(time_point::max())
{
    if (hook_)
        bound_ = hook_->BeginWait();
}

BlockingWait::~BlockingWait()
{
    if (hook_ && !ended_) {
        ended_ = true;
        try {
            hook_->EndWait(false);
        } catch (...) {
            // Unwinding already: the wait's own failure is the one that counts.
        }
    }
}

BlockingWait::time_point BlockingWait::BoundWithTimeout(int timeoutMs) const
{
    // A negative timeout adds no limit: the hook's bound holds alone, or time_point::max() without
    // a hook.
    if (timeoutMs < 0)
        return bound_;
    const time_point own = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    return own < bound_ ? own : bound_;
}

void BlockingWait::End(bool cutShort)
{
    if (!hook_ || ended_)
        return;
    // Set before the call, so that if EndWait throws, the destructor does not call it a second
    // time.
    ended_ = true;
    hook_->EndWait(cutShort);
}

} // namespace zvcore::threads

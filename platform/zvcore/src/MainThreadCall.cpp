#include "zvcore/threads/MainThreadCall.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

#include "zvcore/threads/BlockingHook.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/SpinWait.h"
#include "zvcore/threads/Threads.h"

namespace zvcore::threads {

namespace {

struct CallState {
    enum class Phase { Waiting, Running, Done, Withdrawn };

    std::mutex mutex;
    std::condition_variable changed;
    // Changed under the lock; atomic so the caller can spin on it before it sleeps.
    std::atomic<Phase> phase{Phase::Waiting};
    std::exception_ptr error;
    boost::function<void()> call;

    void RunOnMainThread()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (phase != Phase::Waiting)
                return;
            phase = Phase::Running;
        }
        changed.notify_all();
        try {
            call();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            phase = Phase::Done;
        }
        changed.notify_all();
    }
};

} // namespace

bool CallFunctionOnMainThread(const boost::function<void()>& call, int timeoutMs)
{
    if (call.empty())
        return false;
    // A worker asking before any registration must not claim the role and run the call itself.
    if (CurrentThreadIsRegisteredMainThread()) {
        call();
        return true;
    }

    auto state = std::make_shared<CallState>();
    state->call = call;
    MainThreadQueue& queue = MainThreadQueue::Get();

    // A thread with a blocking hook gives its hold away while it waits (so the main thread may run
    // the call), and waits for the start at most to the hook's bound. The hold goes before the
    // post, so the main thread that the post wakes finds it free.
    BlockingWait wait;
    const BlockingWait::time_point until = wait.BoundWithTimeout(timeoutMs);
    const MainThreadQueue::CallID id = queue.Post([state] { state->RunOnMainThread(); });

    // A short call is mostly answered within microseconds: catch that before sleeping.
    SpinUntil([&] { return state->phase.load(std::memory_order_acquire) == CallState::Phase::Done; });
    std::unique_lock<std::mutex> lock(state->mutex);
    auto started = [&] { return state->phase != CallState::Phase::Waiting; };
    if (until == BlockingWait::time_point::max()) {
        state->changed.wait(lock, started);
    } else if (!state->changed.wait_until(lock, until, started)) {
        // Not started in time: make sure it never runs, whether or not the queue still holds it.
        state->phase = CallState::Phase::Withdrawn;
        lock.unlock();
        queue.Cancel(id);
        wait.End(wait.IsHookBound(until));
        return false;
    }
    state->changed.wait(lock, [&] { return state->phase == CallState::Phase::Done; });
    // Take the exception out of the shared state: the main thread may drop its reference to the
    // state at any time, and the exception object must then belong to this thread alone.
    std::exception_ptr error = std::move(state->error);
    state->error = nullptr;
    lock.unlock();
    wait.End(false);
    if (error)
        std::rethrow_exception(error);
    return true;
}

} // namespace zvcore::threads

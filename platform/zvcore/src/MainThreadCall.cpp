#include "zvcore/threads/MainThreadCall.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"

namespace zvcore::threads {

namespace {

struct CallState {
    enum class Phase { Waiting, Running, Done, Withdrawn };

    std::mutex mutex;
    std::condition_variable changed;
    Phase phase = Phase::Waiting;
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
    const MainThreadQueue::CallID id = queue.Post([state] { state->RunOnMainThread(); });

    std::unique_lock<std::mutex> lock(state->mutex);
    auto started = [&] { return state->phase != CallState::Phase::Waiting; };
    if (timeoutMs < 0) {
        state->changed.wait(lock, started);
    } else if (!state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), started)) {
        // Not started in time: make sure it never runs, whether or not the queue still holds it.
        state->phase = CallState::Phase::Withdrawn;
        lock.unlock();
        queue.Cancel(id);
        return false;
    }
    state->changed.wait(lock, [&] { return state->phase == CallState::Phase::Done; });
    // Take the exception out of the shared state: the main thread may drop its reference to the
    // state at any time, and the exception object must then belong to this thread alone.
    std::exception_ptr error = std::move(state->error);
    state->error = nullptr;
    lock.unlock();
    if (error)
        std::rethrow_exception(error);
    return true;
}

} // namespace zvcore::threads

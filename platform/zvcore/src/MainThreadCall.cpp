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

    // The phase moves by compare-and-swap, so neither side takes a lock unless the caller sleeps;
    // it takes the lock to wake the caller only when the caller counted itself asleep.
    std::atomic<Phase> phase{Phase::Waiting};
    std::atomic<int> sleepers{0};
    std::mutex mutex;
    std::condition_variable changed;
    std::exception_ptr error;
    // The caller's function: read only by a call that started, whose end the caller waits for.
    const boost::function<void()>* call = nullptr;

    void Tell()
    {
        if (sleepers.load() != 0) {
            std::lock_guard<std::mutex> lock(mutex);
            changed.notify_all();
        }
    }

    void RunOnMainThread()
    {
        Phase waiting = Phase::Waiting;
        if (!phase.compare_exchange_strong(waiting, Phase::Running))
            return;
        Tell();
        try {
            (*call)();
        } catch (...) {
            error = std::current_exception();
        }
        phase.store(Phase::Done);
        Tell();
    }
};

} // namespace

SpinPeer& MainThreadSpinPeer()
{
    static SpinPeer peer;
    return peer;
}

bool CallFunctionOnMainThread(const boost::function<void()>& call, int timeoutMs)
{
    if (call.empty())
        return false;
    // A worker asking before any registration must not claim the role and run the call itself.
    if (CurrentThreadIsRegisteredMainThread()) {
        call();
        return true;
    }
    if (BlockingHook* hook = GetThreadBlockingHook()) {
        const BlockingHook::Carried carried = hook->CarryMainThreadCall(call, timeoutMs);
        if (carried != BlockingHook::Carried::kNo)
            return carried == BlockingHook::Carried::kRan;
    }

    auto state = std::make_shared<CallState>();
    state->call = &call;
    MainThreadQueue& queue = MainThreadQueue::Get();

    // A thread with a blocking hook gives its hold away while it waits (so the main thread may run
    // the call), and waits for the start at most to the hook's bound. The post goes first: the
    // main thread that the hold's hand-over wakes finds the call there, and does not meet the post
    // under way on the queue's lock.
    const MainThreadQueue::CallID id = queue.Post([state] { state->RunOnMainThread(); });
    BlockingWait wait;
    const BlockingWait::time_point until = wait.BoundWithTimeout(timeoutMs);

    // A short call is mostly answered within microseconds: catch that before sleeping.
    if (!SpinUntil([&] { return state->phase.load(std::memory_order_acquire) == CallState::Phase::Done; },
                   &MainThreadSpinPeer())) {
        std::unique_lock<std::mutex> lock(state->mutex);
        // Counted before the phase is looked at under the lock: a move after that look wakes us.
        state->sleepers.fetch_add(1);
        auto started = [&] { return state->phase.load() != CallState::Phase::Waiting; };
        bool inTime = true;
        if (until == BlockingWait::time_point::max())
            state->changed.wait(lock, started);
        else
            inTime = state->changed.wait_until(lock, until, started);
        CallState::Phase waiting = CallState::Phase::Waiting;
        if (!inTime && state->phase.compare_exchange_strong(waiting, CallState::Phase::Withdrawn)) {
            // Not started in time: it never runs now, whether or not the queue still holds it.
            state->sleepers.fetch_sub(1);
            lock.unlock();
            queue.Cancel(id);
            wait.End(wait.IsHookBound(until));
            return false;
        }
        // Started (perhaps just as the time ran out): waited for to its end.
        state->changed.wait(lock, [&] { return state->phase.load() == CallState::Phase::Done; });
        state->sleepers.fetch_sub(1);
    }
    // Take the exception out of the shared state: the main thread may drop its reference to the
    // state at any time, and the exception object must then belong to this thread alone.
    std::exception_ptr error = std::move(state->error);
    state->error = nullptr;
    wait.End(false);
    if (error)
        std::rethrow_exception(error);
    return true;
}

} // namespace zvcore::threads

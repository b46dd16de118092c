/*
 * Runs calls through the MainThreadQueue, optionally after a delay. Each adaptor shares a small
 * state with the calls it posts: Shutdown sets a flag there that refuses new calls and, if the
 * adaptor was made to drop pending ones, turns those still waiting into no-ops.
 * AsyncCallFromMainThread posts straight to the queue, so no adaptor's shutdown affects it.
 */
#include "zvcore/threads/AsyncEventLoopAdaptor.h"

#include <atomic>
#include <chrono>

#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"

namespace zvcore::threads {

struct AsyncEventLoopAdaptor::State {
    explicit State(bool drop) : dropPendingOnShutdown(drop) {}
    const bool dropPendingOnShutdown;
    std::atomic<bool> shutDown{false};
};

AsyncEventLoopAdaptor::AsyncEventLoopAdaptor(MainThreadQueue& queue, bool dropPendingOnShutdown)
    : queue_(queue), state_(std::make_shared<State>(dropPendingOnShutdown))
{
}

// Does not set the shutdown flag: calls already posted still run after the adaptor is gone.
AsyncEventLoopAdaptor::~AsyncEventLoopAdaptor() = default;

bool AsyncEventLoopAdaptor::CallAsync(const boost::function<void()>& call, unsigned int delayMs)
{
    if (call.empty() || state_->shutDown.load())
        return false;
    // The posted call holds the state and not the adaptor, so it never touches a destroyed
    // adaptor.
    std::shared_ptr<State> state = state_;
    queue_.PostDelayed(
        [state, call] {
            // Tested when the call's turn comes, because Shutdown takes nothing out of the queue.
            if (state->dropPendingOnShutdown && state->shutDown.load())
                return;
            call();
        },
        std::chrono::milliseconds(delayMs));
    return true;
}

void AsyncEventLoopAdaptor::Shutdown() { state_->shutDown.store(true); }

bool AsyncEventLoopAdaptor::IsShutDown() const { return state_->shutDown.load(); }

boost::shared_ptr<AsyncEventLoopAdaptor> AdaptCurrentEventLoopAsExecutor(bool dropPendingOnShutdown)
{
    // There is one event loop, the main thread's; adapting it from elsewhere is a caller's mistake
    // worth reporting, but the adaptor works the same.
    HV_ASSERT_MAIN_THREAD();
    return boost::shared_ptr<AsyncEventLoopAdaptor>(
        new AsyncEventLoopAdaptor(MainThreadQueue::Get(), dropPendingOnShutdown));
}

boost::shared_ptr<AsyncExecutor> GetRegisteredMainThread()
{
    // A new adaptor with its own state each time, so shutting one down leaves the others working.
    return boost::shared_ptr<AsyncExecutor>(new AsyncEventLoopAdaptor(MainThreadQueue::Get(), false));
}

void AsyncCallFromMainThread(const boost::function<void()>& call, unsigned int delayMs)
{
    MainThreadQueue::Get().PostDelayed(call, std::chrono::milliseconds(delayMs));
}

} // namespace zvcore::threads

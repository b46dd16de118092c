#pragma once
// The main thread's event loop seen as an executor: calls go to the main-thread queue.

#include <memory>

#include <boost/shared_ptr.hpp>

#include "zvcore/threads/AsyncExecutor.h"

namespace zvcore::threads {

class MainThreadQueue;

class AsyncEventLoopAdaptor : public AsyncExecutor {
public:
    /// `dropPendingOnShutdown`: whether calls still waiting in the queue are withdrawn by
    /// Shutdown (true) or still run (false).
    explicit AsyncEventLoopAdaptor(MainThreadQueue& queue, bool dropPendingOnShutdown);
    ~AsyncEventLoopAdaptor() override;

    /// Posts to the queue; the delay is measured on the queue's clock.
    bool CallAsync(const boost::function<void()>& call, unsigned int delayMs = 0) override;
    void Shutdown() override;
    bool IsShutDown() const override;

private:
    struct State;
    MainThreadQueue& queue_;
    std::shared_ptr<State> state_;
};

/// An adaptor of the main-thread queue for the caller to own and shut down. Meant to be called on
/// the main thread (reported otherwise); `dropPendingOnShutdown` as for the constructor.
boost::shared_ptr<AsyncEventLoopAdaptor> AdaptCurrentEventLoopAsExecutor(bool dropPendingOnShutdown);

/// An executor of the registered main thread's queue, for callers that only post to it. Each call
/// gives a handle of its own, so shutting one down affects no other holder.
boost::shared_ptr<AsyncExecutor> GetRegisteredMainThread();

/// Queues `call` on the main thread after `delayMs` milliseconds and returns at once; calls queued
/// from one thread run in the order queued.
void AsyncCallFromMainThread(const boost::function<void()>& call, unsigned int delayMs);

} // namespace zvcore::threads

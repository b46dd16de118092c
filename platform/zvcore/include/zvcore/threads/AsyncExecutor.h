#pragma once
// Something that runs calls later on a thread of its own choosing.

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

namespace zvcore::threads {

class AsyncExecutor {
public:
    virtual ~AsyncExecutor();

    /// Queues `call` to run once `delayMs` milliseconds have passed (0: as soon as possible) and
    /// returns at once. Calls given with the same delay run in the order given, one at a time.
    /// False (and the call is dropped) once the executor is shut down or `call` is empty.
    virtual bool CallAsync(const boost::function<void()>& call, unsigned int delayMs = 0) = 0;

    /// Stops taking calls. What happens to calls still waiting is the executor's to say; a call
    /// that is running is never interrupted, and this never waits for it.
    virtual void Shutdown() = 0;
    virtual bool IsShutDown() const = 0;
};

using AsyncExecutorPtr = boost::shared_ptr<AsyncExecutor>;

} // namespace zvcore::threads

#pragma once
// A callback that can be waiting on an executor at most once at a time.

#include <atomic>
#include <cstdint>

#include <boost/enable_shared_from_this.hpp>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "zvcore/threads/AsyncExecutor.h"

namespace zvcore::threads {

/// Schedule posts the callback to the executor after the delay unless a post is already waiting;
/// once the posted call starts, the object can be scheduled again (also from its own callback).
/// The post holds only a weak reference, so dropping the last shared pointer cancels a waiting
/// call: it finds the object gone and does nothing. Schedule is safe from any thread.
class QueueOnlyOnce : public boost::enable_shared_from_this<QueueOnlyOnce> {
public:
    static boost::shared_ptr<QueueOnlyOnce> Create(const boost::function<void()>& callback,
                                                   const boost::shared_ptr<AsyncExecutor>& executor,
                                                   uint32_t delayMs);

    QueueOnlyOnce(const QueueOnlyOnce&) = delete;
    QueueOnlyOnce& operator=(const QueueOnlyOnce&) = delete;

    void Schedule();
    bool IsScheduled() const { return queued_.load() != 0; }

    /// Used by later posts; one already waiting keeps its delay.
    void SetDelay(uint32_t delayMs) { delay_.store(delayMs); }
    uint32_t GetDelay() const { return delay_.load(); }

    /// The posted function: runs the callback if the object still exists. An empty callback
    /// throws boost::bad_function_call.
    static void RunScheduled(const boost::weak_ptr<QueueOnlyOnce>& weakSelf);

private:
    QueueOnlyOnce(const boost::function<void()>& callback,
                  const boost::shared_ptr<AsyncExecutor>& executor, uint32_t delayMs);

    std::atomic<uint32_t> queued_{0};
    boost::function<void()> callback_;
    boost::shared_ptr<AsyncExecutor> executor_;
    std::atomic<uint32_t> delay_;
};

} // namespace zvcore::threads

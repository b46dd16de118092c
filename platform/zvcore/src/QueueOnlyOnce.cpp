/*
 * Folds repeated requests into one pending callback on an executor. Schedule sets a flag and posts
 * a run; further Schedule calls do nothing until that run clears the flag. The posted call holds
 * only a weak pointer, so it does not keep a dropped object alive, and the callback is then
 * skipped.
 */
#include "zvcore/threads/QueueOnlyOnce.h"

#include <boost/bind/bind.hpp>

namespace zvcore::threads {

QueueOnlyOnce::QueueOnlyOnce(const boost::function<void()>& callback,
                             const boost::shared_ptr<AsyncExecutor>& executor, uint32_t delayMs)
    : callback_(callback), executor_(executor), delay_(delayMs)
{
}

boost::shared_ptr<QueueOnlyOnce> QueueOnlyOnce::Create(const boost::function<void()>& callback,
                                                       const boost::shared_ptr<AsyncExecutor>& executor,
                                                       uint32_t delayMs)
{
    return boost::shared_ptr<QueueOnlyOnce>(new QueueOnlyOnce(callback, executor, delayMs));
}

void QueueOnlyOnce::Schedule()
{
    uint32_t idle = 0;
    if (!queued_.compare_exchange_strong(idle, 1))
        return;
    boost::weak_ptr<QueueOnlyOnce> weakSelf(shared_from_this());
    // An executor that refuses the post (no executor, or shut down) must not leave the object
    // marked as waiting for ever.
    if (!executor_ || !executor_->CallAsync(boost::bind(&QueueOnlyOnce::RunScheduled, weakSelf),
                                            delay_.load()))
        queued_.store(0);
}

void QueueOnlyOnce::RunScheduled(const boost::weak_ptr<QueueOnlyOnce>& weakSelf)
{
    boost::shared_ptr<QueueOnlyOnce> self = weakSelf.lock();
    if (!self)
        return;
    // Cleared before the callback runs, so a Schedule made during it queues another run instead of
    // being lost.
    self->queued_.exchange(0);
    self->callback_();
}

} // namespace zvcore::threads

/*
 * Gives a queue a fresh ManualClock for this object's lifetime, and clears the queue before the
 * earlier clock returns.
 */
#include "zvcore/threads/ScopedManualClock.h"

namespace zvcore::threads {

ScopedManualClock::ScopedManualClock(MainThreadQueue& queue)
    : queue_(queue), previous_(queue.GetClock()), clock_(std::make_shared<ManualClock>())
{
    queue_.SetClock(clock_);
}

ScopedManualClock::~ScopedManualClock()
{
    queue_.Clear();
    queue_.SetClock(previous_);
}

} // namespace zvcore::threads

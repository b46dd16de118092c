/*
 * Runs a restartable one-shot countdown: arming posts a delayed call to a main-thread queue, and
 * the signal is raised when that call runs, unless a later arming or the destructor got in first.
 * The state sits in a shared Impl that the posted call holds only weakly, so a call may outlive
 * the timer.
 */
#include "zvcore/threads/IdleCountdownTimer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "zvcore/threads/MainThreadQueue.h"

namespace zvcore::threads {

struct IdleCountdownTimer::Impl {
    explicit Impl(MainThreadQueue& q) : queue(q) {}

    MainThreadQueue& queue;
    mutable std::mutex mutex;
    int duration = 0;
    MainThreadQueue::CallID pending = 0;
    // Which arming the waiting call belongs to, so a call that was already taken off the queue
    // when the timer was re-armed does not fire for the newer countdown.
    uint64_t arming = 0;
    Signal signal;

    void Fire(uint64_t armedAs)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (armedAs != arming || pending == 0)
                return;
            // Cleared before the signal, so a handler sees the timer as unarmed and may arm it
            // again. The signal runs outside the lock because such a handler takes this mutex too.
            pending = 0;
        }
        signal();
    }

    void Disarm()
    {
        MainThreadQueue::CallID withdrawn;
        {
            std::lock_guard<std::mutex> lock(mutex);
            withdrawn = pending;
            pending = 0;
            ++arming;
        }
        if (withdrawn != 0)
            queue.Cancel(withdrawn);
    }
};

IdleCountdownTimer::IdleCountdownTimer() : IdleCountdownTimer(MainThreadQueue::Get()) {}

IdleCountdownTimer::IdleCountdownTimer(MainThreadQueue& queue) : impl_(std::make_shared<Impl>(queue)) {}

IdleCountdownTimer::~IdleCountdownTimer() { impl_->Disarm(); }

void IdleCountdownTimer::SetDuration(int milliseconds)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // A countdown already under way keeps its old length; the new one counts from the next arming.
    impl_->duration = std::max(0, milliseconds);
}

int IdleCountdownTimer::GetDuration() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->duration;
}

IdleCountdownTimer::Signal& IdleCountdownTimer::GetSignal() { return impl_->signal; }

void IdleCountdownTimer::ArmTimer()
{
    std::weak_ptr<Impl> weak = impl_;
    MainThreadQueue::CallID withdrawn;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        withdrawn = impl_->pending;
        const uint64_t armedAs = ++impl_->arming;
        // Posted with the mutex held: a call that comes due at once waits in Fire until its id is
        // in pending, and is not mistaken for a disarmed one.
        impl_->pending = impl_->queue.PostDelayed(
            [weak, armedAs] {
                if (auto impl = weak.lock())
                    impl->Fire(armedAs);
            },
            std::chrono::milliseconds(impl_->duration));
    }
    if (withdrawn != 0)
        impl_->queue.Cancel(withdrawn);
}

bool IdleCountdownTimer::IsArmed() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->pending != 0;
}

} // namespace zvcore::threads

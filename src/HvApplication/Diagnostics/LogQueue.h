#pragma once
// A hand-over point between producers of log records or trace lines and the host's callback.
// While no callback is set, elements wait in a bounded ring (the newest win, the oldest are
// dropped); once one is set, each element reaches it on the thread that pushed it.
//
// One recursive mutex serialises pushes, drains and callback changes, so any number of producing
// threads and a registering thread may meet here; the callback is called with the mutex held, so
// deliveries never overlap and keep their order. A callback may push (the element is delivered
// after the current one, not nested), or replace or clear the callback, from inside its call.
// An exception thrown by the callback is caught and reported on stderr; it never reaches the
// thread that logged or traced.

#include <boost/function.hpp>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

#include "hbe/SingleReaderSingleWriterQueue.h"

namespace app::logging {

template <typename T>
class LogQueue {
public:
    using Callback = boost::function<void(T)>;

    /// `what` names the queue in failure reports ("log", "trace").
    explicit LogQueue(uint32_t capacity, const char* what = "log")
        : queue_(ClampCapacity(capacity)), what_(what)
    {
    }
    virtual ~LogQueue() = default;
    LogQueue(const LogQueue&) = delete;
    LogQueue& operator=(const LogQueue&) = delete;

    /// Queues the element (dropping the oldest when full), then drains.
    void Push(T element)
    {
        std::lock_guard lock(mutex_);
        if (queue_.IsFull())
            queue_.DropOldest();
        queue_.Push(std::move(element));
        DrainLocked();
    }

    /// Hands every queued element to the callback, oldest first; nothing while none is set.
    void Drain()
    {
        std::lock_guard lock(mutex_);
        DrainLocked();
    }

    /// Replaces the callback (an empty one clears it), then drains into it.
    void SetCallback(Callback callback)
    {
        std::lock_guard lock(mutex_);
        if (callback.empty())
            callback_.reset();
        else
            callback_ = std::make_shared<const Callback>(std::move(callback));
        DrainLocked();
    }

    void ClearCallback()
    {
        std::lock_guard lock(mutex_);
        callback_.reset();
    }

    bool HasCallback() const
    {
        std::lock_guard lock(mutex_);
        return callback_ != nullptr;
    }
    int32_t QueuedCount() const { return queue_.Count(); }
    int32_t Capacity() const { return queue_.Capacity(); }
    /// Deliveries whose callback threw.
    uint64_t FailedDeliveryCount() const
    {
        std::lock_guard lock(mutex_);
        return failedDeliveries_;
    }

private:
    static int32_t ClampCapacity(uint32_t capacity)
    {
        constexpr uint32_t kMax = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
        return static_cast<int32_t>(capacity == 0 ? 1 : (capacity > kMax ? kMax : capacity));
    }

    void DrainLocked()
    {
        // A push or a new callback from inside a callback lands here again: the running loop
        // below picks the element up, in order, without nesting deliveries.
        if (draining_)
            return;
        draining_ = true;
        T element;
        for (;;) {
            // Looked up for every element: the callback may have been replaced or cleared by
            // the previous call. Holding our own reference keeps it alive through its own call.
            std::shared_ptr<const Callback> callback = callback_;
            if (!callback || !queue_.Pop(element))
                break;
            Deliver(*callback, std::move(element));
        }
        draining_ = false;
    }

    void Deliver(const Callback& callback, T&& element)
    {
        try {
            callback(std::move(element));
        } catch (const std::exception& e) {
            ++failedDeliveries_;
            std::fprintf(stderr, "app::logging: the %s callback threw: %s\n", what_, e.what());
        } catch (...) {
            ++failedDeliveries_;
            std::fprintf(stderr, "app::logging: the %s callback threw a non-standard exception\n", what_);
        }
    }

    mutable std::recursive_mutex mutex_;
    std::shared_ptr<const Callback> callback_;
    hbe::SingleReaderSingleWriterQueue<T> queue_;
    const char* what_;
    bool draining_ = false;
    uint64_t failedDeliveries_ = 0;
};

} // namespace app::logging

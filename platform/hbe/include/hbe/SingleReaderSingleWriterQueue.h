#pragma once
// A fixed-capacity ring for one pushing thread and one popping thread. Only the element count is
// shared between the two sides (atomic); each index belongs to one side. Every slot is made when
// the queue is made, so pushing allocates nothing beyond what moving the element in costs.

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

namespace hbe {

template <typename T>
class SingleReaderSingleWriterQueue {
public:
    /// A capacity below 1 is raised to 1.
    explicit SingleReaderSingleWriterQueue(int32_t capacity)
        : capacity_(capacity < 1 ? 1 : capacity), slots_(new T[static_cast<size_t>(capacity_)]())
    {
    }
    virtual ~SingleReaderSingleWriterQueue() = default;
    SingleReaderSingleWriterQueue(const SingleReaderSingleWriterQueue&) = delete;
    SingleReaderSingleWriterQueue& operator=(const SingleReaderSingleWriterQueue&) = delete;

    int32_t Capacity() const { return capacity_; }
    int32_t Count() const { return count_.load(std::memory_order_acquire); }
    bool IsEmpty() const { return Count() == 0; }
    bool IsFull() const { return Count() >= capacity_; }

    /// Writer side. False (and the element is not taken) when the queue is full.
    bool Push(T&& element)
    {
        if (count_.load(std::memory_order_acquire) >= capacity_)
            return false;
        slots_[writeIndex_] = std::move(element);
        writeIndex_ = Next(writeIndex_);
        count_.fetch_add(1, std::memory_order_release);
        return true;
    }
    bool Push(const T& element)
    {
        T copy(element);
        return Push(std::move(copy));
    }

    /// Reader side. Moves the oldest element out; false when the queue is empty. The slot keeps
    /// what the move left behind until a later push overwrites it.
    bool Pop(T& out)
    {
        if (count_.load(std::memory_order_acquire) < 1)
            return false;
        out = std::move(slots_[readIndex_]);
        readIndex_ = Next(readIndex_);
        count_.fetch_sub(1, std::memory_order_release);
        return true;
    }

    /// Reader side. Drops the oldest element; false when the queue is empty.
    bool DropOldest()
    {
        if (count_.load(std::memory_order_acquire) < 1)
            return false;
        readIndex_ = Next(readIndex_);
        count_.fetch_sub(1, std::memory_order_release);
        return true;
    }

private:
    int32_t Next(int32_t index) const { return index + 1 == capacity_ ? 0 : index + 1; }

    const int32_t capacity_;
    int32_t writeIndex_ = 0;
    int32_t readIndex_ = 0;
    std::atomic<int32_t> count_{0};
    std::unique_ptr<T[]> slots_;
};

} // namespace hbe

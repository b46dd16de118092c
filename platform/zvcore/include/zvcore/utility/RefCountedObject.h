#pragma once
// Intrusive reference counting: objects held by boost::intrusive_ptr. Counts are atomic, so
// references may be taken and dropped on any thread; the object is deleted when the last goes.

#include <atomic>
#include <boost/intrusive_ptr.hpp>

namespace zvcore::utility {

/// Interface form, for classes that are reached through an abstract base.
class RefCountedInterface {
public:
    virtual void AddRef() const = 0;
    virtual void Release() const = 0;

protected:
    virtual ~RefCountedInterface() = default;
};

class RefCountedObject : public virtual RefCountedInterface {
public:
    void AddRef() const override { count_.fetch_add(1, std::memory_order_relaxed); }
    void Release() const override
    {
        if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int RefCount() const { return count_.load(std::memory_order_relaxed); }

protected:
    RefCountedObject() = default;
    // A copy is a new object with its own count.
    RefCountedObject(const RefCountedObject&) : RefCountedInterface() {}
    RefCountedObject& operator=(const RefCountedObject&) { return *this; }
    ~RefCountedObject() override = default;

private:
    mutable std::atomic<int> count_{0};
};

inline void intrusive_ptr_add_ref(const RefCountedInterface* p) { p->AddRef(); }
inline void intrusive_ptr_release(const RefCountedInterface* p) { p->Release(); }

} // namespace zvcore::utility

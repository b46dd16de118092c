#pragma once
// Intrusive reference counting: objects held by boost::intrusive_ptr. Counts are atomic, so
// references may be taken and dropped on any thread; the object is deleted when the last goes.

#include <atomic>
#include <cstdint>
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

/// The count and a "being destroyed" flag. The release that takes the count to zero calls
/// LastReferenceReleased, which by default destroys the object: DestroyNow sets the flag before it
/// deletes the object; while it is set, taking and dropping references does nothing. So a
/// destructor may pass `this` on (a signal taking an intrusive_ptr, a cancel that holds itself)
/// without bringing the object back to life or deleting it a second time; what it hands on must
/// not outlive the destructor.
///
/// A class that must end elsewhere (on another thread, after a last notice) overrides
/// LastReferenceReleased and hands the object on. Until DestroyNow runs the flag stays clear and the
/// object is whole: references may be taken again (the count starts from zero), and the release
/// that takes it back to zero calls LastReferenceReleased once more.
class RefCountedObject : public virtual RefCountedInterface {
public:
    void AddRef() const override
    {
        if (!destroying_.load(std::memory_order_relaxed))
            count_.fetch_add(1, std::memory_order_relaxed);
    }
    void Release() const override
    {
        if (destroying_.load(std::memory_order_relaxed))
            return;
        if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            LastReferenceReleased();
    }
    /// The references held now (0 while the object is being destroyed).
    int32_t RefCount() const { return count_.load(std::memory_order_relaxed); }
    /// True from the last release until the object is gone.
    bool IsBeingDestroyed() const { return destroying_.load(std::memory_order_relaxed); }

protected:
    RefCountedObject() = default;
    // A copy is a new object with its own count.
    RefCountedObject(const RefCountedObject&) : RefCountedInterface() {}
    RefCountedObject& operator=(const RefCountedObject&) { return *this; }
    ~RefCountedObject() override = default;

    /// Called by the release that takes the count to zero, on the releasing thread. The default
    /// destroys the object.
    virtual void LastReferenceReleased() const { DestroyNow(); }
    /// Sets the "being destroyed" flag and deletes the object. Call it once, with no references
    /// held.
    void DestroyNow() const
    {
        destroying_.store(true, std::memory_order_relaxed);
        delete this;
    }

private:
    mutable std::atomic<int32_t> count_{0};
    mutable std::atomic<bool> destroying_{false};
};

inline void intrusive_ptr_add_ref(const RefCountedInterface* p) { p->AddRef(); }
inline void intrusive_ptr_release(const RefCountedInterface* p) { p->Release(); }

} // namespace zvcore::utility

#pragma once
// The common part of an object that implements an interface: the count right after the function
// table, plain (one thread uses an object at a time), and destruction when it drops to 0.

#include <cstdint>

namespace hsdk {

/// Derive `Self` from InterfaceImpl<Interface, Self> and make it final. Self's destructor need not
/// be virtual: Destroy deletes it as a Self. Self adds no virtual function before its
/// interface's slots end, so the table stays the interface's.
template <class Interface, class Self>
class InterfaceImpl : public Interface {
public:
    void AddRef() override { ++mRefCount; }
    void Release() override
    {
        if (--mRefCount <= 0)
            Destroy();
    }
    /// The references held now.
    int32_t GetRefCount() const { return mRefCount; }

protected:
    void Destroy() override { delete static_cast<Self*>(this); }

private:
    int32_t mRefCount = 0;
};

} // namespace hsdk

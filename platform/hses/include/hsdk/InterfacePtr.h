#pragma once
// Holds one reference of an interface object: taking a pointer adds a reference, giving it up
// releases it.

#include <utility>

#include "hsdk/InterfaceBase.h"

namespace hsdk {

template <class T>
class InterfacePtr {
public:
    InterfacePtr() = default;
    /// Takes a reference of `object` (none for null).
    InterfacePtr(T* object) : object_(object)
    {
        if (object_)
            object_->AddRef();
    }
    InterfacePtr(const InterfacePtr& other) : InterfacePtr(other.object_) {}
    InterfacePtr(InterfacePtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ~InterfacePtr()
    {
        if (object_)
            object_->Release();
    }
    InterfacePtr& operator=(InterfacePtr other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }

    /// Gives up the held reference and takes one of `object`.
    void Reset(T* object = nullptr) { *this = InterfacePtr(object); }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

} // namespace hsdk

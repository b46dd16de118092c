#pragma once
// The base of every object handed between the host and a session plug-in. Objects are reached
// only through their function tables, so the slot order of each interface is the binary contract:
// every entry of a table is one slot, the same whatever compiler built either side.

#include <cstdint>

namespace hsdk {

/// Slots 0-2. Objects start with a count of 0; whoever keeps a pointer takes a reference first and
/// gives it up when done. A returned pointer carries no reference for the receiver.
class InterfaceBase {
public:
    /// Slot 0.
    virtual void AddRef() = 0;
    /// Slot 1: the release that leaves the count at 0 or below destroys the object.
    virtual void Release() = 0;

protected:
    /// Slot 2: destroys the object; called by Release only, never by a plug-in. A virtual
    /// destructor would take two slots with some compilers, so destruction has one entry of its
    /// own and the destructor stays out of the table.
    virtual void Destroy() = 0;
    ~InterfaceBase() = default;
};

} // namespace hsdk

#pragma once
// Helpers of the session interface tests: taking the references the SDK's rules ask for, reading
// strings, and the calls a plug-in makes through raw slots.

#include <string>

#include "hsdk/IString.h"
#include "hsdk/InterfacePtr.h"

namespace hvtest {

/// Takes the first reference of an object an operation returned.
template <class T>
hsdk::InterfacePtr<T> Take(T* object)
{
    return hsdk::InterfacePtr<T>(object);
}

/// The text of a returned string, released afterwards; "(null)" for no string.
inline std::u16string Text(hsdk::IString* string)
{
    const hsdk::InterfacePtr<hsdk::IString> held(string);
    return held ? std::u16string(held->GetString(), held->GetLength()) : u"(null)";
}

/// Calls the operation in `slot` of an object's table the way a plug-in of any compiler does:
/// the table entry called with the object as its first argument.
template <class R, class... Args>
R CallSlot(void* object, int slot, Args... args)
{
    using Function = R (*)(void*, Args...);
    void** table = *static_cast<void***>(object);
    return reinterpret_cast<Function>(table[slot])(object, args...);
}

} // namespace hvtest

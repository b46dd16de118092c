#pragma once
// The script constants that name an event class's event types. An event type is
// "Class.Part[.Part...]"; its constant is "EVENT" followed by "_" and each part after the class,
// upper-cased, and holds the whole type: "TransportEvent.PlayerStarted" gives
// EVENT_PLAYERSTARTED = "TransportEvent.PlayerStarted". A type of fewer than two parts gives none.

#include <string>

#include "zvscripting/definition/ScriptItems.h"

namespace hsc::dom {

/// The constant's name for `eventType`; empty when it has fewer than two non-empty parts.
std::string EventTypeConstantName(const std::string& eventType);

/// Declares the constant of `eventType` (flag word 0x141) on T's definition being filled, with
/// `help` as its remarks; nothing outside T's DefineObject or for a type without a name.
template <class T>
void AddEventTypeConstant(zvscripting::definition::Items<T>& items, const std::string& eventType, const char* help)
{
    const std::string name = EventTypeConstantName(eventType);
    if (!name.empty())
        items.Constant(name.c_str(), eventType, 0, "", help);
}

} // namespace hsc::dom

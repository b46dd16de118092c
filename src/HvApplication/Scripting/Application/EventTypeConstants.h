#pragma once
// The script constants that name an event class's event types, each holding the whole type.
// Two forms:
//   the class and its parts: "Class.Part[.Part...]" gives "EVENT" followed by "_" and each part
//   after the class, upper-cased: "TransportEvent.PlayerStarted" gives EVENT_PLAYERSTARTED; a
//   type of fewer than two parts gives none;
//   the encoder's "Class.Operation.Outcome": "EVENT_" + operation + "_" + outcome, upper-cased:
//   "QencPresetsEvent.RequestPresets.Success" gives EVENT_REQUESTPRESETS_SUCCESS; a type that
//   does not begin with three non-empty parts gives none, and parts after the third are left out.

#include <string>

#include "zvscripting/definition/ScriptItems.h"

namespace hsc::dom {

/// The constant's name for `eventType`; empty when it has fewer than two non-empty parts.
std::string EventTypeConstantName(const std::string& eventType);

/// The encoder form's name for `eventType`; empty when it does not begin with three non-empty
/// parts.
std::string OperationOutcomeConstantName(const std::string& eventType);

/// Declares the constant of `eventType` (flag word 0x141) on T's definition being filled, with
/// `help` as its remarks; nothing outside T's DefineObject or for a type without a name.
template <class T>
void AddEventTypeConstant(zvscripting::definition::Items<T>& items, const std::string& eventType, const char* help)
{
    const std::string name = EventTypeConstantName(eventType);
    if (!name.empty())
        items.Constant(name.c_str(), eventType, 0, "", help);
}

/// The encoder form: the constant with `description` as its help text and `help` as its remarks.
template <class T>
void AddEventTypeConstant(zvscripting::definition::Items<T>& items, const std::string& eventType,
                          const char* description, const char* help)
{
    const std::string name = OperationOutcomeConstantName(eventType);
    if (!name.empty())
        items.Constant(name.c_str(), eventType, 0, description, help);
}

} // namespace hsc::dom

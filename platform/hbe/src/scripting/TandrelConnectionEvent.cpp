/*
 * Describes to the scripting layer an event that tells scripts a connection changed its state. The
 * registration macro makes the class known under its namespace-qualified name, and DefineObject
 * binds the script-visible names to the C++ getters and the type constant. The constructor hands
 * the class name to the base event object.
 */
#include "hbe/scripting/TandrelConnectionEvent.h"

#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

ZVSCRIPTING_REGISTER_CLASS(hsc::dom::TandrelConnectionEvent);

namespace hsc::dom {

// Scripts see this string through the EVENT_CONNECTION constant, so changing it also changes the
// value that script listeners compare against.
const std::string TandrelConnectionEvent::kEventType_ServerConnectionStateChanged = "TandrelConnectionEvent.Connection";

TandrelConnectionEvent::TandrelConnectionEvent() : zvscripting::ScriptEventObject(GetClassname()) {}

TandrelConnectionEvent::~TandrelConnectionEvent() = default;

const char* TandrelConnectionEvent::GetClassname() { return "TandrelConnectionEvent"; }

const char* TandrelConnectionEvent::GetDescription()
{
    return "An event to inform about a change of the state of a Tandrel connection.";
}

void TandrelConnectionEvent::DefineObject()
{
    using namespace zvscripting;
    using T = TandrelConnectionEvent;
    definition::Items<T> items;
    items.Property("connected", &T::GetConnected, kAccess_ScriptingThread,
                   "Whether the connection is established now.");
    items.Property("name", &T::GetName, kAccess_ScriptingThread,
                   "The name of the application at the other end of the connection.");
    // Named as every event constant is: "EVENT" and the type's parts after the class, upper-cased.
    items.Constant("EVENT_CONNECTION", kEventType_ServerConnectionStateChanged, 0,
                   "An event with this type is propagated if the state of the connection changed");
}

void TandrelConnectionEvent::SetName(const zvcore::UTF16String& name)
{
    // Passing the event's own name back in is a no-op, because the addresses match.
    if (&name != &name_)
        name_ = name;
}

} // namespace hsc::dom

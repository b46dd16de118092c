#include "Scripting/Application/ScriptClassRegistration.h"

#include "zvscripting/ScriptingLifecycle.h"

namespace hsc::dom {

void InitializeScriptClasses() { zvscripting::InitializeScripting(); }

void TerminateScriptClasses() { zvscripting::TerminateScripting(); }

} // namespace hsc::dom

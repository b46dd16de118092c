#include "Scripting/Application/ScriptClassRegistration.h"

#include "Scripting/Application/ScriptObjectCacheManager.h"
#include "Scripting/Application/private/DocumentServices.h"
#include "zvscripting/ApplicationObject.h"
#include "zvscripting/ScriptingLifecycle.h"

namespace hsc::dom {

void InitializeScriptClasses()
{
    // The caches first: a class's first instance may already hand out cached objects.
    ScriptObjectCacheManager::Initialize();
    zvscripting::InitializeScripting();
    zvscripting::SetApplicationServices(MakeDocumentServices());
}

void TerminateScriptClasses()
{
    zvscripting::SetApplicationServices(nullptr);
    zvscripting::TerminateScripting();
    // Before the document manager goes: the manager's connection is to its signal.
    ScriptObjectCacheManager::Terminate();
}

} // namespace hsc::dom

#include "Scripting/Application/ScriptClassRegistration.h"

#include "Scripting/Application/ScriptObjectCacheManager.h"
#include "Scripting/Application/private/DocumentServices.h"
#include "Scripting/Documents/DocumentEventDispatcher.h"
#include "zvscripting/ApplicationObject.h"
#include "zvscripting/ScriptingLifecycle.h"

namespace hsc::dom {

void InitializeScriptClasses()
{
    // The caches first: a class's first instance may already hand out cached objects.
    ScriptObjectCacheManager::Initialize();
    zvscripting::InitializeScripting();
    // The event classes' first instances started the dispatcher when this is the process's first
    // start-up; a later one (after a shut-down) starts it here.
    DocumentEventDispatcher::Start();
    zvscripting::SetApplicationServices(MakeDocumentServices());
}

void TerminateScriptClasses()
{
    // Its connections are to the document manager's signals, which go later.
    DocumentEventDispatcher::Shutdown();
    zvscripting::SetApplicationServices(nullptr);
    zvscripting::TerminateScripting();
    // Before the document manager goes: the manager's connection is to its signal.
    ScriptObjectCacheManager::Terminate();
}

} // namespace hsc::dom

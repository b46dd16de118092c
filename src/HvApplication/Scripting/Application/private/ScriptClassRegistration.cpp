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
    // The definitions and first instances are made by the first run (or definition lookup), so a
    // process that runs no script pays for none. The dispatcher follows the model from here on
    // whether or not a script runs, as it did when the event classes' first instances made it.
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

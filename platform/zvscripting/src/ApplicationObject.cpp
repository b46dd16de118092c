/*
 * Gives scripts the application object, which keeps no state of its own: its items are answered
 * from the current run's settings or from the process-wide services installed through
 * SetApplicationServices. The document items go through RequireServices, which turns absent
 * services into a script error, while the run's items fall back to empty values. One mutex guards
 * the services pointer and is held only while the pointer is copied or replaced, not during a call
 * on the services.
 */
#include "zvscripting/ApplicationObject.h"

#include <mutex>

#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/ScriptRun.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

ZVSCRIPTING_REGISTER_CLASS(zvscripting::ApplicationObject);

namespace zvscripting {

namespace {

std::mutex gServicesMutex;
std::shared_ptr<ApplicationServices> gServices;

// The returned pointer shares ownership, so a call made through it keeps its services alive to the
// end even when SetApplicationServices replaces them meanwhile.
std::shared_ptr<ApplicationServices> RequireServices()
{
    std::shared_ptr<ApplicationServices> services = GetApplicationServices();
    if (!services)
        throw ScriptException(kScriptException_NotAvailable);
    return services;
}

} // namespace

ApplicationServices::~ApplicationServices() = default;

// Null is accepted and takes the services away; the document items then raise
// kScriptException_NotAvailable.
void SetApplicationServices(std::shared_ptr<ApplicationServices> services)
{
    std::lock_guard<std::mutex> lock(gServicesMutex);
    gServices = std::move(services);
}

std::shared_ptr<ApplicationServices> GetApplicationServices()
{
    std::lock_guard<std::mutex> lock(gServicesMutex);
    return gServices;
}

ApplicationObject::ApplicationObject() : ScriptObject(GetClassname()) {}

const char* ApplicationObject::GetClassname() { return kApplicationObjectClassName; }

const char* ApplicationObject::GetDescription() { return "The application: the run's arguments and the documents."; }

void ApplicationObject::DefineObject()
{
    using T = ApplicationObject;
    definition::Items<T> items;
    // BindInstance looks for this flag and marks the instance as an event target.
    items.AddObjectFlag(kObjectFlag_EventTarget);
    items.Property("arguments", &T::GetArguments, kAccess_ScriptingThread, "The words given after the script's name");
    items.Property("engineName", &T::GetEngineName, kAccess_ScriptingThread, "The name of the script engine");
    items.Property("documents", &T::GetDocuments, kAccess_ScriptingThread, "The open documents, in list order");
    items.Property("activeDocument", &T::GetActiveDocument, kAccess_ScriptingThread,
                   "The active document, or null");
    items.Method("openDocument", &T::OpenDocument, kAccess_ScriptingThread,
                 "Open a file and return its document", ParameterType<zvcore::UTF16String>("path"));
}

std::vector<zvcore::UTF16String> ApplicationObject::GetArguments() const
{
    // With no current run the list is empty rather than an error.
    ScriptRun* run = ScriptRun::Current();
    return run ? run->GetSettings().arguments : std::vector<zvcore::UTF16String>();
}

zvcore::UTF16String ApplicationObject::GetEngineName() const
{
    ScriptRun* run = ScriptRun::Current();
    return run ? zvcore::UTF8to16(run->GetSettings().engineName) : zvcore::UTF16String();
}

// Declared with kAccess_ScriptingThread, so the services are entered on the scripting thread and
// have to hop for main-thread work themselves.
std::vector<ScriptObjectPtr> ApplicationObject::GetDocuments() const { return RequireServices()->GetDocuments(); }

ScriptObjectPtr ApplicationObject::GetActiveDocument() const { return RequireServices()->GetActiveDocument(); }

ScriptObjectPtr ApplicationObject::OpenDocument(const zvcore::UTF16String& path)
{
    return RequireServices()->OpenDocument(path);
}

} // namespace zvscripting

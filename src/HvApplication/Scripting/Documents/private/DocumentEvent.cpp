/*
 * Carries a document's identifier and path to script listeners and publishes the four event type
 * names they listen for. DocumentEventDispatcher queues an event by class name and type; at
 * delivery a set-up function fills the identifier and path through the setters, and scripts read
 * them through the two properties. Making the first event object also asks for the dispatcher,
 * which ties this class to the model's signals.
 */
#include "Scripting/Documents/DocumentEvent.h"

#include "Scripting/Application/EventTypeConstants.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Documents/DocumentEventDispatcher.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::DocumentEvent);

namespace hsc::dom {

const std::string DocumentEvent::kEventType_New = "DocumentEvent.New";
const std::string DocumentEvent::kEventType_Closed = "DocumentEvent.Closed";
const std::string DocumentEvent::kEventType_Saved = "DocumentEvent.Saved";
const std::string DocumentEvent::kEventType_TimeselectionChanged = "DocumentEvent.TimeselectionChanged";

std::atomic<bool> DocumentEvent::sFirstInstance = true;

DocumentEvent::DocumentEvent() : zvscripting::ScriptEventObject(GetClassname())
{
    // exchange returns true to one constructor even when two threads make events at once, so the
    // request goes out once; the copy constructor takes no part in it.
    if (sFirstInstance.exchange(false))
        DocumentEventDispatcher::GetInstance();
}

DocumentEvent::DocumentEvent(const DocumentEvent& other) = default;

DocumentEvent::~DocumentEvent() = default;

const char* DocumentEvent::GetClassname() { return "DocumentEvent"; }

const char* DocumentEvent::GetDescription()
{
    return "This events is fired if one or more documents related event happened.";
}

void DocumentEvent::DefineObject()
{
    using namespace zvscripting;
    definition::Items<DocumentEvent> items;
    items.Property("documentID", &DocumentEvent::GetDocumentID, kAccess_ScriptingThread, "Unique document ID.");
    items.Property("path", &DocumentEvent::GetFilePath, kAccess_ScriptingThread, "Document file path.");
    AddEventTypeConstant(items, kEventType_New, "This event is fired when a document was created or opened.");
    AddEventTypeConstant(items, kEventType_Closed, "This event is fired when a document was closed.");
    AddEventTypeConstant(items, kEventType_Saved, "This event is fired after a document was saved.");
    AddEventTypeConstant(items, kEventType_TimeselectionChanged,
                         "This event is fired after the time selection of a document has changed.");
}

zvcore::UTF16String DocumentEvent::GetDocumentID() const { return documentID_.AsString(); }

void DocumentEvent::SetFilePath(const zvcore::UTF16String& path)
{
    // Handing the event its own path leaves it as it is.
    if (&path != &filePath_)
        filePath_ = path;
}

} // namespace hsc::dom

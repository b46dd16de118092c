#pragma once
// "DocumentEvent": what scripts receive when a document was opened or made, closed or saved, or
// when a change of its time selection was finished. It carries the document's unique identifier
// and its file path; the dispatcher (DocumentEventDispatcher.h) queues the events and fills them
// before a script sees them, and nothing changes them afterwards.
//
// The first default-constructed event object of the process (the class's factory instance, made
// at start-up) starts the dispatcher; later ones and copies leave it alone.

#include <atomic>
#include <string>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"
#include "zvscripting/ScriptObject.h"

namespace hsc::dom {

class DocumentEvent : public zvscripting::ScriptEventObject {
public:
    DocumentEvent();
    DocumentEvent(const DocumentEvent& other);
    ~DocumentEvent() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    static const std::string kEventType_New;
    static const std::string kEventType_Closed;
    static const std::string kEventType_Saved;
    static const std::string kEventType_TimeselectionChanged;

    /// The identifier's text ("documentID").
    zvcore::UTF16String GetDocumentID() const;
    /// "path".
    const zvcore::UTF16String& GetFilePath() const { return filePath_; }
    const zvcore::utility::Guid& GetUID() const { return documentID_; }

    void SetFilePath(const zvcore::UTF16String& path);
    void SetUID(const zvcore::utility::Guid& id) { documentID_ = id; }

private:
    static std::atomic<bool> sFirstInstance;

    zvcore::utility::Guid documentID_;
    zvcore::UTF16String filePath_;
};

} // namespace hsc::dom

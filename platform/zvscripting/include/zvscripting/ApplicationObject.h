#pragma once
// The application object ("Application", an event target) that every run's global "app" gives:
// "arguments" (the words after the script's name), "engineName", and the document items, which
// the module serves through ApplicationServices ("not available" until it installs them).

#include <memory>
#include <vector>

#include "zvcore/UTF16String.h"
#include "zvscripting/ScriptObject.h"

namespace zvscripting {

/// What the module gives the application object. Called on the scripting thread; an
/// implementation hops to the main thread for what must run there.
class ApplicationServices {
public:
    virtual ~ApplicationServices();
    /// The open documents' script objects, in the document list's order.
    virtual std::vector<ScriptObjectPtr> GetDocuments() = 0;
    /// The active document's script object, or null.
    virtual ScriptObjectPtr GetActiveDocument() = 0;
    /// Opens a file and gives its document's script object; throws a ScriptException with the
    /// reason when it cannot.
    virtual ScriptObjectPtr OpenDocument(const zvcore::UTF16String& path) = 0;
};

/// Installs the services (null: none). Main thread, outside runs.
void SetApplicationServices(std::shared_ptr<ApplicationServices> services);
std::shared_ptr<ApplicationServices> GetApplicationServices();

class ApplicationObject : public ScriptObject {
public:
    ApplicationObject();

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    std::vector<zvcore::UTF16String> GetArguments() const;
    zvcore::UTF16String GetEngineName() const;
    std::vector<ScriptObjectPtr> GetDocuments() const;
    ScriptObjectPtr GetActiveDocument() const;
    ScriptObjectPtr OpenDocument(const zvcore::UTF16String& path);
};

} // namespace zvscripting

#include "Scripting/Documents/WaveDocumentProxy.h"

#include "zvscripting/ScriptException.h"

namespace hsc::dom {

// Declared with the class's items; writing files from scripts is not built yet, and a script that
// asks gets "not implemented" rather than a false that reads like a failed write.

bool WaveDocumentProxy::Export(const zvcore::UTF16String&, zvscripting::ScriptObjectPtr, const zvcore::UTF16String&,
                               bool, zvscripting::ScriptObjectPtr)
{
    throw zvscripting::ScriptException(zvscripting::kScriptException_NotImplemented);
}

bool WaveDocumentProxy::SaveAs(const zvcore::UTF16String&, bool)
{
    throw zvscripting::ScriptException(zvscripting::kScriptException_NotImplemented);
}

} // namespace hsc::dom

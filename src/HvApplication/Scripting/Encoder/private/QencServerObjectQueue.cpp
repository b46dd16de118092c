#include "Scripting/Encoder/QencServerObject.h"

#include "zvscripting/ScriptException.h"

namespace hsc::dom {

bool QencServerObject::AddMultitrackDocumentToQueue(const zvscripting::ScriptObjectPtr&,
                                                    const zvscripting::ScriptObjectPtr&, const zvcore::UTF16String&,
                                                    const zvcore::UTF16String&)
{
    throw zvscripting::ScriptException(zvscripting::kScriptException_NotAvailable);
}

bool QencServerObject::AddMultitrackDocumentAndRoutingToQueue(const zvscripting::ScriptObjectPtr&,
                                                              const std::vector<zvscripting::ScriptObjectPtr>&,
                                                              const zvscripting::ScriptObjectPtr&,
                                                              const zvcore::UTF16String&, const zvcore::UTF16String&)
{
    throw zvscripting::ScriptException(zvscripting::kScriptException_NotAvailable);
}

} // namespace hsc::dom

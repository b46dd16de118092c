#include "zvscripting/threads/ScriptThreads.h"

#include "zvcore/threads/MainThreadCall.h"

namespace zvscripting::threads {

FunctionExecutorBase::~FunctionExecutorBase() = default;

bool CallFunctionOnUIThread_Syncronous(const boost::shared_ptr<FunctionExecutorBase>& executor, int timeoutMs)
{
    if (!executor)
        return false;
    // The call holds the executor, so a step that runs after its caller gave up finds it alive.
    boost::shared_ptr<FunctionExecutorBase> held = executor;
    return zvcore::threads::CallFunctionOnMainThread([held] { held->ExecuteSelf(); }, timeoutMs);
}

void DirectVoidCallOnUIThread(const boost::function0<void>& function, int timeoutMs)
{
    if (!zvcore::threads::CallFunctionOnMainThread(function, timeoutMs))
        throw ScriptException(kScriptException_NoResponse);
}

} // namespace zvscripting::threads

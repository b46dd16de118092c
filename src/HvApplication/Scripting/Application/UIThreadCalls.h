#pragma once
// The runners through which a member on the scripting thread runs one step on the main thread
// and takes its result back. Use with the time-out every call site passes:
//     const bool saved = CallBoolFunctionOnUIThread([&] { return document->Save(); }, kUIThreadTimeout);
// A step that raises a script error makes the member raise one with the same text; any other
// exception becomes the text of type 16; a step the main thread does not start in time raises type
// 18 (and never runs). The step may refer to the caller's locals: it runs before the runner returns
// or not at all. The result types in use have their names below; other types use the template.
// Called on the main thread itself, a runner runs the step at once.

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/make_shared.hpp>

#include "Document/Document.h"
#include "hbe/Clip.h"
#include "zvcore/UTF16String.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/ScriptObject.h"
#include "zvscripting/threads/ScriptThreads.h"

namespace hsc::dom {

/// The time-out every call site passes (the library's unit, milliseconds).
constexpr int kUIThreadTimeout = zvscripting::kSynchronousTimeoutMs;

template <class R>
R CallFunctionOnUIThread(const boost::function<R()>& step, int timeoutMs)
{
    auto executor = boost::make_shared<zvscripting::threads::FunctionExecutor<R>>(step);
    if (!zvscripting::threads::CallFunctionOnUIThread_Syncronous(executor, timeoutMs))
        throw zvscripting::ScriptException(zvscripting::kScriptException_NoResponse);
    if (!executor->GetErrorText().empty())
        throw zvscripting::ScriptException(executor->GetErrorText());
    return executor->GetResult();
}

/// A step without a result.
inline void CallVoidFunctionOnUIThread(const boost::function<void()>& step, int timeoutMs)
{
    auto executor = boost::make_shared<zvscripting::threads::FunctionVoidExecutor>(step);
    if (!zvscripting::threads::CallFunctionOnUIThread_Syncronous(executor, timeoutMs))
        throw zvscripting::ScriptException(zvscripting::kScriptException_NoResponse);
    if (!executor->GetErrorText().empty())
        throw zvscripting::ScriptException(executor->GetErrorText());
}

inline bool CallBoolFunctionOnUIThread(const boost::function<bool()>& step, int timeoutMs)
{
    return CallFunctionOnUIThread<bool>(step, timeoutMs);
}

inline double CallDoubleFunctionOnUIThread(const boost::function<double()>& step, int timeoutMs)
{
    return CallFunctionOnUIThread<double>(step, timeoutMs);
}

inline zvcore::UTF16String CallStringFunctionOnUIThread(const boost::function<zvcore::UTF16String()>& step,
                                                        int timeoutMs)
{
    return CallFunctionOnUIThread<zvcore::UTF16String>(step, timeoutMs);
}

inline int CallIntFunctionOnUIThread(const boost::function<int()>& step, int timeoutMs)
{
    return CallFunctionOnUIThread<int>(step, timeoutMs);
}

inline zvscripting::ScriptObjectPtr
CallScriptObjectFunctionOnUIThread(const boost::function<zvscripting::ScriptObjectPtr()>& step, int timeoutMs)
{
    return CallFunctionOnUIThread<zvscripting::ScriptObjectPtr>(step, timeoutMs);
}

inline boost::intrusive_ptr<app::Document>
CallDocumentFunctionOnUIThread(const boost::function<boost::intrusive_ptr<app::Document>()>& step, int timeoutMs)
{
    return CallFunctionOnUIThread<boost::intrusive_ptr<app::Document>>(step, timeoutMs);
}

inline boost::intrusive_ptr<hbe::Clip>
CallClipFunctionOnUIThread(const boost::function<boost::intrusive_ptr<hbe::Clip>()>& step, int timeoutMs)
{
    return CallFunctionOnUIThread<boost::intrusive_ptr<hbe::Clip>>(step, timeoutMs);
}

} // namespace hsc::dom

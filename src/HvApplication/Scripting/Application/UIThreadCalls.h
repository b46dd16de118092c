#pragma once
// The runners through which a member on the scripting thread runs one step on the main thread
// and takes its result back. Use with the time-out every call site passes:
//     const bool saved = CallBoolFunctionOnUIThread([&] { return document->Save(); }, kUIThreadTimeout);
// A step that raises a script error makes the member raise one with the same text; any other
// exception becomes the text of type 16; a step the main thread does not start in time raises type
// 18 (and never runs). The step may refer to the caller's locals: it runs before the runner returns
// or not at all. The result types in use have their names below; other types use the template.
// Called on the main thread itself, a runner runs the step at once.

#include <string>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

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

// The step's result and failure come back through the runner's own frame rather than a shared
// executor: the step runs before the runner returns or never, and a call from a script moves every
// cache line the main thread touches between the two threads' cores, so the fewer the better.
template <class R>
R CallFunctionOnUIThread(const boost::function<R()>& step, int timeoutMs)
{
    R result{};
    std::string errorText;
    zvscripting::threads::DirectVoidCallOnUIThread(
        [&] { zvscripting::threads::RunKeepingErrorText([&] { result = step(); }, errorText); }, timeoutMs);
    if (!errorText.empty())
        throw zvscripting::ScriptException(errorText);
    return result;
}

/// A step without a result.
inline void CallVoidFunctionOnUIThread(const boost::function<void()>& step, int timeoutMs)
{
    std::string errorText;
    zvscripting::threads::DirectVoidCallOnUIThread(
        [&] { zvscripting::threads::RunKeepingErrorText(step, errorText); }, timeoutMs);
    if (!errorText.empty())
        throw zvscripting::ScriptException(errorText);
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

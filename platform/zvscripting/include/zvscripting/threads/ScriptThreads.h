#pragma once
// The two threads of scripting. Scripts run on the scripting thread; the model lives on the main
// thread. While a script runs, the main thread is parked and pumps its queue only while the
// scripting thread waits (in one of the calls below, a gate, or for events), so one thread at a
// time touches the model and scripting-thread reads need no lock. Changes go to the main thread:
//   - an item with a main-thread access word runs whole there (the library does it), but for the
//     read of a property marked ReadOnScriptingThread, a plain look on the scripting thread;
//   - a member declared with kAccess_ScriptingThread hops step by step through an executor
//     (CallFunctionOnUIThread_Syncronous, or the runners of the module's UIThreadCalls.h);
//   - long work holds the scripting thread on a zvcore::threads::Gate its completion opens.
// Every wait ends at the run's deadline with the time-limit error.

#include <string>

#include <boost/enable_shared_from_this.hpp>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "zvscripting/ScriptException.h"

namespace zvscripting::threads {

/// Runs `step`; nothing escapes it. A script error's text, or the text of type 16 for any other
/// exception (and for a script error without text, which would otherwise pass as success), is kept
/// in `errorText`, which stays empty on success.
template <class Step>
void RunKeepingErrorText(const Step& step, std::string& errorText)
{
    try {
        step();
    } catch (const ScriptException& e) {
        errorText = e.what();
        if (errorText.empty())
            errorText = GetExceptionString(kScriptException_MainThreadFailure);
    } catch (...) {
        errorText = GetExceptionString(kScriptException_MainThreadFailure);
    }
}

/// A step to run on the main thread, shared by the waiting thread and the main thread.
class FunctionExecutorBase : public boost::enable_shared_from_this<FunctionExecutorBase> {
public:
    virtual ~FunctionExecutorBase();
    /// Runs the step on the main thread; nothing escapes it. Its failure's text is kept as the
    /// error text (RunKeepingErrorText).
    virtual void ExecuteSelf() = 0;
    /// Empty unless the step failed.
    const std::string& GetErrorText() const { return errorText_; }

protected:
    FunctionExecutorBase() = default;
    /// Runs `step`, keeping its failure's text.
    template <class Step>
    void RunKeepingError(const Step& step)
    {
        RunKeepingErrorText(step, errorText_);
    }

private:
    std::string errorText_;
};

/// A step with a result of type R (false, 0 or empty until it ran).
template <class R>
class FunctionExecutor : public FunctionExecutorBase {
public:
    explicit FunctionExecutor(boost::function<R()> function) : function_(std::move(function)) {}
    void ExecuteSelf() override
    {
        RunKeepingError([this] { result_ = function_(); });
    }
    const R& GetResult() const { return result_; }

private:
    boost::function<R()> function_;
    R result_{};
};

/// A step without a result.
class FunctionVoidExecutor : public FunctionExecutorBase {
public:
    explicit FunctionVoidExecutor(boost::function0<void> function) : function_(std::move(function)) {}
    void ExecuteSelf() override
    {
        RunKeepingError([this] { function_(); });
    }

private:
    boost::function0<void> function_;
};

/// Runs the executor's ExecuteSelf once on the main thread and waits for it; true when it ran,
/// false when the main thread did not start it within `timeoutMs` (it then never runs). Throws the
/// time-limit error when the run's deadline passes first.
bool CallFunctionOnUIThread_Syncronous(const boost::shared_ptr<FunctionExecutorBase>& executor, int timeoutMs);

/// Runs `function` on the main thread and waits for it; a call not started within `timeoutMs`
/// raises type 18 (and never runs). The function's exceptions pass to the caller.
void DirectVoidCallOnUIThread(const boost::function0<void>& function, int timeoutMs);

/// True on the scripting thread of the run under way.
bool IsCurrentThreadExecutorScriptingThread();

/// Queues `function` to run on the scripting thread of the run under way, in order with its
/// events (after the script's top-level code). False, and dropped, when no run is under way.
bool CallFunctionOnScriptingThread(const boost::function<void()>& function, int flags);

/// Work a script started that ends later (a save, an encoder request): while any token lives, the
/// run goes on waiting for it (and for the events it brings) up to the run's time limit. Empty
/// when no run is under way. Dropping the token ends the work's hold on any thread.
using PendingWorkToken = boost::shared_ptr<void>;
PendingWorkToken BeginPendingWork();

} // namespace zvscripting::threads

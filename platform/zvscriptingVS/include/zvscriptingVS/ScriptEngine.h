#pragma once
// Running a script: one run at a time, from the main thread. The run gets a fresh engine heap,
// its own scripting thread, a deadline and a memory cap (zvscripting::ScriptRunSettings). The
// script's top-level code runs first; then the queued events are delivered and the run waits for
// the work the script started, until nothing is queued and nothing pends. The globals: "app" (the
// application object), each published class under its name (its factory instance; `new Name()`
// where the class has a constructor), and "console" (log, info: the print function; warn, error:
// the error function).

#include <functional>
#include <string>

#include <boost/function.hpp>

#include "zvscripting/ScriptRun.h"

namespace zvscripting::vellscript {

/// The name of the engine of the run under way ("Duktape"), or "" between runs. The function is
/// not called.
std::string GetActiveEngineName(const boost::function<void(const std::string&)>& unused);

struct ScriptRunRequest {
    /// The script's text and the name errors give for it ("FILE.js:LINE: message").
    std::string source;
    std::string fileName;
    ScriptRunSettings settings;
    /// Each console.log line, without its line end (null: standard output).
    std::function<void(const std::string&)> print;
    /// Each console.error line (null: standard error).
    std::function<void(const std::string&)> printError;
};

struct ScriptRunOutcome {
    bool succeeded = false;
    /// Why it failed: "FILE.js:LINE: message" (the line left out when unknown).
    std::string error;
};

/// Runs the script on the main thread's behalf and returns when the run has ended. Never throws
/// for what the script does; the core is as the script left it.
ScriptRunOutcome RunScript(const ScriptRunRequest& request);

} // namespace zvscripting::vellscript

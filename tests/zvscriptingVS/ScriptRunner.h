#pragma once
// Runs a script from a test on the main thread and keeps what it printed.

#include <string>
#include <vector>

#include "zvcore/threads/Threads.h"
#include "zvscripting/ScriptingLifecycle.h"
#include "zvscriptingVS/ScriptEngine.h"

namespace scripttest {

struct Ran {
    zvscripting::vellscript::ScriptRunOutcome outcome;
    std::vector<std::string> lines;
    std::vector<std::string> errorLines;
};

/// The main thread registered and the classes' definitions and first instances made.
inline void EnsureScripting()
{
    zvcore::threads::RegisterMainThread();
    if (!zvscripting::IsScriptingInitialized())
        zvscripting::InitializeScripting();
}

inline Ran RunSource(const std::string& source, zvscripting::ScriptRunSettings settings = {},
                     const std::string& fileName = "test.js")
{
    EnsureScripting();
    Ran ran;
    zvscripting::vellscript::ScriptRunRequest request;
    request.source = source;
    request.fileName = fileName;
    request.settings = std::move(settings);
    request.print = [&ran](const std::string& line) { ran.lines.push_back(line); };
    request.printError = [&ran](const std::string& line) { ran.errorLines.push_back(line); };
    ran.outcome = zvscripting::vellscript::RunScript(request);
    return ran;
}

/// The settings of a short run.
inline zvscripting::ScriptRunSettings Limits(int milliseconds, size_t megabytes = 64)
{
    zvscripting::ScriptRunSettings settings;
    settings.timeLimit = std::chrono::milliseconds(milliseconds);
    settings.memoryCap = megabytes << 20;
    return settings;
}

} // namespace scripttest

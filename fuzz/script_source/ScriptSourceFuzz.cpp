// The input as a script, run as hvhost runs one, against the test classes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"
#include "zvscripting/ScriptingLifecycle.h"
#include "zvscriptingVS/ScriptEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zvcore::threads::RegisterMainThread();
    if (!zvscripting::IsScriptingInitialized())
        zvscripting::InitializeScripting();
    zvscripting::vellscript::ScriptRunRequest request;
    request.source.assign(reinterpret_cast<const char*>(data), size);
    request.fileName = "fuzz.js";
    request.settings.timeLimit = std::chrono::seconds(1);
    request.settings.memoryCap = size_t(16) << 20;
    request.print = [](const std::string&) {};
    request.printError = [](const std::string&) {};
    const auto outcome = zvscripting::vellscript::RunScript(request);
    if (!outcome.succeeded && outcome.error.empty())
        __builtin_trap();
    // Work the script left on the main thread's queue (later events) goes with the input.
    zvcore::threads::MainThreadQueue::Get().Clear();
    return 0;
}

/*
 * Runs one script at a time on its own Duktape heap, with the memory it takes counted against the
 * run. RunScript claims a process-wide flag and has ScriptRun execute the body, which creates the
 * heap, sets up the binding, compiles the source, calls it and then delivers events; a step is
 * entered only if the one before succeeded. Script errors come back as status codes with the error
 * on the engine stack, while fatal engine failures arrive as a C++ exception. The allocators and
 * the timeout check reach the run through the heap's user data.
 */
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "DuktapeBinding.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/ScriptingLifecycle.h"
#include "zvscriptingVS/ScriptEngine.h"

namespace zvscripting::vellscript {

namespace {

constexpr const char* kEngineName = "Duktape";
// Room above the cap for telling the run's error and taking its heap down.
constexpr size_t kEndingReserve = size_t(16) << 20;
// Each block keeps its size in front, aligned for anything.
constexpr size_t kHeader = 16;

std::atomic<bool> gRunning{false};

/// An engine failure it cannot go on from. Not a std::exception, so no member's handler takes it.
struct EngineFatal {
    std::string message;
};

struct HeapState {
    ScriptRun* run;
};

// Charges before allocating, so a request over the cap looks to the engine like an ordinary failed
// allocation. For 100 bytes, 116 are charged and the caller gets the address 16 bytes into the
// block.
void* Allocate(void* udata, duk_size_t size)
{
    auto* state = static_cast<HeapState*>(udata);
    if (size == 0)
        return nullptr;
    if (!state->run->Charge(size + kHeader))
        return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block) {
        state->run->Discharge(size + kHeader);
        return nullptr;
    }
    // The engine passes no size when it frees or resizes, so this stored copy is what Free and
    // Reallocate discharge by.
    std::memcpy(block, &size, sizeof size);
    return block + kHeader;
}

void Free(void* udata, void* pointer)
{
    if (!pointer)
        return;
    auto* state = static_cast<HeapState*>(udata);
    unsigned char* block = static_cast<unsigned char*>(pointer) - kHeader;
    duk_size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    state->run->Discharge(size + kHeader);
    std::free(block);
}

// Null acts as an allocation and size zero as a free, as Duktape expects of this callback.
// Otherwise only the difference is charged, the header being paid for already: growing from 100 to
// 150 charges 50, shrinking to 40 gives back 60.
void* Reallocate(void* udata, void* pointer, duk_size_t size)
{
    if (!pointer)
        return Allocate(udata, size);
    if (size == 0) {
        Free(udata, pointer);
        return nullptr;
    }
    auto* state = static_cast<HeapState*>(udata);
    unsigned char* block = static_cast<unsigned char*>(pointer) - kHeader;
    duk_size_t old = 0;
    std::memcpy(&old, block, sizeof old);
    if (size > old && !state->run->Charge(size - old))
        return nullptr;
    auto* moved = static_cast<unsigned char*>(std::realloc(block, size + kHeader));
    // A failed realloc leaves the old block and its stored size intact, so only the charge for
    // growth is taken back.
    if (!moved) {
        if (size > old)
            state->run->Discharge(size - old);
        return nullptr;
    }
    if (size < old)
        state->run->Discharge(old - size);
    std::memcpy(moved, &size, sizeof size);
    return moved + kHeader;
}

// Duktape requires that its fatal handler never return; the throw ends in the catch of
// RunOnScriptingThread.
[[noreturn]] void Fatal(void*, const char* message) { throw EngineFatal{message ? message : "fatal engine error"}; }

/// The text of an engine error as the run reports it: "FILE:LINE: message".
std::string Describe(duk_context* ctx, duk_idx_t index, const std::string& fileName)
{
    std::string message;
    std::string name;
    std::string file;
    int line = 0;
    if (duk_is_error(ctx, index)) {
        duk_get_prop_literal(ctx, index, "message");
        if (duk_is_string(ctx, -1))
            message = duk_get_string(ctx, -1);
        duk_pop(ctx);
        duk_get_prop_literal(ctx, index, "name");
        if (duk_is_string(ctx, -1))
            name = duk_get_string(ctx, -1);
        duk_pop(ctx);
        duk_get_prop_literal(ctx, index, "fileName");
        if (duk_is_string(ctx, -1))
            file = duk_get_string(ctx, -1);
        duk_pop(ctx);
        duk_get_prop_literal(ctx, index, "lineNumber");
        if (duk_is_number(ctx, -1))
            line = static_cast<int>(duk_get_number(ctx, -1));
        duk_pop(ctx);
    } else {
        // The conversion replaces the value in place, so it works on a copy.
        duk_dup(ctx, index);
        message = duk_safe_to_string(ctx, -1);
        duk_pop(ctx);
    }
    // The engine's own words for the run's limits, in the library's.
    if (message == "alloc failed") {
        message = GetExceptionString(kScriptException_OutOfMemory);
        name.clear();
    } else if (message == "execution timeout") {
        message = GetExceptionString(kScriptException_TimeLimit);
        name.clear();
    }
    if (!name.empty() && name != "Error")
        message = name + ": " + message;
    // Only the script's own file is named: a line of the engine's is no help to its author.
    if (file != fileName)
        line = 0;
    std::string text = fileName;
    if (line > 0)
        text += ":" + std::to_string(line);
    return text + ": " + message;
}

struct Description {
    const std::string* fileName;
    std::string text;
};

// Reading an error's properties can run script getters or raise again, so this is entered through
// duk_safe_call, with the error as its one stack argument.
duk_ret_t DescribeSafely(duk_context* ctx, void* udata)
{
    auto* description = static_cast<Description*>(udata);
    description->text = Describe(ctx, -1, *description->fileName);
    return 0;
}

duk_ret_t RunTopLevel(duk_context* ctx, void*)
{
    // [function]
    duk_call(ctx, 0);
    duk_pop(ctx);
    return 0;
}

duk_ret_t RunEvents(duk_context* ctx, void*)
{
    vs::Binding::Current().RunEventLoop();
    return 0;
}

duk_ret_t Setup(duk_context* ctx, void*)
{
    vs::Binding::Current().Setup();
    return 0;
}

/// The run's body, on its scripting thread.
void RunOnScriptingThread(const ScriptRunRequest& request, ScriptRun& run, ScriptRunOutcome& outcome)
{
    // The heap keeps this address, so it must outlive the heap's destruction.
    HeapState state{&run};
    duk_context* ctx = duk_create_heap(&Allocate, &Reallocate, &Free, &state, &Fatal);
    if (!ctx) {
        outcome.error = request.fileName + ": " + GetExceptionString(kScriptException_OutOfMemory);
        return;
    }
    bool usable = true;
    {
        // The inner scope keeps the binding alive until the heap is destroyed, because finalizers
        // run then still report to it.
        vs::Binding binding(ctx, run, request.print, request.printError);
        binding.SetErrorDescription(
            [ctx, &request](duk_idx_t index) { return Describe(ctx, index, request.fileName); });
        try {
            // One result is asked for, so the stack gains undefined on success, popped below, or
            // the error, which stays on top for DescribeSafely.
            duk_int_t status = duk_safe_call(ctx, &Setup, nullptr, 0, 1);
            if (status == DUK_EXEC_SUCCESS) {
                duk_pop(ctx);
                // The compile call takes the file name from the stack top and leaves the function
                // or the error in its place.
                duk_push_lstring(ctx, request.fileName.data(), request.fileName.size());
                status = duk_pcompile_lstring_filename(ctx, 0, request.source.data(), request.source.size());
            }
            if (status == DUK_EXEC_SUCCESS)
                status = duk_safe_call(ctx, &RunTopLevel, nullptr, 1, 1);
            if (status == DUK_EXEC_SUCCESS) {
                duk_pop(ctx);
                status = duk_safe_call(ctx, &RunEvents, nullptr, 0, 1);
            }
            // A listener's error does not stop the event loop, yet the run still counts as failed.
            if (status == DUK_EXEC_SUCCESS && !binding.GetListenerError().empty()) {
                outcome.error = binding.GetListenerError();
            } else if (status == DUK_EXEC_SUCCESS) {
                outcome.succeeded = true;
            } else {
                // After an out-of-memory error, building the message would itself fail without
                // this extra room.
                run.LiftCap(kEndingReserve);
                Description description{&request.fileName, {}};
                if (duk_safe_call(ctx, &DescribeSafely, &description, 1, 1) != DUK_EXEC_SUCCESS ||
                    description.text.empty())
                    description.text = request.fileName + ": script error";
                outcome.error = description.text;
            }
            duk_set_top(ctx, 0);
        } catch (const EngineFatal& fatal) {
            // The heap cannot be used after this; it is left as it is (its objects with it).
            outcome.succeeded = false;
            outcome.error = request.fileName + ": " + fatal.message;
            usable = false;
        }
        // Finalizers may allocate during teardown, so a successful run needs the room as well.
        run.LiftCap(kEndingReserve);
        if (usable) {
            try {
                duk_destroy_heap(ctx);
            } catch (const EngineFatal&) {
            }
            binding.ReleaseRemaining();
        }
    }
}

} // namespace

std::string GetActiveEngineName(const boost::function<void(const std::string&)>&)
{
    return gRunning.load() ? kEngineName : "";
}

ScriptRunOutcome RunScript(const ScriptRunRequest& request)
{
    ScriptRunOutcome outcome;
    // The exchange tests and sets in one step, so two callers cannot both pass. The refused one
    // leaves the flag alone, as it belongs to the running script.
    if (gRunning.exchange(true)) {
        outcome.error = request.fileName + ": another script is running";
        return outcome;
    }
    EnsureScriptingInitialized();
    ScriptRunSettings settings = request.settings;
    settings.engineName = kEngineName;
    try {
        ScriptRun run(settings);
        run.Execute([&] { RunOnScriptingThread(request, run, outcome); });
    } catch (const std::exception& e) {
        // Success may already have been recorded when the exception arrived.
        outcome.succeeded = false;
        outcome.error = request.fileName + ": " + e.what();
    }
    gRunning.store(false);
    return outcome;
}

} // namespace zvscripting::vellscript

// Duktape's execution timeout hook. A true answer makes the engine raise "execution timeout",
// which Describe rewords as the time limit.
duk_bool_t zvscriptingvs_exec_timeout_check(void* udata)
{
    auto* state = static_cast<zvscripting::vellscript::HeapState*>(udata);
    return state && state->run->IsPastDeadline();
}

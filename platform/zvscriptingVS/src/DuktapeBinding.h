#pragma once
// The binding of the library's objects to one engine heap: one script-side wrapper per object
// (kept while the script can reach it, released by its finalizer), one prototype per class with an
// accessor or function per published item, the globals, the listeners of event targets and the
// delivery of events. Lives on the run's scripting thread; the trampolines find it there.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "duktape.h"
#include "zvscripting/ScriptObject.h"
#include "zvscripting/ScriptRun.h"
#include "zvscripting/ScriptValue.h"
#include "zvscripting/definition/ScriptItemDefinition.h"
#include "zvscripting/definition/ScriptObjectDefinition.h"

namespace zvscripting::vs {

class Binding {
public:
    Binding(duk_context* ctx, ScriptRun& run, std::function<void(const std::string&)> print,
            std::function<void(const std::string&)> printError);
    ~Binding();
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

    /// The binding of the calling thread's run.
    static Binding& Current();

    /// Publishes the globals: the global group's components, the classes, console.
    void Setup();
    /// Delivers queued events and posted calls until none is queued and no work pends.
    void RunEventLoop();
    /// Releases the objects whose wrappers the heap's end did not finalize.
    void ReleaseRemaining();

    duk_context* Context() const { return ctx_; }
    ScriptRun& Run() const { return run_; }

    // Conversions between the engine's stack and values.
    void PushValue(const Value& value);
    void PushObject(ScriptObjectBase* object);
    Value ReadValue(duk_idx_t index, int depth = 0);
    /// The object behind `this`; raises "invalid object" for one that stands for nothing.
    ScriptObjectBase* ThisObject();

    /// Calls an item, turning C++ failures into script errors.
    void Invoke(const definition::ScriptItemDefinitionBase& item, bool set, const Arguments& arguments, Value& result,
                ScriptObjectBase* target);
    /// Raises a script error with `message`, blaming the script's line, not the engine's.
    [[noreturn]] void Throw(const std::string& message);

    const definition::ScriptItemDefinitionBase* Item(duk_int_t magic) const;
    void Finalized(void* wrapper, ScriptObjectBase* object);

    void Print(const std::string& line, bool error) const;
    /// How an error value on the stack is reported ("FILE:LINE: message"), for the errors of
    /// listeners, which are reported and do not end the run.
    void SetErrorDescription(std::function<std::string(duk_idx_t)> describe) { describe_ = std::move(describe); }
    /// The first listener error of the run ("FILE:LINE: message"); empty for none.
    const std::string& GetListenerError() const { return listenerError_; }

private:
    duk_int_t RegisterItem(const definition::ScriptItemDefinitionBase* item);
    /// Leaves the class's prototype on the stack.
    void PushPrototype(const definition::ScriptObjectDefinitionBase* definition);
    void DefineItems(const definition::ScriptObjectDefinitionBase& definition, bool onPrototype);
    /// Sets `object` (one reference taken) as what the value at `index` stands for; `identity`
    /// makes the value the object's one script value.
    void Attach(duk_idx_t index, ScriptObjectBase* object, bool identity = true);
    void PublishGlobalComponents();
    void PublishClasses();
    void PublishConsole();
    void Deliver(QueuedWork& work);
    /// The error at `index` is the engine's for a run limit (time, memory).
    bool IsLimitError(duk_idx_t index);
    /// The value an item of `object` gives, or null when it has none.
    ScriptObjectPtr Ancestor(ScriptObjectBase& object);
    const definition::ScriptObjectDefinitionBase* DefinitionOf(const ScriptObjectBase& object) const;

    duk_context* ctx_;
    ScriptRun& run_;
    std::function<void(const std::string&)> print_;
    std::function<void(const std::string&)> printError_;
    std::function<std::string(duk_idx_t)> describe_;
    std::string listenerError_;
    bool publishExcluded_;
    std::vector<const definition::ScriptItemDefinitionBase*> items_;
    // The wrapper of every object handed to the script (borrowed: a wrapper lives while the
    // script can reach it; its finalizer removes the entry), so one object is one script value.
    std::unordered_map<const ScriptObjectBase*, void*> wrappers_;
    // Every engine value that holds a reference to an object (wrappers, constructor functions,
    // the accessors of global components); its finalizer releases it, the heap's end the rest.
    std::unordered_map<void*, ScriptObjectBase*> attached_;
    std::unordered_map<const definition::ScriptObjectDefinitionBase*, void*> prototypes_;
    void* proxyHandler_ = nullptr;
    // The finalizer every wrapper shares (kept in the stash).
    void* finalizer_ = nullptr;
};

} // namespace zvscripting::vs

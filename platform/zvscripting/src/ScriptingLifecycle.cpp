/*
 * Keeps one factory instance for each published script class, from initialization until
 * termination. Initialization runs the definition initiators, makes the instances without holding
 * the list's lock, then puts the finished list in place and sets the flag. The getters take the
 * lock briefly and hand out copies, so callers work on references of their own.
 */
#include "zvscripting/ScriptingLifecycle.h"

#include <mutex>

#include "zvscripting/definition/ScriptObjectDefinition.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace zvscripting {

namespace {

struct FactoryInstances {
    /// Held while the instances are made: one InitializeScripting at a time. Recursive, as a
    /// first instance may reach the library again.
    std::recursive_mutex initializing;
    // Guards the two fields below. Where both locks are needed, initializing is taken first.
    std::mutex mutex;
    bool initialized = false;
    std::vector<std::pair<std::string, ScriptObjectPtr>> instances;
};

FactoryInstances& GetState()
{
    // Not destroyed at exit, so a call made during static destruction still finds working locks.
    static FactoryInstances* const state = new FactoryInstances();
    return *state;
}

} // namespace

void InitializeScripting()
{
    std::lock_guard<std::recursive_mutex> initializing(GetState().initializing);
    factory::CallDefinitionInitiators();
    std::vector<std::pair<std::string, ScriptObjectPtr>> made;
    for (const auto& [name, definition] : definition::ScriptDefinitions::GetInstance().GetObjectDefinitions()) {
        boost::intrusive_ptr<ScriptObjectBase> instance;
        try {
            // The false takes over the reference that comes with the new instance instead of
            // adding another.
            instance.reset(definition->CreateFactoryInstance(), false);
        } catch (const std::exception&) {
            // A class whose first instance cannot be made is not published.
            continue;
        }
        if (auto* object = dynamic_cast<ScriptObject*>(instance.get()))
            made.emplace_back(name, ScriptObjectPtr(object));
    }
    FactoryInstances& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.instances = std::move(made);
    state.initialized = true;
}

void TerminateScripting()
{
    std::vector<std::pair<std::string, ScriptObjectPtr>> released;
    {
        FactoryInstances& state = GetState();
        std::lock_guard<std::mutex> lock(state.mutex);
        released.swap(state.instances);
        state.initialized = false;
    }
    // Destroyed here, without the lock: a destructor may reach the library again.
    released.clear();
}

void EnsureScriptingInitialized()
{
    if (IsScriptingInitialized())
        return;
    std::lock_guard<std::recursive_mutex> initializing(GetState().initializing);
    // Asked again under the lock: another thread may have finished the work while this one waited.
    if (!IsScriptingInitialized())
        InitializeScripting();
}

bool IsScriptingInitialized()
{
    FactoryInstances& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.initialized;
}

std::vector<std::pair<std::string, ScriptObjectPtr>> GetFactoryInstances()
{
    FactoryInstances& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.instances;
}

// Gives null for an unknown class, and for every name while the list is empty.
ScriptObjectPtr GetFactoryInstance(const std::string& className)
{
    FactoryInstances& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    for (const auto& [name, instance] : state.instances)
        if (name == className)
            return instance;
    return nullptr;
}

} // namespace zvscripting

#include "zvscripting/factory/ScriptObjectFactory.h"

#include <atomic>
#include <mutex>

namespace zvscripting::factory {

namespace {

struct Initiators {
    std::recursive_mutex mutex;
    std::vector<boost::intrusive_ptr<ScriptDefinitionInitiatorBase>> list;
    size_t called = 0;
    /// Raised by a registration, lowered once every initiator has run: lookups skip the lock.
    std::atomic<bool> pending{false};
};

/// How deep this thread is in CallDefinitionInitiators.
thread_local int tDepth = 0;

Initiators& GetInitiators()
{
    // Never destroyed: registrations are kept for the process.
    static Initiators* const initiators = new Initiators();
    return *initiators;
}

void Register(ScriptDefinitionInitiatorBase* initiator)
{
    if (!initiator)
        return;
    Initiators& initiators = GetInitiators();
    std::lock_guard<std::recursive_mutex> lock(initiators.mutex);
    initiators.list.emplace_back(initiator);
    initiators.pending.store(true, std::memory_order_release);
}

} // namespace

ScriptDefinitionInitiatorBase::~ScriptDefinitionInitiatorBase() = default;

ScriptObjectDefinitionRegistrar::ScriptObjectDefinitionRegistrar(ScriptObjectDefinitionInitiatorBase* initiator)
{
    Register(initiator);
}

ScriptObjectDefinitionRegistrar::ScriptObjectDefinitionRegistrar(ScriptComponentDefinitionInitiatorBase* initiator)
{
    Register(initiator);
}

ScriptComponentGroupRegistrar::ScriptComponentGroupRegistrar(const char* group, const std::string& key)
{
    if (group)
        ScriptObjectFactory::GetInstance().AddComponentToGroup(group, key);
}

void CallDefinitionInitiators()
{
    Initiators& initiators = GetInitiators();
    // One definition is filled at a time (the current definition is one for the process); an
    // initiator may call this again while it runs.
    std::lock_guard<std::recursive_mutex> lock(initiators.mutex);
    struct Depth {
        Depth() { ++tDepth; }
        ~Depth() { --tDepth; }
    } depth;
    while (initiators.called < initiators.list.size()) {
        boost::intrusive_ptr<ScriptDefinitionInitiatorBase> next = initiators.list[initiators.called++];
        next->CreateDefinition();
    }
    // Only the outermost call has finished every definition it started.
    if (tDepth == 1)
        initiators.pending.store(false, std::memory_order_release);
}

void EnsureDefinitions()
{
    // A lookup made while a definition is being filled sees the registry as it stands, as it
    // did when every definition was made at start-up.
    if (tDepth > 0 || !GetInitiators().pending.load(std::memory_order_acquire))
        return;
    CallDefinitionInitiators();
}

ScriptObjectFactory& ScriptObjectFactory::GetInstance()
{
    static ScriptObjectFactory* const factory = new ScriptObjectFactory();
    return *factory;
}

ScriptObjectPtr ScriptObjectFactory::CreateObject(const char* className)
{
    if (!className)
        return nullptr;
    definition::ScriptDefinitions& registry = definition::ScriptDefinitions::GetInstance();
    auto definition = registry.GetScriptObjectDefinition(className);
    if (!definition) {
        CallDefinitionInitiators();
        definition = registry.GetScriptObjectDefinition(className);
    }
    if (!definition)
        return nullptr;
    boost::intrusive_ptr<ScriptObjectBase> made(definition->CreateInstance(), false);
    return ScriptObjectPtr(dynamic_cast<ScriptObject*>(made.get()));
}

boost::intrusive_ptr<ScriptObjectBase> ScriptObjectFactory::CreateComponent(const std::string& key)
{
    definition::ScriptDefinitions& registry = definition::ScriptDefinitions::GetInstance();
    auto definition = registry.GetScriptComponentDefinition(key);
    if (!definition) {
        CallDefinitionInitiators();
        definition = registry.GetScriptComponentDefinition(key);
    }
    if (!definition)
        return nullptr;
    return boost::intrusive_ptr<ScriptObjectBase>(definition->CreateInstance(), false);
}

void ScriptObjectFactory::AddComponentToGroup(const std::string& group, const std::string& key)
{
    std::lock_guard<std::mutex> lock(mutex_);
    groups_[group].push_back(key);
}

std::vector<std::string> ScriptObjectFactory::GetComponentGroup(const std::string& group) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = groups_.find(group);
    return found == groups_.end() ? std::vector<std::string>() : found->second;
}

} // namespace zvscripting::factory

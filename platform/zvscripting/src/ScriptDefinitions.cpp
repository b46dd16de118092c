/*
 * Holds what the library knows about script classes: the items of a class, the definition that
 * owns them, and the process-wide registry that finds definitions by name or component key.
 * Lookups first call EnsureDefinitions, which makes pending definitions through the registered
 * initiators; these come back into the registry to add their results. The registry's maps share
 * one non-recursive mutex, so that call has to come before the lock. While items are being
 * defined, ScriptDefinitionContext keeps track of the current definition.
 */
#include "zvscripting/definition/ScriptItemDefinition.h"
#include "zvscripting/definition/ScriptObjectDefinition.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace zvscripting::definition {

namespace {

// Any one of the three main-thread access words is enough to add kItemFlag_MainThread; flags with
// none of them come back unchanged. Each item constructor passes its flags through here.
unsigned int LibraryFlags(unsigned int flags)
{
    // The main-thread access words run the whole call on the main thread.
    if (flags & (kAccess_MainThreadRead | kAccess_MainThread | kAccess_MainThreadChange))
        flags |= kItemFlag_MainThread;
    return flags;
}

// Null becomes empty text, since building a std::string from a null pointer is undefined. The
// difference between null and "" is lost here, which is why remarks carry a separate hasRemarks_.
std::string Text(const char* text) { return text ? text : ""; }

} // namespace

ScriptItemDefinitionBase::ScriptItemDefinitionBase(unsigned int flags, const char* name,
                                                   std::shared_ptr<const PropertyType_Base> type, const char* help,
                                                   const char* remarks)
    : flags_(LibraryFlags(flags)), name_(Text(name)), type_(std::move(type)), help_(Text(help)),
      remarks_(Text(remarks)), hasRemarks_(remarks != nullptr)
{
}

ScriptItemDefinitionBase::ScriptItemDefinitionBase(unsigned int flags, const char* name,
                                                   std::shared_ptr<const PropertyType_Base> type,
                                                   ParameterList parameters, const char* help, const char* remarks)
    : flags_(LibraryFlags(flags)), name_(Text(name)), type_(std::move(type)), parameters_(std::move(parameters)),
      help_(Text(help)), remarks_(Text(remarks)), hasRemarks_(remarks != nullptr)
{
}

ScriptItemDefinitionBase::ScriptItemDefinitionBase(unsigned int flags, const char* name, Value constant,
                                                   std::shared_ptr<const PropertyType_Base> type, const char* help,
                                                   const char* remarks)
    : flags_(LibraryFlags(flags)), name_(Text(name)), type_(std::move(type)), constant_(std::move(constant)),
      help_(Text(help)), remarks_(Text(remarks)), hasRemarks_(remarks != nullptr)
{
}

ScriptItemDefinitionBase::ScriptItemDefinitionBase(unsigned int flags, const char* name, const char* className,
                                                   std::shared_ptr<const PropertyType_Base> type, const char* help,
                                                   const char* remarks)
    : flags_(LibraryFlags(flags)), name_(Text(name)), type_(std::move(type)), className_(Text(className)),
      help_(Text(help)), remarks_(Text(remarks)), hasRemarks_(remarks != nullptr)
{
}

// Null clears the remarks, while "" counts as having remarks that are empty.
void ScriptItemDefinitionBase::SetRemarks(const char* remarks)
{
    remarks_ = Text(remarks);
    hasRemarks_ = remarks != nullptr;
}

boost::intrusive_ptr<ScriptObjectDefinitionBase> ScriptObjectDefinitionBase::sCurrent;

ScriptObjectDefinitionBase::ScriptObjectDefinitionBase(const char* name, const char* description)
    : name_(Text(name)), description_(Text(description))
{
}

ScriptObjectDefinitionBase::~ScriptObjectDefinitionBase() = default;

ScriptObjectBase* ScriptObjectDefinitionBase::CreateFactoryInstance()
{
    ScriptObjectBase* instance = CreateInstance();
    // CreateInstance may give null, which is passed on to the caller.
    if (instance)
        instance->SetFactoryObject();
    return instance;
}

// A null item is ignored, so the searches below can dereference every entry. Names are not checked
// for duplicates.
void ScriptObjectDefinitionBase::AddProperty(const ItemPtr& item)
{
    if (item)
        items_.push_back(item);
}

// Searches from the newest item back, so a later item hides an earlier one of the same name: with
// "a", "b", "a" added, "a" finds the third. The returned pointer is not owning and is good only
// while the definition holds the item.
const ScriptItemDefinitionBase* ScriptObjectDefinitionBase::FindItem(const std::string& name) const
{
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if ((*it)->GetName() == name)
            return it->get();
    return nullptr;
}

// As with names, the constructor added last wins; null means the class declared none.
const ScriptItemDefinitionBase* ScriptObjectDefinitionBase::GetConstructor() const
{
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if ((*it)->IsConstructor())
            return it->get();
    return nullptr;
}

// Prepares an instance from its definition: the definition itself first, then the factory and
// event-target marks, then the component groups and single components in the definition's order.
void ScriptObjectDefinitionBase::BindInstance(ScriptObjectBase& instance, bool factory)
{
    instance.SetDefinition(this);
    if (factory)
        instance.SetFactoryObject();
    if (GetObjectFlags().HasAny(kObjectFlag_EventTarget))
        instance.SetEventTarget();
    for (auto group = ComponentGroupsBegin(); group != ComponentGroupsEnd(); ++group)
        instance.AddComponentGroup(*group);
    for (auto component = ComponentsBegin(); component != ComponentsEnd(); ++component)
        instance.AddComponent(*component);
}

// Makes `definition` current and remembers the one before it, so contexts can nest: with A
// current, a context for B makes B current and its end brings A back. Contexts must therefore end
// in the reverse order of their making.
ScriptDefinitionContext::ScriptDefinitionContext(boost::intrusive_ptr<ScriptObjectDefinitionBase> definition)
    : previous_(std::move(ScriptObjectDefinitionBase::sCurrent))
{
    ScriptObjectDefinitionBase::sCurrent = std::move(definition);
}

ScriptDefinitionContext::~ScriptDefinitionContext() { ScriptObjectDefinitionBase::sCurrent = std::move(previous_); }

ScriptDefinitions& ScriptDefinitions::GetInstance()
{
    // Never destroyed: definitions are reached until the process ends.
    static ScriptDefinitions* const instance = new ScriptDefinitions();
    return *instance;
}

bool ScriptDefinitions::AreNamespacesInitialized() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return namespaces_;
}

void ScriptDefinitions::InitializeNamespaces()
{
    std::lock_guard<std::mutex> lock(mutex_);
    namespaces_ = true;
}

boost::intrusive_ptr<ScriptObjectDefinitionBase> ScriptDefinitions::GetScriptObjectDefinition(const std::string& name) const
{
    // Has to run before the lock: the initiators it calls take the same mutex in
    // AddObjectDefinition, and locking first would deadlock.
    factory::EnsureDefinitions();
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = objects_.find(name);
    return found == objects_.end() ? nullptr : found->second;
}

boost::intrusive_ptr<ScriptObjectDefinitionBase> ScriptDefinitions::GetScriptComponentDefinition(const std::string& key) const
{
    factory::EnsureDefinitions();
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = components_.find(key);
    return found == components_.end() ? nullptr : found->second;
}

// Initiators call this themselves before adding a definition. EnsureDefinitions does nothing on a
// thread already inside an initiator, so that call does not recurse.
bool ScriptDefinitions::HasObjectDefinition(const std::string& name) const
{
    factory::EnsureDefinitions();
    std::lock_guard<std::mutex> lock(mutex_);
    return objects_.count(name) != 0;
}

bool ScriptDefinitions::HasComponentDefinition(const std::string& key) const
{
    factory::EnsureDefinitions();
    std::lock_guard<std::mutex> lock(mutex_);
    return components_.count(key) != 0;
}

// The first definition under a name stays; a second add changes nothing and returns false.
// Replacing one takes ExchangeObjectDefinition.
bool ScriptDefinitions::AddObjectDefinition(const std::string& name,
                                            const boost::intrusive_ptr<ScriptObjectDefinitionBase>& definition)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return objects_.emplace(name, definition).second;
}

bool ScriptDefinitions::AddComponentDefinition(const std::string& key,
                                               const boost::intrusive_ptr<ScriptObjectDefinitionBase>& definition)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return components_.emplace(key, definition).second;
}

// Puts `definition` under the name and returns what was there, or null. Passing the returned
// pointer back undoes the exchange: if D1 was replaced by D2, handing in D1 restores it, and
// handing in a returned null removes the name again.
boost::intrusive_ptr<ScriptObjectDefinitionBase> ScriptDefinitions::ExchangeObjectDefinition(
    const std::string& name, const boost::intrusive_ptr<ScriptObjectDefinitionBase>& definition)
{
    factory::EnsureDefinitions();
    std::lock_guard<std::mutex> lock(mutex_);
    boost::intrusive_ptr<ScriptObjectDefinitionBase> before;
    auto found = objects_.find(name);
    if (found != objects_.end()) {
        // This reference keeps the old definition alive past the erase, so it is not destroyed
        // while the mutex is held.
        before = found->second;
        // The old entry must go first, because emplace does not overwrite an existing key.
        objects_.erase(found);
    }
    if (definition)
        objects_.emplace(name, definition);
    return before;
}

// Returns a copy of the map, which callers can walk without the lock; later adds and exchanges do
// not show in it, but the definitions themselves are shared.
ScriptDefinitions::DefinitionMap ScriptDefinitions::GetObjectDefinitions() const
{
    factory::EnsureDefinitions();
    std::lock_guard<std::mutex> lock(mutex_);
    return objects_;
}

boost::shared_ptr<Value> CreateVariant() { return boost::shared_ptr<Value>(new Value()); }

} // namespace zvscripting::definition

/*
 * Holds the state script objects and components share: a definition, owned components, named
 * sub-objects, a few flags and an adapter pointer. Components come either straight from a
 * definition or by group name through the factory, and both ways end in the same list. Setting a
 * definition only stores it; components are added by separate calls.
 */
#include "zvscripting/ScriptObject.h"

#include "zvscripting/definition/ScriptObjectDefinition.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace zvscripting {

ScriptObjectBase::ScriptObjectBase() = default;

// A copy shares the definition and keeps the event-target flag. Components, sub-objects, the
// adapter and the other flags are not carried over.
ScriptObjectBase::ScriptObjectBase(const ScriptObjectBase& other)
    : RefCountedObject(other), definition_(other.definition_), eventTarget_(other.eventTarget_)
{
}

ScriptObjectBase::~ScriptObjectBase() = default;

void ScriptObjectBase::SetDefinition(const DefinitionPtr& definition) { definition_ = definition; }

DefinitionPtr ScriptObjectBase::GetDefinition() const { return definition_; }

void ScriptObjectBase::AddComponent(const DefinitionPtr& component)
{
    if (!component)
        return;
    // Passing false adopts the reference the new instance comes with; counting another would keep
    // the component alive after its owner has gone.
    if (ScriptObjectBase* made = component->CreateInstance())
        components_.emplace_back(made, false);
}

void ScriptObjectBase::AddComponentGroup(const std::string& group)
{
    factory::ScriptObjectFactory& factory = factory::ScriptObjectFactory::GetInstance();
    // The keys are a copy, so the factory's lock is free while CreateComponent runs initiators,
    // which may themselves add to groups. A key without a definition is skipped, and one listed
    // twice makes two components.
    for (const std::string& key : factory.GetComponentGroup(group))
        if (auto made = factory.CreateComponent(key))
            components_.push_back(std::move(made));
}

void ScriptObjectBase::SetFactoryObject() { factoryObject_ = true; }
bool ScriptObjectBase::IsFactoryObject() const { return factoryObject_; }
void ScriptObjectBase::SetEventTarget() { eventTarget_ = true; }
bool ScriptObjectBase::IsEventTarget() const { return eventTarget_; }
void ScriptObjectBase::SetObjectOwner(bool owner) { objectOwner_ = owner; }
bool ScriptObjectBase::IsObjectOwner() const { return objectOwner_; }
// A bare pointer that the destructor does not free: clear it before the adapter goes.
void ScriptObjectBase::SetAdapter(void* adapter) { adapter_ = adapter; }
void* ScriptObjectBase::GetAdapter() const { return adapter_; }
void ScriptObjectBase::ClearAdapter() { adapter_ = nullptr; }
bool ScriptObjectBase::HasAdapter() const { return adapter_ != nullptr; }
// Relaxed order covers the flag alone; a thread that sees it lowered can't rely on seeing other
// writes.
void ScriptObjectBase::Invalidate() { valid_.store(false, std::memory_order_relaxed); }

boost::intrusive_ptr<ScriptObject> ScriptObjectBase::GetSubObject(const std::string& item) const
{
    // Null means either no entry or a stored null.
    auto found = subObjects_.find(item);
    return found == subObjects_.end() ? nullptr : found->second;
}

void ScriptObjectBase::SetSubObject(const std::string& item, const boost::intrusive_ptr<ScriptObject>& object)
{
    subObjects_[item] = object;
}

ScriptObject::ScriptObject(const char* className) : className_(className ? className : "") {}

void ScriptObject::SetDefinition(const DefinitionPtr& definition) { ScriptObjectBase::SetDefinition(definition); }

void ScriptObject::AddComponent(const DefinitionPtr& component) { ScriptObjectBase::AddComponent(component); }

void ScriptObject::AddComponentGroup(const std::string& group) { ScriptObjectBase::AddComponentGroup(group); }

// Equality is identity here, so a null `other` gives false.
bool ScriptObject::IsEqual(const ScriptObjectPtr& other) const { return other.get() == this; }

ScriptEventObject::ScriptEventObject(const char* className) : ScriptObject(className) {}

void ScriptEventObject::SetDefinition(const DefinitionPtr& definition) { ScriptObject::SetDefinition(definition); }

ScriptComponent::ScriptComponent() = default;

void ScriptComponent::SetDefinition(const DefinitionPtr& definition) { ScriptObjectBase::SetDefinition(definition); }

void ScriptComponent::SetFactoryObject() { ScriptObjectBase::SetFactoryObject(); }

} // namespace zvscripting

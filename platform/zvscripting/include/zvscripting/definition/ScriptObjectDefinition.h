#pragma once
// Class definitions: one per script class, kept by the process-wide registry ScriptDefinitions
// under the script class name (components under their key). A definition is made once, when the
// library calls the class's initiator, and filled by the class's static DefineObject while a
// ScriptDefinitionContext makes it current (sCurrent); the builders of ScriptItems.h add to the
// current definition only when it is the definition of their class.

#include <map>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include "zvcore/utility/Flags.h"
#include "zvcore/utility/RefCountedObject.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptObject.h"
#include "zvscripting/definition/ScriptItemDefinition.h"

namespace zvscripting::definition {

class ScriptObjectDefinitionBase : public zvcore::utility::RefCountedObject {
public:
    ScriptObjectDefinitionBase(const char* name, const char* description);
    ~ScriptObjectDefinitionBase() override;
    ScriptObjectDefinitionBase(const ScriptObjectDefinitionBase&) = delete;
    ScriptObjectDefinitionBase& operator=(const ScriptObjectDefinitionBase&) = delete;

    /// Fill the definition (an object class's DefineObject, a component's DefineComponent).
    virtual void DefineObjectItems() = 0;
    virtual void DefineComponentItems() = 0;
    /// A new instance bound to this definition; the caller takes it over.
    virtual ScriptObjectBase* CreateInstance() = 0;
    /// The same, marked as the class's factory instance.
    virtual ScriptObjectBase* CreateFactoryInstance();
    /// Whether `object` is of this definition's class or one derived from it.
    virtual bool IsInstance(const ScriptObjectBase& object) const = 0;

    const std::string& GetName() const { return name_; }
    const std::string& GetDescription() const { return description_; }

    void AddObjectFlag(ScriptObjectFlag flag) { flags_.Add(flag); }
    zvcore::utility::Flags<unsigned int> GetObjectFlags() const { return flags_; }

    /// Appends an item; items keep the order they were added in.
    void AddProperty(const ItemPtr& item);
    const std::vector<ItemPtr>& GetItems() const { return items_; }
    /// The item of that name (the later one when a name was declared twice), or null.
    const ScriptItemDefinitionBase* FindItem(const std::string& name) const;
    /// The constructor item `new` calls (the last declared), or null.
    const ScriptItemDefinitionBase* GetConstructor() const;

    std::vector<std::string>::const_iterator ComponentGroupsBegin() const { return componentGroups_.begin(); }
    std::vector<std::string>::const_iterator ComponentGroupsEnd() const { return componentGroups_.end(); }
    std::vector<boost::intrusive_ptr<ScriptObjectDefinitionBase>>::const_iterator ComponentsBegin() const
    {
        return components_.begin();
    }
    std::vector<boost::intrusive_ptr<ScriptObjectDefinitionBase>>::const_iterator ComponentsEnd() const
    {
        return components_.end();
    }
    /// The library's component lists (no script class adds to them).
    void AddComponentGroup(const std::string& group) { componentGroups_.push_back(group); }
    void AddComponent(const boost::intrusive_ptr<ScriptObjectDefinitionBase>& component)
    {
        components_.push_back(component);
    }

    /// The definition being filled, or null.
    static boost::intrusive_ptr<ScriptObjectDefinitionBase> sCurrent;

protected:
    /// Steps 2 to 5 of making an instance: definition, factory mark, event target, groups, components.
    void BindInstance(ScriptObjectBase& instance, bool factory);

private:
    std::string name_;
    std::string description_;
    zvcore::utility::Flags<unsigned int> flags_;
    std::vector<ItemPtr> items_;
    std::vector<std::string> componentGroups_;
    std::vector<boost::intrusive_ptr<ScriptObjectDefinitionBase>> components_;
};

/// Makes a definition current (sCurrent) for its lifetime, then puts the earlier one back.
class ScriptDefinitionContext {
public:
    explicit ScriptDefinitionContext(boost::intrusive_ptr<ScriptObjectDefinitionBase> definition);
    ~ScriptDefinitionContext();
    ScriptDefinitionContext(const ScriptDefinitionContext&) = delete;
    ScriptDefinitionContext& operator=(const ScriptDefinitionContext&) = delete;

private:
    boost::intrusive_ptr<ScriptObjectDefinitionBase> previous_;
};

template <class T>
class ScriptObjectDefinitionBaseT : public ScriptObjectDefinitionBase {
public:
    using ScriptObjectDefinitionBase::ScriptObjectDefinitionBase;
    bool IsInstance(const ScriptObjectBase& object) const override { return dynamic_cast<const T*>(&object) != nullptr; }
};

/// The definition of an object or event class T (T::DefineObject fills it).
template <class T>
class ScriptObjectDefinition : public ScriptObjectDefinitionBaseT<T> {
public:
    ScriptObjectDefinition(const char* name, const char* description)
        : ScriptObjectDefinitionBaseT<T>(name, description)
    {
    }

    void DefineObjectItems() override
    {
        ScriptDefinitionContext context(this);
        // What a failing DefineObject declared before it failed stays declared.
        try {
            T::DefineObject();
        } catch (const std::exception&) {
        }
    }
    void DefineComponentItems() override {}

    ScriptObjectBase* CreateInstance() override { return Make(false); }
    ScriptObjectBase* CreateFactoryInstance() override { return Make(true); }

private:
    ScriptObjectBase* Make(bool factory)
    {
        boost::intrusive_ptr<T> instance(new T());
        this->BindInstance(*instance, factory);
        // The caller takes over the reference.
        T* raw = instance.get();
        intrusive_ptr_add_ref(raw);
        instance.reset();
        return raw;
    }
};

/// The definition of a component class T (T::DefineComponent fills it).
template <class T>
class ScriptComponentDefinition : public ScriptObjectDefinitionBaseT<T> {
public:
    explicit ScriptComponentDefinition(const char* key) : ScriptObjectDefinitionBaseT<T>(key, "")
    {
        this->AddObjectFlag(kObjectFlag_Component);
    }

    void DefineObjectItems() override {}
    void DefineComponentItems() override
    {
        ScriptDefinitionContext context(this);
        try {
            T::DefineComponent();
        } catch (const std::exception&) {
        }
    }
    ScriptObjectBase* CreateInstance() override
    {
        boost::intrusive_ptr<T> instance(new T());
        instance->SetDefinition(this);
        T* raw = instance.get();
        intrusive_ptr_add_ref(raw);
        instance.reset();
        return raw;
    }
};

/// The registry of definitions: one per script class name, one per component key. Definitions
/// live for the process once entered. Every lookup (and an exchange) first has the registered
/// classes' definitions made (factory::EnsureDefinitions), so none is made in a run that looks
/// none up.
class ScriptDefinitions {
public:
    using DefinitionMap = std::map<std::string, boost::intrusive_ptr<ScriptObjectDefinitionBase>>;

    static ScriptDefinitions& GetInstance();

    bool AreNamespacesInitialized() const;
    void InitializeNamespaces();

    /// The registered definition, or null.
    boost::intrusive_ptr<ScriptObjectDefinitionBase> GetScriptObjectDefinition(const std::string& name) const;
    boost::intrusive_ptr<ScriptObjectDefinitionBase> GetScriptComponentDefinition(const std::string& key) const;
    bool HasObjectDefinition(const std::string& name) const;
    bool HasComponentDefinition(const std::string& key) const;
    /// Enters a definition unless one of that name is there; true when entered.
    bool AddObjectDefinition(const std::string& name, const boost::intrusive_ptr<ScriptObjectDefinitionBase>& definition);
    bool AddComponentDefinition(const std::string& key, const boost::intrusive_ptr<ScriptObjectDefinitionBase>& definition);
    /// Puts `definition` under `name` (null: none) and returns the one there before; for tests that
    /// stand in for a class.
    boost::intrusive_ptr<ScriptObjectDefinitionBase> ExchangeObjectDefinition(
        const std::string& name, const boost::intrusive_ptr<ScriptObjectDefinitionBase>& definition);
    /// A copy of the object definitions, in name order.
    DefinitionMap GetObjectDefinitions() const;

private:
    ScriptDefinitions() = default;

    mutable std::mutex mutex_;
    bool namespaces_ = false;
    DefinitionMap objects_;
    DefinitionMap components_;
};

/// A new empty variant, for constant values.
boost::shared_ptr<Value> CreateVariant();

} // namespace zvscripting::definition

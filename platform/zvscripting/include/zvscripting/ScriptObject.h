#pragma once
// The bases of everything a script holds: script objects (ScriptObject), event objects
// (ScriptEventObject) and components (ScriptComponent), all ScriptObjectBase. A script class
// derives from one of them, passes its script class name to the base and overrides only what it
// must (the destructor, IsEqual).
//
// Objects are counted (boost::intrusive_ptr). The engine keeps one script-side wrapper per object
// and run, so a script compares cached objects with ===. Invalidate marks an object that stands
// for nothing any more: every later use from a script fails with "invalid object".

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/RefCountedObject.h"

namespace zvscripting {

namespace definition {
class ScriptObjectDefinitionBase;
}

class ScriptObject;
using ScriptObjectPtr = boost::intrusive_ptr<ScriptObject>;
using DefinitionPtr = boost::intrusive_ptr<definition::ScriptObjectDefinitionBase>;

class ScriptObjectBase : public zvcore::utility::RefCountedObject {
public:
    ~ScriptObjectBase() override;

    /// The definition the object was made from (set by the definition's CreateInstance).
    virtual void SetDefinition(const DefinitionPtr& definition);
    virtual DefinitionPtr GetDefinition() const;
    /// Makes an instance of the component and keeps it with the object.
    virtual void AddComponent(const DefinitionPtr& component);
    /// Keeps an instance of every component of the factory's group `group`.
    virtual void AddComponentGroup(const std::string& group);
    /// The class's factory instance: the one made at start-up, that scripts reach by class name.
    virtual void SetFactoryObject();
    virtual bool IsFactoryObject() const;
    /// Scripts may listen on an event target (addEventListener) and events are delivered to it.
    virtual void SetEventTarget();
    virtual bool IsEventTarget() const;
    /// Whether the script took the object over when a member handed it out.
    virtual void SetObjectOwner(bool owner);
    virtual bool IsObjectOwner() const;
    /// A slot for whoever adapts the object to something else; the library itself does not use it.
    virtual void SetAdapter(void* adapter);
    virtual void* GetAdapter() const;
    virtual void ClearAdapter();
    virtual bool HasAdapter() const;
    /// From now on scripts get "invalid object" for every use; never undone.
    virtual void Invalidate();

    bool IsValid() const { return valid_.load(std::memory_order_relaxed); }
    const std::vector<boost::intrusive_ptr<ScriptObjectBase>>& GetComponents() const { return components_; }

    /// The sub-object an item keeps for this object (null when none made yet), and keeping one.
    boost::intrusive_ptr<ScriptObject> GetSubObject(const std::string& item) const;
    void SetSubObject(const std::string& item, const boost::intrusive_ptr<ScriptObject>& object);

protected:
    ScriptObjectBase();
    /// A copy is a new object of the same definition and event-target mark; it is valid, owned by
    /// no script and no factory instance, and shares no sub-objects.
    ScriptObjectBase(const ScriptObjectBase& other);
    ScriptObjectBase& operator=(const ScriptObjectBase&) = delete;

private:
    DefinitionPtr definition_;
    std::vector<boost::intrusive_ptr<ScriptObjectBase>> components_;
    std::map<std::string, boost::intrusive_ptr<ScriptObject>> subObjects_;
    void* adapter_ = nullptr;
    std::atomic<bool> valid_{true};
    bool factoryObject_ = false;
    bool eventTarget_ = false;
    bool objectOwner_ = false;
};

/// An object of a script class.
class ScriptObject : public ScriptObjectBase {
public:
    /// The script class name: the name of the class's definition.
    explicit ScriptObject(const char* className);
    ScriptObject(const ScriptObject& other) = default;

    const std::string& GetClassName() const { return className_; }

    void SetDefinition(const DefinitionPtr& definition) override;
    void AddComponent(const DefinitionPtr& component) override;
    void AddComponentGroup(const std::string& group) override;

    /// Whether `other` stands for the same thing; by default, whether it is this object.
    virtual bool IsEqual(const ScriptObjectPtr& other) const;

private:
    std::string className_;
};

/// An event handed to the listeners of its target. The library sets its type and target before
/// the firing code's set-up function fills the rest.
class ScriptEventObject : public ScriptObject {
public:
    explicit ScriptEventObject(const char* className);

    void SetDefinition(const DefinitionPtr& definition) override;

    /// The event name ("DocumentEvent.New"), which listeners are registered for.
    const std::string& GetType() const { return type_; }
    /// The object the event was fired at.
    const ScriptObjectPtr& GetTarget() const { return target_; }
    void SetType(const std::string& type) { type_ = type; }
    void SetTarget(const ScriptObjectPtr& target) { target_ = target; }

private:
    std::string type_;
    ScriptObjectPtr target_;
};

/// A component: items that the library attaches to a scope (the global group's components give a
/// run's global names) or to objects.
class ScriptComponent : public ScriptObjectBase {
public:
    ScriptComponent();

    void SetDefinition(const DefinitionPtr& definition) override;
    void SetFactoryObject() override;
};

} // namespace zvscripting

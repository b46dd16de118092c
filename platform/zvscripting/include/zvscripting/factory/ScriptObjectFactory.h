#pragma once
// Registration of script classes and making objects by class name.
//
// Each script class registers once, when the module loads, with one line in its .cpp:
//     ZVSCRIPTING_REGISTER_CLASS(hsc::dom::SampleTypeObject);
// which hands an initiator to the library. The first lookup of a definition (or
// InitializeScripting, ScriptingLifecycle.h) calls every initiator: each makes its class's
// definition once (T::GetClassname, T::GetDescription) and fills it with T::DefineObject.
// Objects are then made by name:
//     boost::intrusive_ptr<SampleTypeObject> type = zvscripting::factory::CreateObject<SampleTypeObject>();

#include <map>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/RefCountedObject.h"
#include "zvscripting/ScriptObject.h"
#include "zvscripting/definition/ScriptObjectDefinition.h"

namespace zvscripting::factory {

class ScriptDefinitionInitiatorBase : public zvcore::utility::RefCountedObject {
public:
    ~ScriptDefinitionInitiatorBase() override;
    /// Makes sure the registry holds the class's definition; later calls change nothing.
    virtual void CreateDefinition() = 0;
};

class ScriptObjectDefinitionInitiatorBase : public ScriptDefinitionInitiatorBase {};
class ScriptComponentDefinitionInitiatorBase : public ScriptDefinitionInitiatorBase {};

template <class T>
class ScriptObjectDefinitionInitiator : public ScriptObjectDefinitionInitiatorBase {
public:
    void CreateDefinition() override
    {
        definition::ScriptDefinitions& registry = definition::ScriptDefinitions::GetInstance();
        if (!registry.AreNamespacesInitialized())
            registry.InitializeNamespaces();
        const std::string key = T::GetClassname();
        if (registry.HasObjectDefinition(key))
            return;
        boost::intrusive_ptr<definition::ScriptObjectDefinitionBase> made(
            new definition::ScriptObjectDefinition<T>(T::GetClassname(), T::GetDescription()));
        made->DefineObjectItems();
        registry.AddObjectDefinition(key, made);
    }
};

/// The key of a component class: its run-time type name.
template <class T>
std::string ComponentKey()
{
    return typeid(T).name();
}

template <class T>
class ScriptComponentDefinitionInitiator : public ScriptComponentDefinitionInitiatorBase {
public:
    void CreateDefinition() override
    {
        definition::ScriptDefinitions& registry = definition::ScriptDefinitions::GetInstance();
        if (!registry.AreNamespacesInitialized())
            registry.InitializeNamespaces();
        const std::string key = ComponentKey<T>();
        if (registry.HasComponentDefinition(key))
            return;
        boost::intrusive_ptr<definition::ScriptObjectDefinitionBase> made(
            new definition::ScriptComponentDefinition<T>(key.c_str()));
        made->DefineComponentItems();
        registry.AddComponentDefinition(key, made);
    }
};

/// Hands an initiator to the library, which keeps it for the process.
class ScriptObjectDefinitionRegistrar {
public:
    explicit ScriptObjectDefinitionRegistrar(ScriptObjectDefinitionInitiatorBase* initiator);
    explicit ScriptObjectDefinitionRegistrar(ScriptComponentDefinitionInitiatorBase* initiator);
};

/// Enters a component key into a component group of the factory (nothing for a null group).
class ScriptComponentGroupRegistrar {
public:
    ScriptComponentGroupRegistrar(const char* group, const std::string& key);
};

/// Calls every registered initiator not called yet, in the order of registration.
void CallDefinitionInitiators();
/// The same, when an initiator is left to call and this thread is not inside one: what the
/// registry's lookups call, so a definition is made when first looked up (any thread).
void EnsureDefinitions();

class ScriptObjectFactory {
public:
    static ScriptObjectFactory& GetInstance();

    /// A new object of the class registered under `className`, or null.
    ScriptObjectPtr CreateObject(const char* className);
    /// A new instance of the component with that key, or null.
    boost::intrusive_ptr<ScriptObjectBase> CreateComponent(const std::string& key);

    void AddComponentToGroup(const std::string& group, const std::string& key);
    /// The keys of a group's components, in the order entered.
    std::vector<std::string> GetComponentGroup(const std::string& group) const;

private:
    ScriptObjectFactory() = default;

    mutable std::mutex mutex_;
    std::map<std::string, std::vector<std::string>> groups_;
};

/// A new object of class T made by the factory from T's script class name; null when the factory
/// makes nothing or an object of another class.
template <class T>
boost::intrusive_ptr<T> CreateObject()
{
    ScriptObjectPtr made = ScriptObjectFactory::GetInstance().CreateObject(T::GetClassname());
    return boost::intrusive_ptr<T>(dynamic_cast<T*>(made.get()));
}

} // namespace zvscripting::factory

#define ZVSCRIPTING_DETAIL_CONCAT2(a, b) a##b
#define ZVSCRIPTING_DETAIL_CONCAT(a, b) ZVSCRIPTING_DETAIL_CONCAT2(a, b)
/// Registers script class T with the library when the module loads (one line in T's .cpp).
#define ZVSCRIPTING_REGISTER_CLASS(T)                                                                \
    namespace {                                                                                      \
    const ::zvscripting::factory::ScriptObjectDefinitionRegistrar ZVSCRIPTING_DETAIL_CONCAT(         \
        zvscriptingRegistrar_, __LINE__)(new ::zvscripting::factory::ScriptObjectDefinitionInitiator<T>()); \
    }                                                                                                \
    static_assert(true, "")

// Class registration and definitions: made once, the first of a name kept, a failing DefineObject
// keeping what it declared, instances marked as the flags and the factory say.

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ScriptTestClasses.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptingLifecycle.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace {

using namespace zvscripting;
using definition::ScriptDefinitions;

// Two C++ classes under one script class name.
class DuplicateFirst : public ScriptObject {
public:
    // The name passed to the base is the same one DuplicateSecond passes, so nothing but the C++
    // type tells objects of the two classes apart.
    DuplicateFirst() : ScriptObject(GetClassname()) {}
    static const char* GetClassname() { return "DefinitionTestDuplicate"; }
    static const char* GetDescription() { return "first"; }
    static void DefineObject()
    {
        definition::Items<DuplicateFirst> items;
        // The item name differs from the one in DuplicateSecond, which lets a test see whose
        // DefineObject filled the definition.
        items.Property("first", &DuplicateFirst::Get, kAccess_ScriptingThread, "");
    }
    int Get() const { return 1; }
};

class DuplicateSecond : public ScriptObject {
public:
    DuplicateSecond() : ScriptObject(GetClassname()) {}
    static const char* GetClassname() { return "DefinitionTestDuplicate"; }
    static const char* GetDescription() { return "second"; }
    static void DefineObject()
    {
        definition::Items<DuplicateSecond> items;
        items.Property("second", &DuplicateSecond::Get, kAccess_ScriptingThread, "");
    }
    int Get() const { return 2; }
};

// A DefineObject that fails after two items.
class Failing : public ScriptObject {
public:
    Failing() : ScriptObject(GetClassname()) {}
    static const char* GetClassname() { return "DefinitionTestFailing"; }
    static const char* GetDescription() { return ""; }
    // The exception leaves after both items have been handed over, so the definition is cut short
    // but not empty.
    static void DefineObject()
    {
        definition::Items<Failing> items;
        items.Property("one", &Failing::Get, kAccess_ScriptingThread, "");
        items.Property("two", &Failing::Get, kAccess_ScriptingThread, "");
        throw std::runtime_error("no third");
    }
    int Get() const { return 0; }
};

// Records what the definition attaches, in order.
class Recording : public ScriptObject {
public:
    Recording() : ScriptObject(GetClassname()) {}
    static const char* GetClassname() { return "DefinitionTestRecording"; }
    static const char* GetDescription() { return ""; }
    static void DefineObject() {}
    // Neither override calls the base class; they only write down the order of the calls, with a
    // prefix that tells groups from components.
    void AddComponentGroup(const std::string& group) override { attached.push_back("group " + group); }
    void AddComponent(const DefinitionPtr& component) override { attached.push_back("component " + component->GetName()); }
    std::vector<std::string> attached;
};

// A class whose script name another C++ class holds.
class Impostor : public ScriptObject {
public:
    // Takes the name of scripttest::Counter, so a lookup by this name can lead to a definition
    // that makes objects of a different C++ type.
    Impostor() : ScriptObject(GetClassname()) {}
    static const char* GetClassname() { return "TestCounter"; }
    static const char* GetDescription() { return ""; }
    static void DefineObject() {}
};

// Runs the same steps as a class registration and then looks the definition up by name. For a name
// already taken the result is the definition made first, which may belong to another class than T.
template <class T>
DefinitionPtr Define()
{
    boost::intrusive_ptr<factory::ScriptObjectDefinitionInitiator<T>> initiator(
        new factory::ScriptObjectDefinitionInitiator<T>());
    initiator->CreateDefinition();
    return ScriptDefinitions::GetInstance().GetScriptObjectDefinition(T::GetClassname());
}

boost::intrusive_ptr<ScriptObjectBase> Make(const DefinitionPtr& definition, bool factoryInstance)
{
    // The false makes the handle take over the reference that the new object already carries.
    // Adding another one would keep the object from ever being destroyed.
    return boost::intrusive_ptr<ScriptObjectBase>(
        factoryInstance ? definition->CreateFactoryInstance() : definition->CreateInstance(), false);
}

TEST(ScriptDefinitions, CreatingTwiceDefinesOnce)
{
    const DefinitionPtr first = Define<scripttest::Counter>();
    ASSERT_TRUE(first);
    const size_t items = first->GetItems().size();
    // The second call must hand back the same object, and the item count shows that DefineObject
    // has not added its items to it again.
    const DefinitionPtr second = Define<scripttest::Counter>();
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->GetItems().size(), items);
}

TEST(ScriptDefinitions, TwoClassesOfOneNameGetTheFirstsDefinition)
{
    Define<DuplicateFirst>();
    const DefinitionPtr kept = Define<DuplicateSecond>();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->GetDescription(), "first");
    EXPECT_TRUE(kept->FindItem("first"));
    EXPECT_FALSE(kept->FindItem("second"));
    // IsInstance goes by the C++ type: the second object is turned down although its class name is
    // the same.
    EXPECT_TRUE(kept->IsInstance(DuplicateFirst()));
    EXPECT_FALSE(kept->IsInstance(DuplicateSecond()));
}

TEST(ScriptDefinitions, FailingDefineObjectKeepsTheItemsBeforeIt)
{
    // The exception must not come out of CreateDefinition, otherwise this line would throw and the
    // test would end here.
    const DefinitionPtr definition = Define<Failing>();
    ASSERT_TRUE(definition);
    ASSERT_EQ(definition->GetItems().size(), 2u);
    EXPECT_EQ(definition->GetItems()[0]->GetName(), "one");
    EXPECT_EQ(definition->GetItems()[1]->GetName(), "two");
}

// The flag belongs to the definition, so it has to reach ordinary and factory instances alike;
// Counter, defined without it, shows that the mark is not simply set on everything.
TEST(ScriptDefinitions, EventTargetFlagMarksEveryInstance)
{
    const DefinitionPtr session = Define<scripttest::Session>();
    const DefinitionPtr counter = Define<scripttest::Counter>();
    EXPECT_TRUE(Make(session, false)->IsEventTarget());
    EXPECT_TRUE(Make(session, true)->IsEventTarget());
    EXPECT_FALSE(Make(counter, false)->IsEventTarget());
}

TEST(ScriptDefinitions, FactoryInstanceIsMarkedAndMadeOnceAtStartUp)
{
    const DefinitionPtr counter = Define<scripttest::Counter>();
    EXPECT_TRUE(Make(counter, true)->IsFactoryObject());
    EXPECT_FALSE(Make(counter, false)->IsFactoryObject());

    // Here the factory instances come from bringing the library up, not from Make, and repeated
    // lookups return that one object.
    InitializeScripting();
    const ScriptObjectPtr first = GetFactoryInstance("TestCounter");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->IsFactoryObject());
    EXPECT_EQ(GetFactoryInstance("TestCounter"), first);
    EXPECT_TRUE(GetFactoryInstance("TestSession"));
    TerminateScripting();
    EXPECT_FALSE(GetFactoryInstance("TestCounter"));
    // After the shut-down the local handle holds the last reference: the library has let go of its
    // own, and the object lives on until the handle goes.
    EXPECT_EQ(first->RefCount(), 1);
}

// Depends on every test that initializes scripting also terminating it, since the tests of one
// process share that state.
TEST(ScriptDefinitions, ARegisteredClassIsDefinedWhenFirstLookedUp)
{
    // Nothing brought the library up in this process: the lookup makes the definitions.
    ASSERT_FALSE(IsScriptingInitialized());
    const DefinitionPtr session = ScriptDefinitions::GetInstance().GetScriptObjectDefinition("TestSession");
    ASSERT_TRUE(session);
    EXPECT_EQ(session->GetName(), "TestSession");
    // A lookup of one name leaves the other registered classes defined as well, not just the class
    // asked for.
    EXPECT_TRUE(ScriptDefinitions::GetInstance().GetObjectDefinitions().count("TestCounter"));
    EXPECT_FALSE(IsScriptingInitialized()) << "a lookup makes no factory instances";
}

// Half of the threads enter through a definition lookup and half go straight to initialization, so
// the two ways of triggering the first set-up run against each other. All of them must end with
// the same factory instance.
TEST(ScriptingLifecycle, FirstRunsTogetherMakeOneSetOfFactoryInstances)
{
    constexpr int kThreads = 8;
    // Sized before the threads start, so nothing is reallocated while they run. Each thread writes
    // only its own element, and the elements are read after the joins, so no lock is needed.
    std::vector<ScriptObjectPtr> seen(kThreads);
    std::vector<DefinitionPtr> defined(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &seen, &defined] {
            if (t % 2)
                defined[t] = ScriptDefinitions::GetInstance().GetScriptObjectDefinition("TestCounter");
            EnsureScriptingInitialized();
            seen[t] = GetFactoryInstance("TestCounter");
        });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_TRUE(seen[0]);
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(seen[t], seen[0]) << t;
        // Only odd threads looked a definition up; the entries of the even ones are still empty.
        if (t % 2)
            EXPECT_EQ(defined[t], seen[0]->GetDefinition()) << t;
    }
    // A further call while scripting is up must change nothing; only after a shut-down does it
    // make instances again.
    EnsureScriptingInitialized();
    EXPECT_EQ(GetFactoryInstance("TestCounter"), seen[0]) << "made once";
    TerminateScripting();
    EXPECT_FALSE(GetFactoryInstance("TestCounter"));
    EnsureScriptingInitialized();
    EXPECT_TRUE(GetFactoryInstance("TestCounter")) << "made again for a run after a shut-down";
    // Leaves scripting down, as the other tests expect to find it.
    TerminateScripting();
}

TEST(ScriptDefinitions, GroupsAreAttachedBeforeComponentsInTheirOrder)
{
    const DefinitionPtr definition = Define<Recording>();
    const DefinitionPtr counter = Define<scripttest::Counter>();
    const DefinitionPtr session = Define<scripttest::Session>();
    // Components and groups are added alternately on purpose. The instance must get g1 and g2
    // first and then the two components, each kind in the order it was added. Recording serves
    // this test alone, because the additions go to the definition shared by all lookups of its
    // name.
    definition->AddComponent(counter);
    definition->AddComponentGroup("g1");
    definition->AddComponent(session);
    definition->AddComponentGroup("g2");
    auto instance = Make(definition, false);
    // The cast holds because the definition was made for Recording and so creates objects of that
    // type.
    EXPECT_EQ(static_cast<Recording*>(instance.get())->attached,
              (std::vector<std::string>{"group g1", "group g2", "component TestCounter", "component TestSession"}));
}

TEST(ScriptObjectFactory, ObjectOfAnotherClassGivesAnEmptyHandle)
{
    Define<scripttest::Counter>();
    EXPECT_TRUE(factory::CreateObject<scripttest::Counter>());
    // The name leads to the definition of Counter, and the object made from it is no Impostor, so
    // the typed handle comes back empty instead of pointing at the wrong type.
    EXPECT_FALSE(factory::CreateObject<Impostor>());
    EXPECT_FALSE(factory::ScriptObjectFactory::GetInstance().CreateObject("NoSuchClass"));
}

TEST(ScriptObjectFactory, RegisteredClassesAreMadeByName)
{
    // No Define call comes first: the class is found through its registration, and the object made
    // is an ordinary one, not marked as a factory object.
    ScriptObjectPtr made = factory::ScriptObjectFactory::GetInstance().CreateObject("TestSession");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetClassName(), "TestSession");
    EXPECT_TRUE(made->GetDefinition());
    EXPECT_FALSE(made->IsFactoryObject());
}

} // namespace

// The global object: "app" is one object per global object, the same on every read, null when the
// factory makes none, and not to be written; with the module loaded every run has it.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScriptRunner.h"
#include "Scripting/Application/GlobalObject.h"
#include "hbe/scripting/HvScriptObject.h"
#include "hbe/scripting/ScriptUtility.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptObjectDefinition.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace {

using namespace zvscripting;
using scripttest::RunSource;
using Lines = std::vector<std::string>;

// The object comes from the factory by its component key and is not constructed directly, so the
// tests get what the registered definition builds. A new object is made on each call, and the
// result can be null.
boost::intrusive_ptr<ScriptObjectBase> NewGlobalObject()
{
    return factory::ScriptObjectFactory::GetInstance().CreateComponent(factory::ComponentKey<hsc::dom::GlobalObject>());
}

// The item belongs to the object's definition and not to the object, so callers pass the object
// again when they invoke the item.
const definition::ScriptItemDefinitionBase& AppItem(const ScriptObjectBase& global)
{
    const definition::ScriptItemDefinitionBase* item = global.GetDefinition()->FindItem(kApplicationPropertyName);
    EXPECT_TRUE(item);
    return *item;
}

// Reads the property as the getter does it: the item is invoked with no arguments and the value
// comes back in `result`. A null "app" and a value that is no script object both come out as a
// null pointer.
ScriptObjectPtr ReadApp(ScriptObjectBase& global)
{
    const Arguments none;
    Value result;
    AppItem(global).Invoke(&none, &result, &global);
    if (result.GetKind() != Value::Kind::Object)
        return nullptr;
    // The returned pointer is made while `result` still holds the object, so the object outlives
    // the local value.
    return ScriptObjectPtr(dynamic_cast<ScriptObject*>(result.GetObject().get()));
}

TEST(GlobalObject, IsInTheGlobalGroupWithItsOneItem)
{
    const auto keys = factory::ScriptObjectFactory::GetInstance().GetComponentGroup(kGlobalComponentGroup);
    EXPECT_NE(std::find(keys.begin(), keys.end(), factory::ComponentKey<hsc::dom::GlobalObject>()), keys.end());
    auto global = NewGlobalObject();
    ASSERT_TRUE(global);
    const auto definition = global->GetDefinition();
    ASSERT_EQ(definition->GetItems().size(), 1u);
    EXPECT_EQ(definition->GetName(), factory::ComponentKey<hsc::dom::GlobalObject>());
    EXPECT_EQ(definition->GetObjectFlags().Get(), kObjectFlag_Component);
    // The flags are compared as a whole, so one flag more or less fails here.
    EXPECT_EQ(AppItem(*global).GetFlags().Get(), 0x20001u);
    EXPECT_EQ(AppItem(*global).GetHelp(), "Application object");
}

TEST(GlobalObject, TwoReadsGiveOneObjectTwoGlobalObjectsTwo)
{
    auto first = NewGlobalObject();
    auto second = NewGlobalObject();
    const ScriptObjectPtr app = ReadApp(*first);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->GetClassName(), kApplicationObjectClassName);
    // Pointers are compared, so this shows the identical object and not merely an equal one.
    EXPECT_EQ(ReadApp(*first), app);
    EXPECT_NE(ReadApp(*second), app);
}

TEST(GlobalObject, EmptyFactoryResultGivesANullApp)
{
    // The definitions must be registered before one can be taken out; the exchange below has to
    // find the application's definition in place.
    factory::CallDefinitionInitiators();
    auto& registry = definition::ScriptDefinitions::GetInstance();
    // The exchange puts null in and hands back what was there. That pointer is needed to restore
    // the registry, which the whole process shares.
    const DefinitionPtr application = registry.ExchangeObjectDefinition(kApplicationObjectClassName, nullptr);
    ASSERT_TRUE(application);
    auto global = NewGlobalObject();
    // Restored before the next assertion, because a failed ASSERT leaves the test at once and
    // later tests would find no application definition.
    registry.ExchangeObjectDefinition(kApplicationObjectClassName, application);
    ASSERT_TRUE(global);
    // The definition is back by now and "app" is still null, so the outcome was settled when the
    // global object was created, not when it is read.
    EXPECT_FALSE(ReadApp(*global));
}

TEST(GlobalObject, WritingAppChangesNothing)
{
    auto global = NewGlobalObject();
    const ScriptObjectPtr app = ReadApp(*global);
    const Arguments other{Value::Null()};
    Value result;
    AppItem(*global).InvokeSet(&other, &result, global.get());
    EXPECT_TRUE(result.IsUndefined());
    EXPECT_EQ(ReadApp(*global), app);

    // In strict mode an assignment to a read-only property throws a TypeError. The run is expected
    // to succeed, so the write must be accepted silently and have no effect.
    const auto ran = RunSource("'use strict';\nvar before = app;\napp = 5;\nconsole.log(app === before, typeof app);");
    ASSERT_TRUE(ran.outcome.succeeded) << ran.outcome.error;
    EXPECT_EQ(ran.lines, (Lines{"true object"}));
}

TEST(GlobalObject, EveryRunHasItsOwnApplicationObject)
{
    const auto ran = RunSource("console.log(app === app, Object.getPrototypeOf(app) === Object.getPrototypeOf(Application), app.engineName, app.arguments.length);");
    ASSERT_TRUE(ran.outcome.succeeded) << ran.outcome.error;
    EXPECT_EQ(ran.lines, (Lines{"true true Duktape 0"}));
    // Once the run is over, the static accessor gives no application object.
    EXPECT_FALSE(hsc::dom::HvScriptObject::GetAppObj());
}

TEST(GlobalObject, ListenerOnTheApplicationHearsEventsFromBelowOnce)
{
    // The same listener sits on the session and on the application. An event fired on the clip
    // reaches the session first, where `this` is not `app`, hence "false"; the application then
    // does not call it a second time, so there are two lines and not three.
    const auto ran = RunSource(R"(
        function listener(e) { console.log('heard', e.detail, this === app); }
        app.addEventListener('TestEvent.Changed', listener);
        TestSession.addEventListener('TestEvent.Changed', function (e) { console.log('session', e.detail); });
        TestSession.addEventListener('TestEvent.Changed', listener);
        TestSession.track(1).clip(0).fire('deep');
    )");
    ASSERT_TRUE(ran.outcome.succeeded) << ran.outcome.error;
    EXPECT_EQ(ran.lines, (Lines{"session deep", "heard deep false"}));
}

TEST(HvScriptObject, ErrorsOfTheBackEndBase)
{
    struct Row {
        hsc::dom::HvScriptObject::ExceptionType type;
        const char* text;
    };
    const Row rows[] = {
        {hsc::dom::HvScriptObject::kException_NoScriptObject, "no script object could be obtained"},
        {hsc::dom::HvScriptObject::kException_IndexOutOfRange, "index out of range"},
        {hsc::dom::HvScriptObject::kException_NoDocument, "no open document of the needed kind has this identifier"},
        {hsc::dom::HvScriptObject::kException_InvalidParameter, "unknown parameter name or unusable preset"},
    };
    for (const Row& row : rows) {
        try {
            hsc::dom::HvScriptObject::Throw(row.type);
        } catch (const ScriptException& e) {
            EXPECT_STREQ(e.what(), row.text);
        }
    }
    // The overload that takes a text raises the same exception type as the one that takes an error
    // type.
    EXPECT_THROW(hsc::dom::HvScriptObject::Throw("said so"), ScriptException);
    const hsc::dom::HvScriptObject object("Proxy");
    try {
        object.ThrowInvalidObject(true);
    } catch (const ScriptException& e) {
        EXPECT_STREQ(e.what(), "invalid object");
    }
    // The operand is widened first because shifting a 32-bit int by 40 is undefined. 2^40 is below
    // 2^53, so a double holds it exactly and plain equality is enough.
    EXPECT_EQ(hsc::dom::utility::ConvertInt64ToDouble(int64_t(1) << 40), 1099511627776.0);
}

} // namespace

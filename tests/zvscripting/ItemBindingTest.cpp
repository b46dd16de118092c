// Items bound to members: what the builders declare, their flag words, and what Invoke and
// InvokeSet do with arguments, results and targets.

#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ScriptTestClasses.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/dom/PropertyListObject.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace {

using namespace zvscripting;
using definition::ScriptItemDefinitionBase;

// Runs the initiators before every lookup, so no test depends on another having run first. The
// result is empty for a class that is not defined.
DefinitionPtr DefinitionOf(const char* name)
{
    factory::CallDefinitionInitiators();
    return definition::ScriptDefinitions::GetInstance().GetScriptObjectDefinition(name);
}

const ScriptItemDefinitionBase& ItemOf(const char* className, const char* item)
{
    const DefinitionPtr definition = DefinitionOf(className);
    EXPECT_TRUE(definition) << className;
    // The caller gets a reference that outlives the local `definition`, so it relies on
    // ScriptDefinitions keeping the class.
    const ScriptItemDefinitionBase* found = definition ? definition->FindItem(item) : nullptr;
    EXPECT_TRUE(found) << className << "." << item;
    static const ScriptItemDefinitionBase* none = nullptr;
    return found ? *found : *none;
}

Arguments Args(std::initializer_list<Value> values) { return Arguments(values.begin(), values.end()); }

boost::intrusive_ptr<scripttest::Counter> NewCounter() { return factory::CreateObject<scripttest::Counter>(); }

// A class whose DefineObject tries to declare items of another class.
class Borrower : public ScriptObject {
public:
    Borrower() : ScriptObject(GetClassname()) {}
    static const char* GetClassname() { return "ItemTestBorrower"; }
    static const char* GetDescription() { return ""; }
    static void DefineObject()
    {
        // A builder works only for the class whose definition is under way. Here that is Borrower,
        // so "own" is declared.
        definition::Items<Borrower> own;
        own.Property("own", &Borrower::Get, kAccess_ScriptingThread, "");
        // Counter is not the class being defined at this moment, so the declaration below is
        // dropped without an error. It must reach neither Borrower nor Counter.
        definition::Items<scripttest::Counter> other;
        other.Property("borrowed", &scripttest::Counter::GetValue, kAccess_ScriptingThread, "");
    }
    int Get() const { return 0; }
};

TEST(ScriptItems, BuilderOutsideItsDefinitionDeclaresNothing)
{
    // No definition is under way here, so the builder has nothing to add to and Property reports
    // that by returning false.
    definition::Items<scripttest::Counter> outside;
    EXPECT_FALSE(outside.IsDefining());
    EXPECT_FALSE(outside.Property("loose", &scripttest::Counter::GetValue, kAccess_ScriptingThread, ""));

    boost::intrusive_ptr<factory::ScriptObjectDefinitionInitiator<Borrower>> initiator(
        new factory::ScriptObjectDefinitionInitiator<Borrower>());
    // Runs Borrower::DefineObject, and with it both builders, before the lookup below.
    initiator->CreateDefinition();
    const DefinitionPtr borrower = DefinitionOf("ItemTestBorrower");
    ASSERT_TRUE(borrower);
    EXPECT_TRUE(borrower->FindItem("own"));
    EXPECT_FALSE(borrower->FindItem("borrowed"));
    // Counter's finished definition must not have grown either, neither through Borrower nor
    // through the loose builder above.
    EXPECT_FALSE(DefinitionOf("TestCounter")->FindItem("borrowed"));
    EXPECT_FALSE(DefinitionOf("TestCounter")->FindItem("loose"));
}

TEST(ScriptItems, FlagWordsOfTheSpecialItems)
{
    struct Row {
        const char* className;
        const char* item;
        unsigned int flags;
    };
    const Row rows[] = {
        {"TestCounter", "LIMIT", 0x141},                       // a constant, no access word
        {"TestTrackList", "length", 0x801 | 0x20000},          // collection length plus the word
        {"TestTrackList", ".index", 0x1001 | 0x20000},         // indexed access plus the word
        {"TestTrack", "ancestor", 0x201},                      // exactly
        {"TestCounter", "value", 0x2 | 0x20000},               // read-write property
        {"TestCounter", "twice", 0x1 | 0x20000},               // read-only property
        {"TestCounter", "add", 0x4 | 0x20000},                 // method
        {"TestCounter", "secret", 0x1 | 0x20000 | 0x4000},     // excluded item
        {"TestCounter", "TestCounter", 0x80},                  // constructor
        {"TestCounter", "onMainThread", 0x1 | 0x200000 | 0x40000}, // main-thread word: the library's bit
    };
    // The whole word is compared, so a bit too many fails as surely as a missing one. For "value"
    // the word is 0x2 | 0x20000 = 0x20002.
    for (const Row& row : rows)
        EXPECT_EQ(ItemOf(row.className, row.item).GetFlags().Get(), row.flags) << row.className << "." << row.item;
}

TEST(ScriptItems, ReadOnlyWriteDoesNothing)
{
    auto counter = NewCounter();
    const Arguments arguments = Args({Value(5.0)});
    Value result;
    ItemOf("TestCounter", "twice").InvokeSet(&arguments, &result, counter.get());
    // A write to an item without a setter raises nothing and gives no result. The zero call count
    // below shows that no counting member of the counter was reached.
    EXPECT_TRUE(result.IsUndefined());
    EXPECT_EQ(counter->GetValue(), 0);
    EXPECT_EQ(counter->CallCount(), 0);
}

TEST(ScriptItems, CallOnAnotherClassesTargetDoesNothing)
{
    auto track = factory::CreateObject<scripttest::Track>();
    const Arguments arguments = Args({Value(5.0)});
    // Starts as true so that a result reset to undefined, or replaced by a number, would show.
    Value result(true);
    ItemOf("TestCounter", "value").InvokeSet(&arguments, &result, track.get());
    ItemOf("TestCounter", "twice").Invoke(&arguments, &result, track.get());
    ASSERT_EQ(result.GetKind(), Value::Kind::Bool);
    EXPECT_TRUE(result.GetBool());
}

TEST(ScriptItems, ArgumentsAreConvertedLastToFirst)
{
    auto counter = NewCounter();
    // Neither argument is a number, so either could be refused. The error names the one converted
    // first, and "b", the second parameter, shows that conversion starts at the end.
    const Arguments arguments = Args({Value(u"x"), Value(u"y")});
    Value result;
    try {
        ItemOf("TestCounter", "add").Invoke(&arguments, &result, counter.get());
        FAIL() << "no error";
    } catch (const ParameterErrorException& e) {
        EXPECT_EQ(e.GetParameter(), "b");
        EXPECT_EQ(e.GetType(), kScriptException_InvalidParameter);
    }
    // A failed conversion leaves the caller's result untouched.
    EXPECT_TRUE(result.IsUndefined());

    const Arguments good = Args({Value(1.5), Value(2.0)});
    ItemOf("TestCounter", "add").Invoke(&good, &result, counter.get());
    EXPECT_EQ(result.GetNumber(), 3.5);
}

TEST(ScriptItems, SettersFalseIsTheResult)
{
    auto counter = NewCounter();
    Value result;
    // -1 is a valid int and passes conversion; it is the setter that turns it down. Its false
    // comes back as the result, not as an exception, and the value stays 0.
    const Arguments refused = Args({Value(-1.0)});
    ItemOf("TestCounter", "value").InvokeSet(&refused, &result, counter.get());
    ASSERT_EQ(result.GetKind(), Value::Kind::Bool);
    EXPECT_FALSE(result.GetBool());
    EXPECT_EQ(counter->GetValue(), 0);
    const Arguments taken = Args({Value(4.0)});
    ItemOf("TestCounter", "value").InvokeSet(&taken, &result, counter.get());
    EXPECT_TRUE(result.GetBool());
    EXPECT_EQ(counter->GetValue(), 4);
}

TEST(ScriptItems, UnfitArgumentsRaiseAParameterErrorBeforeTheMember)
{
    struct Row {
        const char* item;
        Value argument;
        // Whether the conversion raises the error. A value that only the setter turns down, such
        // as -1, counts as not refused here.
        bool refused;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {"value", Value(nan), true},                   // int: not finite
        {"value", Value(1e300), true},                 // int: out of range
        {"value", Value(2147483648.0), true},          // int: 2^31
        {"value", Value(-2147483649.0), true},         // int: below the range once truncated
        {"value", Value(-1.0), false},                 // a number the setter itself refuses
        {"value", Value(7.9), false},                  // truncated to 7
        {"value", Value(u"7"), true},                  // another type
        {"value", Value(), true},                      // missing
        {"value", Value::Null(), true},                // null is no number
    };
    for (const Row& row : rows) {
        // A new counter for each row, so that the call count below belongs to this row alone.
        auto counter = NewCounter();
        const Arguments arguments = Args({row.argument});
        Value result;
        bool raised = false;
        try {
            ItemOf("TestCounter", row.item).InvokeSet(&arguments, &result, counter.get());
        } catch (const ParameterErrorException& e) {
            raised = true;
            EXPECT_EQ(e.GetParameter(), "value");
        }
        EXPECT_EQ(raised, row.refused) << row.item;
        // Conversion comes before the member: a refused argument leaves the count at 0. A
        // converted one makes it 1, even when the setter then answers false.
        EXPECT_EQ(counter->CallCount(), row.refused ? 0 : 1) << row.item;
    }
}

TEST(ScriptItems, NumbersOfEachParameterType)
{
    struct Row {
        const char* item;
        double argument;
        bool refused;
        // Read only for rows that are not refused; the 0 in the others has no meaning.
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The integer types drop the fraction first and check the range afterwards. So -0.5 becomes 0
    // and fits an unsigned parameter, while -1 does not. Both ends of each range are tried, with
    // the first value past the upper end.
    const Row rows[] = {
        {"takeInt", 2147483647.0, false, 2147483647.0},
        {"takeInt", -2147483648.0, false, -2147483648.0},
        {"takeInt", 2147483648.0, true, 0},
        {"takeInt", -0.9, false, 0},
        {"takeUnsigned", -1.0, true, 0},
        {"takeUnsigned", -0.5, false, 0},             // truncated to 0
        {"takeUnsigned", 4294967295.0, false, 4294967295.0},
        {"takeUnsigned", 4294967296.0, true, 0},
        {"takeUnsigned", nan, true, 0},
        {"takeFloat", 1e300, true, 0},                 // finite, but no float holds it
        {"takeFloat", 0.5, false, 0.5},
        {"takeFloat", inf, false, inf},                // a float holds infinity
    };
    auto counter = NewCounter();
    for (const Row& row : rows) {
        const Arguments arguments = Args({Value(row.argument)});
        Value result;
        bool raised = false;
        try {
            ItemOf("TestCounter", row.item).Invoke(&arguments, &result, counter.get());
        } catch (const ParameterErrorException&) {
            raised = true;
        }
        EXPECT_EQ(raised, row.refused) << row.item << " " << row.argument;
        if (!raised) {
            // Exact comparison is sound here, because each expected value is held by a double and
            // by the parameter's type without rounding.
            EXPECT_EQ(result.GetNumber(), row.expected) << row.item;
        }
    }
}

TEST(ScriptItems, ObjectParametersMustBeOfTheDeclaredClass)
{
    auto counter = NewCounter();
    auto list = factory::CreateObject<dom::PropertyListObject>();
    auto track = factory::CreateObject<scripttest::Track>();
    Value result;
    const Arguments fitting = Args({Value(Value::ObjectRef(list.get()))});
    ItemOf("TestCounter", "keep").Invoke(&fitting, &result, counter.get());
    EXPECT_EQ(counter->GetKept(), ScriptObjectPtr(list.get()));

    const Arguments other = Args({Value(Value::ObjectRef(track.get()))});
    EXPECT_THROW(ItemOf("TestCounter", "keep").Invoke(&other, &result, counter.get()), ParameterErrorException);
    // The class is checked before the member runs, so the object kept by the earlier call is still
    // there.
    EXPECT_EQ(counter->GetKept(), ScriptObjectPtr(list.get()));

    // Null passes as an object of any declared class and clears what was kept, whereas a number
    // parameter refuses null.
    const Arguments null = Args({Value::Null()});
    ItemOf("TestCounter", "keep").Invoke(&null, &result, counter.get());
    EXPECT_FALSE(counter->GetKept());
}

TEST(ScriptItems, SurplusArgumentsAreIgnoredAndDefaultsFillMissingOnes)
{
    auto counter = NewCounter();
    Value result;
    // The third argument is not even a number. It raises nothing, because arguments past the
    // declared parameters are never converted.
    const Arguments surplus = Args({Value(1.0), Value(2.0), Value(u"more")});
    ItemOf("TestCounter", "add").Invoke(&surplus, &result, counter.get());
    EXPECT_EQ(result.GetNumber(), 3.0);
    // The parameter of "echo" has a default, so a missing argument is filled in. Without a default
    // it would be a parameter error, as for "value" above.
    const Arguments none;
    ItemOf("TestCounter", "echo").Invoke(&none, &result, counter.get());
    EXPECT_EQ(result.GetString(), u"");
}

TEST(ScriptItems, MembersFailuresPassThrough)
{
    auto counter = NewCounter();
    const Arguments none;
    Value result;
    // A member's exception leaves Invoke with its own type and text, whether or not it is a
    // ScriptException. Callers must therefore be ready for both kinds.
    try {
        ItemOf("TestCounter", "fail").Invoke(&none, &result, counter.get());
        FAIL();
    } catch (const ScriptException& e) {
        EXPECT_STREQ(e.what(), "the counter refused");
    }
    EXPECT_THROW(ItemOf("TestCounter", "failOther").Invoke(&none, &result, counter.get()), std::runtime_error);
    EXPECT_TRUE(result.IsUndefined());
}

TEST(ScriptItems, MainThreadItemRunsOnTheMainThread)
{
    // Makes the thread that runs the test the main thread. This must come before the call below,
    // which is handed to whichever thread is registered.
    zvcore::threads::RegisterMainThread();
    auto counter = NewCounter();
    const Arguments none;
    Value result;
    // From another thread the call waits for the main thread, which pumps here.
    std::atomic<bool> done{false};
    std::thread caller([&] {
        ItemOf("TestCounter", "onMainThread").Invoke(&none, &result, counter.get());
        // Set only once Invoke has returned, and so after `result` was written. It is what ends
        // the pumping below.
        done = true;
    });
    // Pumping has to come before the join. If this thread went straight to join, the caller would
    // wait for the main thread while the main thread waited for the caller. The 30 seconds only
    // bound a failing test.
    EXPECT_TRUE(zvcore::threads::MainThreadQueue::Get().RunUntil([&] { return done.load(); },
                                                                 std::chrono::seconds(30)));
    caller.join();
    ASSERT_EQ(result.GetKind(), Value::Kind::Bool);
    EXPECT_TRUE(result.GetBool());
}

TEST(ScriptItems, APropertyReadOnTheScriptingThreadWritesOnTheMainThread)
{
    zvcore::threads::RegisterMainThread();
    auto counter = NewCounter();
    const ScriptItemDefinitionBase& item = ItemOf("TestCounter", "placeNote");
    // The item carries the main-thread flag although only its write goes there, so the flag alone
    // does not tell where a read runs.
    EXPECT_TRUE(item.GetFlags().HasAny(kItemFlag_MainThread));
    // The read is answered on the calling thread: nobody pumps the main thread meanwhile.
    const Arguments none;
    Value read;
    std::thread reader([&] {
        // An exception that left a thread's function would end the whole program, so a failed read
        // is caught here and shows up below as an undefined value.
        try {
            item.Invoke(&none, &read, counter.get());
        } catch (const ScriptException&) {
            // A read that waited for the main thread gives up: `read` stays undefined.
        }
    });
    // Joined without pumping on purpose: a read that needed the main thread could get no answer
    // during this wait.
    reader.join();
    ASSERT_EQ(read.GetKind(), Value::Kind::Bool);
    EXPECT_FALSE(read.GetBool());
    // The write waits for the main thread, which pumps here.
    const Arguments value = Args({Value(true)});
    Value wrote;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        item.InvokeSet(&value, &wrote, counter.get());
        done = true;
    });
    // Unlike the read, the write cannot finish unless this thread pumps, so pumping again comes
    // before the join.
    EXPECT_TRUE(zvcore::threads::MainThreadQueue::Get().RunUntil([&] { return done.load(); },
                                                                 std::chrono::seconds(30)));
    writer.join();
    EXPECT_TRUE(wrote.GetBool());
    // The counter itself noted the thread its setter ran on, which the result alone would not
    // show.
    EXPECT_TRUE(counter->WroteOnMainThread());
}

TEST(ScriptItems, ConstantsAndSubObjects)
{
    auto counter = NewCounter();
    const Arguments none;
    Value result;
    ItemOf("TestCounter", "LIMIT").Invoke(&none, &result, counter.get());
    EXPECT_EQ(result.GetNumber(), 100.0);
    // A constant's value can be read from the definition alone, without an object to call it on.
    EXPECT_EQ(ItemOf("TestEvent", "EVENT_CHANGED").GetConstant().GetString(), u"TestEvent.Changed");
}

TEST(ScriptItems, SubObjectIsMadeOnFirstReadAndKeptByTheOwner)
{
    EXPECT_EQ(ItemOf("TestCounter", "options").GetFlags().Get(), 0x11u | 0x20000u);
    EXPECT_EQ(ItemOf("TestCounter", "missing").GetFlags().Get(), 0x21u | 0x20000u);
    // The sub-object's class is given by its script name, the one ItemOf looks classes up by, not
    // by its C++ name.
    EXPECT_EQ(ItemOf("TestCounter", "options").GetClassName(), "PropertyList");
    auto counter = NewCounter();
    auto other = NewCounter();
    const Arguments none;
    Value first, second, another, missing;
    ItemOf("TestCounter", "options").Invoke(&none, &first, counter.get());
    ItemOf("TestCounter", "options").Invoke(&none, &second, counter.get());
    ItemOf("TestCounter", "options").Invoke(&none, &another, other.get());
    ASSERT_EQ(first.GetKind(), Value::Kind::Object);
    EXPECT_TRUE(dynamic_cast<dom::PropertyListObject*>(first.GetObject().get()));
    // The second read gives the very object the first one made, so what a script sets on it is
    // still there later. The other counter must have made one of its own.
    EXPECT_EQ(first.GetObject(), second.GetObject());
    EXPECT_NE(first.GetObject(), another.GetObject());
    ItemOf("TestCounter", "missing").Invoke(&none, &missing, counter.get());
    // A sub-object that cannot be had reads as null, which a script can tell from undefined.
    EXPECT_TRUE(missing.IsNull());
}

TEST(ScriptItems, NameDeclaredTwiceTheLaterStands)
{
    auto counter = NewCounter();
    counter->SetValue(5);
    const Arguments none;
    Value result;
    ItemOf("TestCounter", "twiceDeclared").Invoke(&none, &result, counter.get());
    // The 5 set above comes back as 10, so the later declaration supplies the getter as well as
    // the help text checked below.
    EXPECT_EQ(result.GetNumber(), 10.0);
    EXPECT_EQ(ItemOf("TestCounter", "twiceDeclared").GetHelp(), "second");
}

TEST(PropertyListObject, ValuesSetThroughItemsReadBackByKey)
{
    auto list = factory::CreateObject<dom::PropertyListObject>();
    ASSERT_TRUE(list);
    Value result;
    const Arguments setBool = Args({Value(u"loop"), Value(true)});
    ItemOf("PropertyList", "setBool").Invoke(&setBool, &result, list.get());
    const Arguments setUint = Args({Value(u"beats"), Value(12.0)});
    ItemOf("PropertyList", "setUint32").Invoke(&setUint, &result, list.get());
    const Arguments setFloat = Args({Value(u"weight"), Value(0.25)});
    ItemOf("PropertyList", "setFloat").Invoke(&setFloat, &result, list.get());
    // Refused while the argument is converted, before the list is touched, so "beats" still holds
    // 12 below.
    const Arguments negative = Args({Value(u"beats"), Value(-1.0)});
    EXPECT_THROW(ItemOf("PropertyList", "setUint32").Invoke(&negative, &result, list.get()), ParameterErrorException);

    EXPECT_TRUE(list->HasKey("loop"));
    EXPECT_TRUE(list->GetBoolValue("loop"));
    EXPECT_EQ(list->GetUint32Value("beats"), 12u);
    EXPECT_EQ(list->GetFloatValue("weight"), 0.25f);
    EXPECT_FALSE(list->HasKey("missing"));
    // "loop" holds the Boolean true. Reading it as another type gives 0, neither a converted 1 nor
    // an error.
    EXPECT_EQ(list->GetUint32Value("loop"), 0u);
    const Arguments has = Args({Value(u"weight")});
    // The script's own query must agree with the C++ calls above: both see the same keys, given as
    // UTF-16 text here and as narrow strings there.
    ItemOf("PropertyList", "hasKey").Invoke(&has, &result, list.get());
    EXPECT_TRUE(result.GetBool());
}

} // namespace

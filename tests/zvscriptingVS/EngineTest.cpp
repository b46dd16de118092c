// Scripts against the test classes: the globals, items, conversions, identity, errors as the
// script sees them, and the run's limits.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScriptRunner.h"
#include "ScriptTestClasses.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptingLifecycle.h"
#include "zvscripting/dom/PropertyListObject.h"

namespace {

using scripttest::Limits;
using scripttest::RunSource;

using Lines = std::vector<std::string>;

TEST(ScriptEngine, ItemsOfAClassReachTheirMembers)
{
    const auto ran = RunSource(R"(
        var c = new TestCounter();
        c.value = 21;
        console.log(c.value, c.twice, c.add(1.5, 2), c.echo("h\u00e9 \ud83c\udfb5"), c.LIMIT);
        console.log(typeof c.secret, c instanceof TestCounter, c.onMainThread);
    )");
    ASSERT_TRUE(ran.outcome.succeeded) << ran.outcome.error;
    // 21 doubled is 42, and 1.5 + 2 is 3.5. The excluded item reads as undefined, and onMainThread
    // is true although the script itself runs on another thread.
    EXPECT_EQ(ran.lines, (Lines{"21 42 3.5 h\xc3\xa9 \xf0\x9f\x8e\xb5 100", "undefined true true"}));
}

TEST(ScriptEngine, ScriptErrorsNameTheFileAndLine)
{
    struct Row {
        const char* source;
        const char* error;
    };
    const Row rows[] = {
        {"var x = 1;\nthrow new Error('boom');", "t.js:2: boom"},
        {"\n\nnew TestCounter().fail();", "t.js:3: the counter refused"},
        {"new TestCounter().failOther();", "t.js:1: the operation failed on the main thread"},
        {"var c = new TestCounter();\nc.add(1, 'x');", "t.js:2: invalid parameter \"b\": a number is expected"},
        {"var c = new TestCounter();\nc.takeInt(NaN);", "t.js:2: invalid parameter \"number\": a finite number is expected"},
        {"var c = new TestCounter();\nc.invalidate();\nc.value;", "t.js:3: invalid object"},
        {"undefinedName.x;", "t.js:1: ReferenceError: identifier 'undefinedName' undefined"},
        {"function f() { f(); }\nf();", "t.js:1: RangeError: callstack limit"},
        {"var ;", "t.js:1: SyntaxError: invalid variable declaration (line 1, end of input)"},
        {"throw 'plain';", "t.js: plain"},
    };
    for (const Row& row : rows) {
        // A run for each row keeps its variables and its failure away from the next; the source is
        // printed on a mismatch to show which row it was.
        const auto ran = RunSource(row.source, Limits(20000), "t.js");
        EXPECT_FALSE(ran.outcome.succeeded) << row.source;
        EXPECT_EQ(ran.outcome.error, row.error) << row.source;
    }
}

TEST(ScriptEngine, CachedObjectsAreTheSameScriptObject)
{
    // The second log counts on the first, which asked for tracks 0 and 1 and so made the length 2.
    // Reading tracks[5] gives null and makes no track, which the repeated length shows.
    const auto ran = RunSource(R"(
        var t = TestSession.track(0);
        console.log(t === TestSession.track(0), t === TestSession.track(1), TestSession.track(0).clip(2) === t.clip(2));
        console.log(TestSession.tracks.length, TestSession.tracks[0] === t, TestSession.tracks[5], TestSession.tracks.length);
    )");
    ASSERT_TRUE(ran.outcome.succeeded) << ran.outcome.error;
    EXPECT_EQ(ran.lines, (Lines{"true false true", "2 true null 2"}));
}

TEST(ScriptEngine, SettersAnswerReachesTheScript)
{
    // An assignment in a script drops what the setter returns, so the setter is fetched from the
    // prototype and called directly. -1 is refused and the value stays 0; 3 is taken. Writing the
    // read-only twice is ignored without an error, and it still reads 3 * 2 = 6.
    const auto ran = RunSource(R"(
        var c = new TestCounter();
        var setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(c), 'value').set;
        console.log(setter.call(c, -1), c.value, setter.call(c, 3), c.value);
        c.twice = 100;
        console.log(c.twice);
    )");
    ASSERT_TRUE(ran.outcome.succeeded) << ran.outcome.error;
    EXPECT_EQ(ran.lines, (Lines{"false 0 true 3", "6"}));
}

TEST(ScriptEngine, PropertyListValuesReadBackInCpp)
{
    // keep is called on the global TestCounter, not on a new one, because the C++ side can find
    // that instance again through the factory after the run.
    const auto ran = RunSource(R"(
        var p = new PropertyList();
        p.setBool('loop', true);
        p.setUint32('beats', 8);
        p.setFloat('weight', 0.5);
        console.log(p.hasKey('loop'), p.hasKey('other'));
        TestCounter.keep(p);
    )");
    ASSERT_TRUE(ran.outcome.succeeded) << ran.outcome.error;
    EXPECT_EQ(ran.lines, (Lines{"true false"}));
    scripttest::EnsureScripting();
    auto counter = boost::dynamic_pointer_cast<scripttest::Counter>(zvscripting::GetFactoryInstance("TestCounter"));
    ASSERT_TRUE(counter);
    // The kept list outlives the script heap that made it, since the counter holds its own
    // reference.
    auto* list = dynamic_cast<zvscripting::dom::PropertyListObject*>(counter->GetKept().get());
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->GetBoolValue("loop"));
    EXPECT_EQ(list->GetUint32Value("beats"), 8u);
    // 0.5 is exact in binary, so the trip from the script's double to a float allows a comparison
    // for equality.
    EXPECT_EQ(list->GetFloatValue("weight"), 0.5f);
    EXPECT_FALSE(list->HasKey("other"));
    // The factory's counter lives on after this test; without this it would go on holding the
    // list.
    counter->Keep(nullptr);
}

TEST(ScriptEngine, ExcludedClassesAndItemsNeedTheSwitch)
{
    // typeof on an undefined name raises no error, and the guard keeps the second statement from
    // touching TestExcluded when it is hidden. One source can therefore serve both runs.
    const char* source = "console.log(typeof TestExcluded, typeof new TestCounter().secret);"
                         "if (typeof TestExcluded !== 'undefined') console.log(TestExcluded.answer, new TestCounter().secret);";
    auto settings = Limits(20000);
    const auto plain = RunSource(source, settings);
    ASSERT_TRUE(plain.outcome.succeeded) << plain.outcome.error;
    EXPECT_EQ(plain.lines, (Lines{"undefined undefined"}));
    settings.ignoreExclusion = true;
    const auto all = RunSource(source, settings);
    ASSERT_TRUE(all.outcome.succeeded) << all.outcome.error;
    EXPECT_EQ(all.lines, (Lines{"object number", "7 42"}));
    // The switch belongs to the run's settings: once the run is over, the global flag is off
    // again.
    EXPECT_FALSE(zvscripting::GetIgnoreDOMExcludeFlag());
}

TEST(ScriptEngine, EndlessLoopEndsAtTheTimeLimit)
{
    const auto ran = RunSource("\nvar i = 0; while (true) { i++; }", Limits(300), "loop.js");
    EXPECT_FALSE(ran.outcome.succeeded);
    EXPECT_EQ(ran.outcome.error, "loop.js:2: time limit reached");
}

// Each turn spends its time inside the engine's own join, which builds a string of 999 characters,
// rather than in script instructions.
TEST(ScriptEngine, LoopAroundSlowBuiltInsEndsAtTheTimeLimit)
{
    // Few instructions per turn, each turn long: the deadline is still checked often enough.
    const auto ran = RunSource("\nwhile (true) { new Array(1000).join('x'); }", Limits(300), "slow.js");
    EXPECT_FALSE(ran.outcome.succeeded);
    EXPECT_EQ(ran.outcome.error, "slow.js:2: time limit reached");
}

TEST(ScriptEngine, CatchingTheTimeLimitDoesNotKeepTheScriptGoing)
{
    // The inner loop is stopped inside a try, and the outer loop would start it again. If the
    // limit were raised once and then forgotten, the empty catch would swallow it and the run
    // would never end.
    const auto ran = RunSource("for (;;) { try { while (true) {} } catch (e) { } }", Limits(300), "catch.js");
    EXPECT_FALSE(ran.outcome.succeeded);
    EXPECT_NE(ran.outcome.error.find("time limit reached"), std::string::npos) << ran.outcome.error;
}

TEST(ScriptEngine, GrowingArrayEndsWithOutOfMemory)
{
    // Appending the array's length makes each string different, so equal strings cannot share
    // storage. At 4096 characters a turn, 16 MiB is used up after some 4,000 turns, well before
    // the generous time limit.
    const auto ran =
        RunSource("var a = [];\nwhile (true) { a.push('x'.repeat(4096) + a.length); }", Limits(60000, 16), "grow.js");
    EXPECT_FALSE(ran.outcome.succeeded);
    EXPECT_NE(ran.outcome.error.find("grow.js"), std::string::npos);
    EXPECT_NE(ran.outcome.error.find("out of memory"), std::string::npos) << ran.outcome.error;
}

TEST(ScriptEngine, EachRunHasAFreshHeap)
{
    // Leaves a global behind in both ways, by var and through this, so that the second run can
    // look for each.
    ASSERT_TRUE(RunSource("var leftOver = 5; this.more = 6;").outcome.succeeded);
    const auto ran = RunSource("console.log(typeof leftOver, typeof more);");
    ASSERT_TRUE(ran.outcome.succeeded) << ran.outcome.error;
    EXPECT_EQ(ran.lines, (Lines{"undefined undefined"}));
}

TEST(ScriptEngine, WritingAGlobalClassOrConsoleChangesNothingOfTheCore)
{
    // The assignment raises no error and has no effect: the method is still a function afterwards.
    const auto ran = RunSource("TestSession.track = 5; console.log(typeof TestSession.track);");
    ASSERT_TRUE(ran.outcome.succeeded) << ran.outcome.error;
    EXPECT_EQ(ran.lines, (Lines{"function"}));
}

TEST(ScriptEngine, ArgumentsAndEngineNameReachTheApplicationObject)
{
    // Without the module's global object there is no "app"; the application class is still
    // published under its name.
    auto settings = Limits(20000);
    settings.arguments = {u"one", u"two words"};
    // Arguments arrive as an array with the space inside "two words" kept. Reading documents
    // throws here, and the script catches it to log the message.
    const auto ran = RunSource("console.log(typeof app, Application.arguments.join('|'), Application.engineName);"
                               "try { Application.documents; } catch (e) { console.log(e.message); }",
                               settings);
    ASSERT_TRUE(ran.outcome.succeeded) << ran.outcome.error;
    EXPECT_EQ(ran.lines, (Lines{"undefined one|two words Duktape", "not available"}));
}

TEST(ScriptEngine, LaterItemOfANameAndSubObjectsAsScriptsSeeThem)
{
    const auto ran = RunSource("var c = new TestCounter(); c.value = 4;\n"
                               "console.log(c.twiceDeclared, c.options === c.options, c.missing);");
    ASSERT_TRUE(ran.outcome.succeeded) << ran.outcome.error;
    // With value 4 the first declaration of twiceDeclared would give 4; the 8 shows that GetTwice,
    // declared second, took its place.
    EXPECT_EQ(ran.lines, (Lines{"8 true null"}));
}

TEST(ScriptEngine, ActiveEngineNameDuringARunOnly)
{
    // Outside a run no engine is active and the name is empty. The same check after the run shows
    // that the name is withdrawn again.
    EXPECT_EQ(zvscripting::vellscript::GetActiveEngineName({}), "");
    std::string during;
    // Runs on the main thread while the script waits at the gate.
    zvcore::threads::MainThreadQueue::Get().Post(
        [&during] { during = zvscripting::vellscript::GetActiveEngineName({}); });
    // Gives the posted task its chance: the main thread works through its queue while the script
    // is held, and the gate's opening is queued later and delayed by 10 ms.
    ASSERT_TRUE(RunSource("TestSession.waitGate(10);").outcome.succeeded);
    EXPECT_EQ(during, "Duktape");
    EXPECT_EQ(zvscripting::vellscript::GetActiveEngineName({}), "");
}

TEST(ScriptEngine, ObjectsAreReleasedWhenTheRunEnds)
{
    scripttest::EnsureScripting();
    auto counter = zvscripting::GetFactoryInstance("TestCounter");
    ASSERT_TRUE(counter);
    // Taken before the run and including the reference held by this test. The script then adds
    // references through the array and the global, and all of them must go with its heap for the
    // count to match.
    const int before = counter->RefCount();
    const auto ran = RunSource("var keep = [TestCounter, TestCounter, new TestCounter()]; TestSession.track(3).clip(1);");
    ASSERT_TRUE(ran.outcome.succeeded) << ran.outcome.error;
    EXPECT_EQ(counter->RefCount(), before);
}

} // namespace

// Events for scripts: delivered after the top-level code, in order, up the ancestor chain, each
// listener once; dropped between runs; work the script started keeps the run waiting for it; the
// waits of the scripting thread let the main thread run and end at the deadline.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScriptRunner.h"
#include "ScriptTestClasses.h"
#include "zvcore/threads/Gate.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvscripting/ScriptingLifecycle.h"
#include "zvscripting/events/ScriptEvents.h"
#include "zvscripting/threads/ScriptThreads.h"

namespace {

using scripttest::Limits;
using scripttest::RunSource;
using Lines = std::vector<std::string>;

TEST(ScriptEvents, ListenerOnAnAncestorHearsADescendantsEventOnce)
{
    // The same function is added twice yet heard once. The event starts at the clip, which takes
    // no listeners, and climbs by way of the track: target stays the clip while this is the
    // session. "top level done 0" comes first because delivery waits for the top-level code to
    // finish.
    const auto ran = RunSource(R"(
        var heard = 0;
        function listener(e) {
            heard++;
            console.log(e.type, e.detail, e.target === TestSession.track(0).clip(1), this === TestSession);
        }
        TestSession.addEventListener(TestEvent.EVENT_CHANGED, listener);
        TestSession.addEventListener(TestEvent.EVENT_CHANGED, listener);
        TestSession.track(0).clip(1).fire('from the clip');
        console.log('top level done', heard);
    )");
    ASSERT_TRUE(ran.outcome.succeeded) << ran.outcome.error;
    EXPECT_EQ(ran.lines, (Lines{"top level done 0", "TestEvent.Changed from the clip true true"}));
}

TEST(ScriptEvents, EventsAreDeliveredInOrderAndListenersMayFireMore)
{
    // The listener fires 'd' while 'b' is being delivered, when 'c' is already queued. It joins
    // the end of the queue instead of running nested, so 'c' is still heard before it.
    const auto ran = RunSource(R"(
        TestSession.addEventListener('TestEvent.Changed', function (e) {
            console.log(e.detail);
            if (e.detail === 'b') TestSession.track(2).fire('d');
        });
        TestSession.fire('a');
        TestSession.track(0).fire('b');
        TestSession.fire('c');
    )");
    ASSERT_TRUE(ran.outcome.succeeded) << ran.outcome.error;
    EXPECT_EQ(ran.lines, (Lines{"a", "b", "c", "d"}));
}

TEST(ScriptEvents, ABatchsEventsClimbFromTheirTargetInOrderBetweenTheEventsAroundThem)
{
    const auto ran = RunSource(R"(
        var clip = TestSession.track(0).clip(2);
        TestSession.addEventListener(TestEvent.EVENT_CHANGED, function (e) {
            console.log(e.detail, e.type, e.target === clip, this === TestSession);
            // Fired while the batch is delivered: after the batch.
            if (e.detail === 'b0') TestSession.fire('from b0');
        });
        TestSession.fire('a');
        console.log(clip.fireBatch(3, 'b'));
        TestSession.fire('c');
    )");
    // The leading "true" is fireBatch's result, logged by the top-level code before any delivery.
    // The batch keeps its place between 'a' and 'c', and the event fired from b0 lands behind both
    // the batch and 'c'. Events fired at the session itself show false for the target check.
    ASSERT_TRUE(ran.outcome.succeeded) << ran.outcome.error;
    EXPECT_EQ(ran.lines, (Lines{"true", "a TestEvent.Changed false true", "b0 TestEvent.Changed true true",
                                "b1 TestEvent.Changed true true", "b2 TestEvent.Changed true true",
                                "c TestEvent.Changed false true", "from b0 TestEvent.Changed false true"}));
}

TEST(ScriptEvents, ABatchPastTheMemoryCapEndsTheRunOutOfMemory)
{
    // 400,000 records are more than the 16 MiB the run may hold.
    const auto ran = RunSource("TestSession.addEventListener('TestEvent.Changed', function (e) { console.log(e.detail); });\n"
                               "console.log(TestSession.track(0).clip(0).fireBatch(400000, 'x'));",
                               Limits(20000, 16), "cap.js");
    EXPECT_FALSE(ran.outcome.succeeded);
    EXPECT_NE(ran.outcome.error.find("out of memory"), std::string::npos) << ran.outcome.error;
    // fireBatch reports the refusal as false and the script still gets to log it. No detail line
    // follows, so none of the batch reached the listener.
    EXPECT_EQ(ran.lines, (Lines{"false"}));
}

TEST(ScriptEvents, RemovedListenerHearsNothing)
{
    // b is added first and removes a while the first event is being delivered, which tests whether
    // a change to the list touches a delivery under way.
    const auto ran = RunSource(R"(
        function a(e) { console.log('a'); }
        function b(e) { console.log('b'); TestSession.removeEventListener('TestEvent.Changed', a); }
        TestSession.addEventListener('TestEvent.Changed', b);
        TestSession.addEventListener('TestEvent.Changed', a);
        TestSession.fire('1');
        TestSession.fire('2');
    )");
    ASSERT_TRUE(ran.outcome.succeeded) << ran.outcome.error;
    // The first delivery had copied its list; the second has a without it.
    EXPECT_EQ(ran.lines, (Lines{"b", "a", "b"}));
}

TEST(ScriptEvents, OnlyEventTargetsTakeListeners)
{
    // A track can fire events but lacks the event target flag, so the method does not exist on it
    // and the engine's own TypeError is the result.
    const auto ran = RunSource("TestSession.track(0).addEventListener('x', function () {});", Limits(20000), "t.js");
    EXPECT_FALSE(ran.outcome.succeeded);
    EXPECT_EQ(ran.outcome.error, "t.js:1: TypeError: undefined not callable (property 'addEventListener' of [object Object])");
}

TEST(ScriptEvents, EventQueuedBetweenRunsReachesNoListener)
{
    scripttest::EnsureScripting();
    auto session = zvscripting::GetFactoryInstance("TestSession");
    // Leaves a listener behind when the run ends; it must hear nothing of what is tried
    // afterwards.
    const auto first = RunSource("TestSession.addEventListener('TestEvent.Changed', function (e) { console.log(e.detail); });");
    ASSERT_TRUE(first.outcome.succeeded) << first.outcome.error;
    // Between runs nothing is queued.
    EXPECT_FALSE(zvscripting::events::QueueEvent(session, "TestEvent", "TestEvent.Changed"));
    // With no run active, calls to the scripting thread and pending work are refused as well, so
    // nothing can be carried over into the next run.
    EXPECT_FALSE(zvscripting::threads::CallFunctionOnScriptingThread([] {}, 0));
    EXPECT_FALSE(zvscripting::threads::BeginPendingWork());
    // Listens for the same event type as the first run: an event wrongly kept from in between
    // would show up here as a "second" line.
    const auto second = RunSource("TestSession.addEventListener('TestEvent.Changed', function (e) { console.log('second', e.detail); });");
    ASSERT_TRUE(second.outcome.succeeded) << second.outcome.error;
    EXPECT_TRUE(first.lines.empty());
    EXPECT_TRUE(second.lines.empty());
}

TEST(ScriptEvents, PendingWorkKeepsTheRunUntilItsEventArrives)
{
    // The top-level code is done after 'waiting', with no event queued yet. The token taken by
    // fireLater holds the run open for the 50 ms until the main thread queues the event.
    const auto ran = RunSource(R"(
        TestSession.addEventListener('TestEvent.Changed', function (e) { console.log('heard', e.detail); });
        TestSession.fireLater(50, 'later');
        console.log('waiting');
    )");
    ASSERT_TRUE(ran.outcome.succeeded) << ran.outcome.error;
    EXPECT_EQ(ran.lines, (Lines{"waiting", "heard later"}));
}

TEST(ScriptEvents, PendingWorkThatNeverEndsEndsAtTheTimeLimit)
{
    const auto ran = RunSource("TestSession.fireLater(600000, 'never');", Limits(300), "wait.js");
    EXPECT_FALSE(ran.outcome.succeeded);
    // No line number here: the script code had finished and the run was merely waiting for work,
    // so there is no position to report.
    EXPECT_EQ(ran.outcome.error, "wait.js: time limit reached");
    // The task is due ten minutes from now and still holds the session and its token; clearing the
    // queue drops it before other tests use the main thread.
    zvcore::threads::MainThreadQueue::Get().Clear();
}

TEST(ScriptEvents, GateOpenedOnTheMainThreadEndsTheWait)
{
    // Both gates are opened by tasks on the main thread, so two results of true show that its
    // queue keeps running while the script is blocked in a call. A time of 0 takes the same way
    // through the queue.
    const auto ran = RunSource("console.log(TestSession.waitGate(0), TestSession.waitGate(20));");
    ASSERT_TRUE(ran.outcome.succeeded) << ran.outcome.error;
    EXPECT_EQ(ran.lines, (Lines{"true true"}));
}

TEST(ScriptEvents, GateNeverOpenedEndsAtTheRunsDeadline)
{
    const auto ran = RunSource("\nTestSession.waitGate(-1);", Limits(300), "gate.js");
    EXPECT_FALSE(ran.outcome.succeeded);
    EXPECT_EQ(ran.outcome.error, "gate.js:2: time limit reached");
}

TEST(ScriptEvents, ErrorInAListenerEndsTheRunOnceTheEventsAreDelivered)
{
    const auto ran = RunSource("TestSession.addEventListener('TestEvent.Changed', function (e) {\n  throw new Error('listener ' + e.detail);\n});\n"
                               "TestSession.addEventListener('TestEvent.Changed', function (e) { console.log('heard', e.detail); });\n"
                               "TestSession.fire('x');\nTestSession.fire('y');",
                               Limits(20000), "l.js");
    EXPECT_FALSE(ran.outcome.succeeded);
    EXPECT_EQ(ran.outcome.error, "l.js:2: listener x");
    // The other listener hears both events; the later error is printed as it comes.
    EXPECT_EQ(ran.lines, (std::vector<std::string>{"heard x", "heard y"}));
    EXPECT_EQ(ran.errorLines, (std::vector<std::string>{"l.js:2: listener y"}));
}

TEST(ScriptEvents, TheTimeLimitInAListenerEndsTheRunAtOnce)
{
    // Here the first listener never returns. Unlike an ordinary error, reaching the limit stops
    // delivery, so the second listener does not even hear the event that was being delivered.
    const auto ran = RunSource("TestSession.addEventListener('TestEvent.Changed', function (e) {\n  for (;;) {}\n});\n"
                               "TestSession.addEventListener('TestEvent.Changed', function (e) { console.log('heard', e.detail); });\n"
                               "TestSession.fire('x');",
                               Limits(300), "l.js");
    EXPECT_FALSE(ran.outcome.succeeded);
    EXPECT_NE(ran.outcome.error.find("time limit reached"), std::string::npos) << ran.outcome.error;
    EXPECT_TRUE(ran.lines.empty());
}

TEST(ScriptEvents, GateOpenBeforeTheWaitPassesAtOnce)
{
    // Uses the gate directly, with no script run around it. An open gate lets the caller through
    // with true, even for a wait of -1; a closed one that nobody opens gives false once its short
    // wait is over.
    zvcore::threads::Gate open(true);
    EXPECT_TRUE(open.PassThrough(-1));
    zvcore::threads::Gate closed(false);
    EXPECT_FALSE(closed.PassThrough(5));
}

} // namespace

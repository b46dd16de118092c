// The runners of main-thread steps: results come back, a script error keeps its text, any other
// exception becomes type 16, a step the main thread does not start in time type 18 (and never
// runs), and a step may post a history entry, which only the main thread may do.

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Scripting/Application/UIThreadCalls.h"
#include "Undo/MultiUndoer.h"
#include "hbe/Clip.h"
#include "hbe/MediaReader.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"
#include "zvundo/Action.h"

namespace {

using namespace hsc::dom;
using zvscripting::ScriptException;

/// Runs `call` on a worker while this (the main) thread pumps, or does not; returns what it threw.
std::string OnWorker(const std::function<void()>& call, bool pump)
{
    // The calling thread becomes the main thread, which makes it the one that may run the queue
    // below.
    zvcore::threads::RegisterMainThread();
    std::string thrown;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        try {
            // Only script exceptions are caught. The runners are expected to turn anything else
            // into one; another type leaving the thread would end the process.
            call();
        } catch (const ScriptException& e) {
            thrown = e.what();
        }
        // Set last, once the text is stored, because it ends the pumping on the main thread.
        done = true;
    });
    // Without pumping nobody serves the queue, so the call has to give up by itself or the join
    // below would not return.
    if (pump)
        zvcore::threads::MainThreadQueue::Get().RunUntil([&] { return done.load(); }, std::chrono::seconds(60));
    // The worker uses this function's locals by reference, and the plain string is safe to read
    // only after the join.
    worker.join();
    return thrown;
}

TEST(UIThreadCalls, ResultsComeBackFromTheMainThread)
{
    bool onMain = false;
    double number = 0;
    zvcore::UTF16String text;
    // The worker writes the three results; they are read after OnWorker has joined it, so they
    // need no locking.
    const std::string thrown = OnWorker(
        [&] {
            onMain = CallBoolFunctionOnUIThread([] { return zvcore::threads::CurrentThreadIsRegisteredMainThread(); },
                                                kUIThreadTimeout);
            number = CallDoubleFunctionOnUIThread([] { return 2.5; }, kUIThreadTimeout);
            text = CallStringFunctionOnUIThread([] { return zvcore::UTF16String(u"made there"); }, kUIThreadTimeout);
        },
        true);
    EXPECT_EQ(thrown, "");
    EXPECT_TRUE(onMain);
    EXPECT_EQ(number, 2.5);
    EXPECT_EQ(text, u"made there");
}

TEST(UIThreadCalls, FailuresOfTheStep)
{
    struct Row {
        std::function<bool()> step;
        std::string expected;
    };
    // The empty boost::function ends up inside a std::function that is not empty itself. Calling
    // it throws boost::bad_function_call, which takes the same path as the runtime_error row.
    const Row rows[] = {
        {[]() -> bool { throw ScriptException("the step refused"); }, "the step refused"},
        {[]() -> bool { throw std::runtime_error("other"); }, "the operation failed on the main thread"},
        {boost::function<bool()>(), "the operation failed on the main thread"}, // an empty step
        // A script error without text is a failure all the same, never a quiet default result.
        {[]() -> bool { throw ScriptException(""); }, "the operation failed on the main thread"},
    };
    for (const Row& row : rows) {
        // No expected text is empty, so a call that quietly returned a default would give "" and
        // fail here.
        const std::string thrown = OnWorker([&] { CallBoolFunctionOnUIThread(row.step, kUIThreadTimeout); }, true);
        EXPECT_EQ(thrown, row.expected);
    }
}

TEST(UIThreadCalls, DocumentAndClipFormsCarryTheirResultsAndFailures)
{
    const boost::intrusive_ptr<hbe::Clip> clip = hbe::VideoClip::Create(nullptr);
    boost::intrusive_ptr<hbe::Clip> got;
    boost::intrusive_ptr<app::Document> document = nullptr;
    std::string thrown = OnWorker(
        [&] {
            got = CallClipFunctionOnUIThread([&] { return clip; }, kUIThreadTimeout);
            // A null document is a valid result, not a failure: nothing is thrown and null comes
            // back.
            document = CallDocumentFunctionOnUIThread([] { return boost::intrusive_ptr<app::Document>(); },
                                                      kUIThreadTimeout);
        },
        true);
    EXPECT_EQ(thrown, "");
    EXPECT_EQ(got, clip);
    EXPECT_FALSE(document);
    thrown = OnWorker(
        [&] {
            // The return type has to be spelled out, since a lambda that only throws would be
            // deduced as returning void.
            CallDocumentFunctionOnUIThread([]() -> boost::intrusive_ptr<app::Document> { throw ScriptException(""); },
                                           kUIThreadTimeout);
        },
        true);
    EXPECT_EQ(thrown, "the operation failed on the main thread");
    thrown = OnWorker(
        [&] {
            CallClipFunctionOnUIThread([]() -> boost::intrusive_ptr<hbe::Clip> { throw ScriptException("no clip"); },
                                       kUIThreadTimeout);
        },
        true);
    EXPECT_EQ(thrown, "no clip");
}

TEST(UIThreadCalls, OnTheMainThreadTheStepRunsAtOnce)
{
    zvcore::threads::RegisterMainThread();
    // Nothing pumps the queue here. A step that was queued instead of run directly would leave
    // this thread waiting for itself until the 20 ran out.
    EXPECT_TRUE(CallBoolFunctionOnUIThread([] { return zvcore::threads::CurrentThreadIsRegisteredMainThread(); }, 20));
}

TEST(UIThreadCalls, StepNotStartedInTimeIsType18AndNeverRuns)
{
    std::atomic<bool> ran{false};
    // The queue is not pumped, so the step cannot start before the short timeout ends the call.
    const std::string thrown =
        OnWorker([&] { CallBoolFunctionOnUIThread([&] { ran = true; return true; }, 20); }, false);
    EXPECT_EQ(thrown, zvscripting::GetExceptionString(zvscripting::kScriptException_NoResponse));
    // The queue is served only now, after the caller has given up. A step still waiting in it
    // would run here and set the flag.
    zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
    EXPECT_FALSE(ran);
}

// An action that remembers whether its redo ran on the main thread; undo is not needed here.
class MainThreadAction : public zvundo::Action {
public:
    MainThreadAction() : Action(true, false, u"Step") {}
    bool doneOnMain = false;

protected:
    void RedoSelf() override { doneOnMain = HV_ASSERT_MAIN_THREAD(); }
    void UndoSelf() override {}
};

TEST(UIThreadCalls, StepThatPostsAHistoryEntrySucceeds)
{
    app::MultiUndoerPtr undoer(new app::MultiUndoer(1000));
    // Held by the test as well, so its flag can be read after the undoer has received it.
    boost::intrusive_ptr<MainThreadAction> action(new MainThreadAction());
    bool posted = false;
    const std::string thrown = OnWorker(
        [&] { posted = CallBoolFunctionOnUIThread([&] { return undoer->PostAction(action); }, kUIThreadTimeout); }, true);
    EXPECT_EQ(thrown, "");
    EXPECT_TRUE(posted);
    // Posting runs the action's redo, and that happened inside the step on the main thread, not on
    // the worker that asked for it.
    EXPECT_TRUE(action->doneOnMain);
    EXPECT_EQ(undoer->size(), 1u);
}

} // namespace

/*
 * Checks how a MultiAsyncOperation drives a list of child operations: their order, how their ends
 * are reported, and how failure, cancelling, weights and concurrency act on the group. A test
 * builds children, puts them in a group, connects its slots and only then starts the group. A
 * group started through AQM::Queue runs on a worker, and its finished slots are heard once the
 * main thread pumps; one started with ProcessStart(true) runs on the calling thread and has been
 * heard when the call returns. Operations and slots write to one shared journal, so the order of
 * its lines shows how work and deliveries interleaved.
 */
#include <algorithm>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "AsyncTestOperations.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/MultiAsyncOperation.h"

using namespace asynctest;
using hbe::AsyncOperationPtr;
using hbe::MultiAsyncOperation;
namespace AQM = hbe::AsyncQueueManager;

namespace {

using MultiPtr = boost::intrusive_ptr<MultiAsyncOperation>;

// Gives the tests a shared journal and the helpers that fill it. The "finished group" line ties
// two of them together: WatchGroup writes it and PumpUntilGroupFinished waits for it, so a group
// that is not watched can't be waited for that way.
class MultiAsyncOperationTest : public AsyncFixture {
protected:
    Journal journal;

    // The child writes "run <name>" when its work runs and "finished <name>" when its finished
    // slot is called. A child that is cancelled before it starts therefore leaves only the second
    // line.
    TestOpPtr Child(const std::string& name, std::function<void(TestOperation&)> work = {})
    {
        TestOpPtr op(new TestOperation(name, &journal, std::move(work)));
        // The name is captured by value because the slot is called long after this function has
        // returned; the fixture, captured as this, must outlive the delivery.
        op->ConnectToProcessingFinishedSignal([this, name](AsyncOperationPtr) { journal.Add("finished " + name); }, 50);
        return op;
    }
    // Call this before the group is started or cancelled, so that the slot is in place when the
    // end is signalled.
    void WatchGroup(MultiAsyncOperation& multi)
    {
        multi.ConnectToProcessingFinishedSignal([this](AsyncOperationPtr) { journal.Add("finished group"); }, 50);
    }
    // Looks only at the newest line, so it holds while the group's end is the last thing written.
    // A line from a child after it would hide it, which makes a late child delivery show up as a
    // failed wait.
    bool PumpUntilGroupFinished()
    {
        return PumpUntil([this] {
            const auto lines = journal.Lines();
            // The empty check comes first because back() on an empty list is undefined.
            return !lines.empty() && lines.back() == "finished group";
        });
    }
};

} // namespace

TEST_F(MultiAsyncOperationTest, ChildrenRunInOrderEachReportedBeforeTheNextStarts)
{
    // Places 1 and 3 start empty. Place 1 is filled during the run; place 3 stays empty to the end
    // and is passed over without a line in the journal.
    MultiPtr multi(new MultiAsyncOperation(u"Group...", u"Group", {Child("a"), nullptr, Child("b"), nullptr}));
    // The first child's finished slot fills the empty place after it, before the group moves on.
    TestOpPtr late = Child("late");
    // The lambda holds multi and late by reference, which works because the test pumps until the
    // group has finished before either goes out of scope.
    multi->GetOperation(0)->ConnectToProcessingFinishedSignal(
        [&](AsyncOperationPtr) {
            EXPECT_EQ(multi->GetIndexOfFirstNullOperation(), 1);
            EXPECT_TRUE(multi->ReplaceSpecificOperation(1, late));
            EXPECT_FALSE(multi->ReplaceSpecificOperation(0, late)) << "a place already passed";
            // Index 9 lies beyond the four places, so it is refused rather than growing the list.
            EXPECT_FALSE(multi->ReplaceSpecificOperation(9, late));
        },
        60);
    WatchGroup(*multi);
    // Empty places count too: two children and two nulls make 4.
    EXPECT_EQ(multi->GetOperationCount(), 4u);
    ASSERT_TRUE(AQM::Queue(multi, AQM::kQueue_Normal));
    ASSERT_TRUE(PumpUntilGroupFinished());
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"run a", "finished a", "run late", "finished late", "run b",
                                                         "finished b", "finished group"}));
    EXPECT_EQ(multi->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    EXPECT_EQ(multi->GetProgress(), 100.0f);
}

TEST_F(MultiAsyncOperationTest, WithoutAWaitOnTheMainThreadTheChildrenAreStillHeardInOrderBeforeTheGroup)
{
    // The last child, and with independent children every child, ends without the worker waiting
    // for the main thread to hear it; the deliveries keep their order.
    struct Case {
        bool independent;
        std::vector<std::string> names;
    };
    // The dependent case has a single child on purpose: with a second one, the worker would have
    // to wait for the first end to be heard, and nothing is pumped until the group has completed.
    for (const Case& c : {Case{false, {"a"}}, Case{true, {"a", "b", "c"}}}) {
        SCOPED_TRACE(c.names.size());
        // Both rounds share the fixture's journal, and the lines are compared whole, so those of
        // the first round must go.
        journal.Clear();
        std::vector<AsyncOperationPtr> children;
        for (const std::string& name : c.names)
            children.push_back(Child(name));
        MultiPtr multi(new MultiAsyncOperation(u"", u"", children));
        multi->SetChildrenIndependent(c.independent);
        WatchGroup(*multi);
        ASSERT_TRUE(AQM::Queue(multi, AQM::kQueue_Normal));
        // Nothing is delivered during this wait, so the group must reach Completed by the worker's
        // efforts alone.
        ASSERT_TRUE(WaitWithoutPumping([&] { return multi->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed; }));
        std::vector<std::string> expected;
        for (const std::string& name : c.names)
            expected.push_back("run " + name);
        // Only the "run" lines can be there, since they are written by the work itself, while the
        // "finished" lines need the main thread to pump.
        EXPECT_EQ(journal.Lines(), expected) << "nothing heard yet";
        ASSERT_TRUE(PumpUntilGroupFinished());
        for (const std::string& name : c.names)
            expected.push_back("finished " + name);
        expected.push_back("finished group");
        // For the second case this is run a, run b, run c, then finished a, finished b, finished
        // c, finished group.
        EXPECT_EQ(journal.Lines(), expected);
    }
}

TEST_F(MultiAsyncOperationTest, RunsOnTheCallingThreadToo)
{
    MultiPtr multi(new MultiAsyncOperation(u"", u"", {Child("a"), Child("b")}));
    WatchGroup(*multi);
    // No pumping follows: the call has run both children and called their slots by the time it
    // returns, so the journal is compared at once.
    ASSERT_TRUE(multi->ProcessStart(true));
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"run a", "finished a", "run b", "finished b", "finished group"}));
}

TEST_F(MultiAsyncOperationTest, AFailingChildEndsTheGroupWithItsError)
{
    TestOpPtr c = Child("c");
    // The group's final error is put together from two children: the warning comes from "a", which
    // succeeds, and the code 5 and text from "b", whose exception ends the run.
    MultiPtr multi(new MultiAsyncOperation(u"", u"", {Child("a", [](TestOperation& op) { op.AddWarning(u"w"); }),
                                                      Child("b",
                                                            [](TestOperation&) {
                                                                throw hbe::AsyncOperationException(
                                                                    hbe::AsyncOperationError(5, u"No space"));
                                                            }),
                                                      c}));
    WatchGroup(*multi);
    ASSERT_TRUE(AQM::Queue(multi, AQM::kQueue_Normal));
    ASSERT_TRUE(PumpUntilGroupFinished());
    EXPECT_EQ(multi->GetOperationStatus(), hbe::kAsyncOperationStatus_Failed);
    const hbe::AsyncOperationError error = multi->GetOperationError();
    EXPECT_EQ(error.GetErrorCode(), 5);
    EXPECT_EQ(error.GetErrorText(), u"No space");
    EXPECT_EQ(error.GetWarningCount(), 1u);
    EXPECT_EQ(c->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled) << "the rest hear that they ended";
    // "c" has a finished line but no run line: it is ended without being started, and still before
    // the group reports its own end.
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"run a", "finished a", "run b", "finished b", "finished c",
                                                         "finished group"}));
}

TEST_F(MultiAsyncOperationTest, CancellingTheGroupCancelsTheRunningChildAndSkipsTheRest)
{
    boost::intrusive_ptr<BlockingOperation> blocker(new BlockingOperation("blocker", &journal));
    TestOpPtr after = Child("after");
    MultiPtr multi(new MultiAsyncOperation(u"", u"", {blocker, after}));
    WatchGroup(*multi);
    ASSERT_TRUE(AQM::Queue(multi, AQM::kQueue_Normal));
    // Waits until the blocker is inside its work, so that the cancel meets a running child and not
    // a group that has yet to start.
    ASSERT_TRUE(PumpUntil([&] { return blocker->inside.load(); }));
    AQM::Cancel(multi);
    ASSERT_TRUE(PumpUntilGroupFinished());
    EXPECT_EQ(multi->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    EXPECT_EQ(blocker->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    EXPECT_EQ(after->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    EXPECT_EQ(after->runs, 0);
}

TEST_F(MultiAsyncOperationTest, EmergencyAbortOfTheGroupStopsTheRunningChild)
{
    boost::intrusive_ptr<BlockingOperation> blocker(new BlockingOperation);
    MultiPtr multi(new MultiAsyncOperation(u"", u"", {blocker, Child("after")}));
    WatchGroup(*multi);
    ASSERT_TRUE(AQM::Queue(multi, AQM::kQueue_Normal));
    ASSERT_TRUE(PumpUntil([&] { return blocker->inside.load(); }));
    // The abort returns only when the blocker has left its work and the group is Cancelled; both
    // are checked straight away, with no pumping between. Only the finished signal is still to be
    // delivered, which the last line of the test pumps for.
    AQM::EmergencyAbort(multi);
    EXPECT_TRUE(blocker->left);
    EXPECT_EQ(multi->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    ASSERT_TRUE(PumpUntilGroupFinished());
}

TEST_F(MultiAsyncOperationTest, AnEmptyListCompletesWhenStarted)
{
    // The element type is spelled out because a bare {} could stand for either the plain list or
    // the weighted one.
    MultiPtr multi(new MultiAsyncOperation(u"", u"", std::vector<AsyncOperationPtr>{}));
    WatchGroup(*multi);
    EXPECT_EQ(multi->GetOperationStatus(), hbe::kAsyncOperationStatus_NotStarted);
    // Drains whatever construction might have posted, to show that an empty group does not
    // complete by itself.
    MainQueue().RunUntilIdle();
    EXPECT_TRUE(journal.Lines().empty()) << "nothing happens before it is started";
    ASSERT_TRUE(multi->ProcessStart(true));
    EXPECT_EQ(multi->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"finished group"}));
}

TEST_F(MultiAsyncOperationTest, DescriptionsFollowTheRunningChildUnlessTheGroupUsesItsOwn)
{
    for (bool own : {false, true}) {
        SCOPED_TRACE(own ? "own" : "child's");
        boost::intrusive_ptr<BlockingOperation> blocker(new BlockingOperation);
        MultiPtr multi(new MultiAsyncOperation(u"Exporting...", u"Export", {blocker, Child("b")}));
        multi->UseOwnDescription(own);
        ASSERT_TRUE(AQM::Queue(multi, AQM::kQueue_Normal));
        ASSERT_TRUE(PumpUntil([&] { return blocker->inside.load(); }));
        // While a child runs, the group passes on that child's texts, unless it was told to use
        // its own.
        EXPECT_EQ(multi->GetProgressDescription(), own ? u"Exporting..." : u"Blocking...");
        EXPECT_EQ(multi->GetGeneralDescription(), own ? u"Export" : u"Block");
        // The first of the two children is still blocked, so nothing has been completed yet.
        EXPECT_EQ(multi->GetProgress(), 0.0f);
        blocker->Release();
        // This group has no watcher, so the wait is on its status instead of the journal.
        ASSERT_TRUE(PumpUntil([&] { return multi->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed; }));
        // With no child running any more, the group's own text is used in both rounds.
        EXPECT_EQ(multi->GetProgressDescription(), u"Exporting...");
    }
}

TEST_F(MultiAsyncOperationTest, CancellingTheGroupBeforeItStartsEndsEveryChild)
{
    TestOpPtr a = Child("a");
    TestOpPtr b = Child("b");
    MultiPtr multi(new MultiAsyncOperation(u"", u"", {a, nullptr, b}));
    WatchGroup(*multi);
    // The group was never queued, so no worker takes part: cancelling alone must end the children,
    // and pumping delivers their signals.
    multi->Cancel();
    ASSERT_TRUE(PumpUntilGroupFinished());
    // Runs anything still waiting after the group's end, so that a second or late delivery would
    // spoil the exact comparison below.
    MainQueue().RunUntilIdle();
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"finished a", "finished b", "finished group"}));
    EXPECT_EQ(a->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    EXPECT_EQ(b->runs, 0);
}

TEST_F(MultiAsyncOperationTest, AGroupCancelledAfterAWorkerTookItStillEndsEveryChild)
{
    // The group's started slot holds the worker until the main thread pumps; cancelled then, the
    // group never runs, and its children must still end and be heard (their slots may hold the
    // group: left connected, the two would keep each other alive).
    TestOpPtr a = Child("a");
    MultiPtr multi(new MultiAsyncOperation(u"", u"", {a, nullptr}));
    multi->ConnectToProcessingStartedSignal([](AsyncOperationPtr) {}, 50);
    WatchGroup(*multi);
    ASSERT_TRUE(AQM::Queue(multi, AQM::kQueue_Normal));
    // Spins without pumping until a worker has taken the group. Pumping here would deliver the
    // started slot and let the group go on to run its child.
    while (multi->GetOperationStatus() == hbe::kAsyncOperationStatus_NotStarted)
        std::this_thread::yield();
    multi->Cancel();
    ASSERT_TRUE(PumpUntilGroupFinished());
    MainQueue().RunUntilIdle();
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"finished a", "finished group"}));
    EXPECT_EQ(a->runs, 0);
    // Place 1 is still empty, so it is the cancelled state that refuses the child, not an occupied
    // place.
    EXPECT_FALSE(multi->ReplaceSpecificOperation(1, Child("late"))) << "a cancelled group takes no more";
}

TEST_F(MultiAsyncOperationTest, AChildWhoseStartedSlotsDidNotRunDoesNotRun)
{
    // The group is aborted while the main thread does not pump, so a child's started slots cannot
    // have run; whenever the abort comes, that child must not do its work.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        TestOpPtr child(new TestOperation("child"));
        std::atomic<bool> prepared{false};
        child->ConnectToProcessingStartedSignal([&](AsyncOperationPtr) { prepared = true; }, 50);
        MultiPtr multi(new MultiAsyncOperation(u"", u"", {child}));
        Deliveries deliveries;
        deliveries.Watch(*multi);
        ASSERT_TRUE(AQM::Queue(multi, AQM::kQueue_Normal));
        multi->EmergencyAbort();
        EXPECT_EQ(child->runs, 0);
        EXPECT_EQ(multi->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
        // The abort leaves the finished signal undelivered, so each round pumps for it before its
        // local objects go away.
        ASSERT_TRUE(PumpUntil([&] { return deliveries.finished == 1; }));
    }
}

TEST_F(MultiAsyncOperationTest, TheWeightedFormCountsEachChildByItsWeight)
{
    std::vector<float> seen;
    // The children need the group to read its progress, but they are built before it exists. The
    // lambda refers to this variable, which must be set before the group starts, or the first
    // child would go through a null pointer.
    MultiAsyncOperation* group = nullptr;
    auto look = [&](TestOperation&) { seen.push_back(group->GetProgress()); };
    // Weights need not add up to 1: they are normalised by their sum (an empty place counts none).
    MultiPtr multi(new MultiAsyncOperation(
        u"", u"", std::vector<std::pair<AsyncOperationPtr, float>>{
                      {Child("a", look), 2.0f}, {nullptr, 5.0f}, {Child("b", look), 2.0f}, {Child("c", look), 1.0f}}));
    group = multi.get();
    // Weights are returned as they were given, not normalised.
    EXPECT_EQ(multi->GetWeight(0), 2.0f);
    EXPECT_EQ(multi->GetWeight(3), 1.0f);
    // There are four places, 0 to 3; an index past the end gives 0.
    EXPECT_EQ(multi->GetWeight(4), 0.0f);
    WatchGroup(*multi);
    ASSERT_TRUE(multi->ProcessStart(true));
    // An assert, because the lines below index into the vector.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FLOAT_EQ(seen[0], 0.0f);
    // The weights that count are 2, 2 and 1, a sum of 5. "a" sees 0 of 5, "b" sees 2 of 5, or 40,
    // and "c" sees 4 of 5, or 80. Had the empty place's 5 been counted, the sum would be 10 and
    // "b" would see 20.
    EXPECT_FLOAT_EQ(seen[1], 40.0f);
    EXPECT_FLOAT_EQ(seen[2], 80.0f);
    EXPECT_EQ(multi->GetProgress(), 100.0f);
    // The unweighted form counts every child as 1.
    MultiPtr plain(new MultiAsyncOperation(u"", u"", {Child("d")}));
    EXPECT_EQ(plain->GetWeight(0), 1.0f);
}

// Independent children with a concurrency run several at once: two that each block until let go
// are inside together, and every end is heard before the group's.
TEST_F(MultiAsyncOperationTest, IndependentChildrenRunSeveralAtOnceWhenAsked)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one processor: nothing runs beside the caller";
    boost::intrusive_ptr<BlockingOperation> a(new BlockingOperation("a", &journal)), b(new BlockingOperation("b", &journal));
    TestOpPtr c = Child("c");
    // The list in the loop head is temporary, so the slot takes its own copy of op instead of a
    // reference to it.
    for (const auto& op : {a, b})
        op->ConnectToProcessingFinishedSignal([this, op](AsyncOperationPtr) { journal.Add("finished " + op->name); }, 50);
    MultiPtr multi(new MultiAsyncOperation(u"", u"", {a, b, c}));
    multi->SetChildrenIndependent(true);
    // With room for two, a and b fill both places and c has to wait until one of them ends.
    multi->SetConcurrency(2);
    WatchGroup(*multi);
    ASSERT_TRUE(AQM::Queue(multi, AQM::kQueue_Normal));
    // Neither operation leaves before its Release, so both flags can be set only if the two really
    // run side by side.
    ASSERT_TRUE(PumpUntil([&] { return a->inside.load() && b->inside.load(); })) << "the second waited for the first";
    a->Release();
    b->Release();
    ASSERT_TRUE(PumpUntilGroupFinished());
    EXPECT_EQ(multi->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    EXPECT_EQ(c->runs, 1);
    const auto lines = journal.Lines();
    // The ends of a and b may come in either order, so each line is counted instead of comparing
    // the whole journal.
    for (const char* name : {"finished a", "finished b", "finished c"})
        EXPECT_EQ(std::count(lines.begin(), lines.end(), name), 1) << name;
    EXPECT_EQ(multi->GetProgress(), 100.0f);
}

// A child that fails while another runs beside it stops that one and the rest: the group fails
// with its error and every child hears that it ended.
TEST_F(MultiAsyncOperationTest, AFailingChildStopsTheChildrenRunningBesideIt)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one processor: nothing runs beside the caller";
    boost::intrusive_ptr<BlockingOperation> blocker(new BlockingOperation("blocker", &journal));
    // Throws only once the blocker is inside, so that the failure has a running neighbour to stop.
    TestOpPtr failing = Child("failing", [&](TestOperation&) {
        // Once the blocker runs beside it (bounded: without it, the group fails all the same).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!blocker->inside.load() && std::chrono::steady_clock::now() < until) {
            std::this_thread::yield();
        }
        EXPECT_TRUE(blocker->inside.load()) << "the blocker did not run beside the failing child";
        throw hbe::AsyncOperationException(hbe::AsyncOperationError(5, u"No space"));
    });
    TestOpPtr after = Child("after");
    MultiPtr multi(new MultiAsyncOperation(u"", u"", {blocker, failing, after}));
    multi->SetChildrenIndependent(true);
    multi->SetConcurrency(2);
    WatchGroup(*multi);
    ASSERT_TRUE(AQM::Queue(multi, AQM::kQueue_Normal));
    ASSERT_TRUE(PumpUntilGroupFinished());
    EXPECT_EQ(multi->GetOperationStatus(), hbe::kAsyncOperationStatus_Failed);
    EXPECT_EQ(multi->GetOperationError().GetErrorText(), u"No space");
    // The test never releases the blocker, so it can end only because the group cancels it. The
    // group itself still counts as Failed, with the error of the child that threw.
    EXPECT_EQ(blocker->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    EXPECT_EQ(after->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    EXPECT_EQ(after->runs, 0);
}

// Cancelling a group that runs several children at once cancels each of them and the rest.
TEST_F(MultiAsyncOperationTest, CancellingAGroupOfSeveralAtOnceCancelsEveryRunningChild)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one processor: nothing runs beside the caller";
    boost::intrusive_ptr<BlockingOperation> a(new BlockingOperation("a")), b(new BlockingOperation("b"));
    TestOpPtr after = Child("after");
    MultiPtr multi(new MultiAsyncOperation(u"", u"", {a, b, after}));
    multi->SetChildrenIndependent(true);
    multi->SetConcurrency(2);
    WatchGroup(*multi);
    ASSERT_TRUE(AQM::Queue(multi, AQM::kQueue_Normal));
    // Both must be inside first; otherwise the cancel might find one of them not yet started and
    // would not show that several running children are reached.
    ASSERT_TRUE(PumpUntil([&] { return a->inside.load() && b->inside.load(); }));
    AQM::Cancel(multi);
    ASSERT_TRUE(PumpUntilGroupFinished());
    EXPECT_EQ(multi->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    EXPECT_EQ(a->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    EXPECT_EQ(b->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    EXPECT_EQ(after->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
}

// Run on the main thread, a group asked for several at once runs them one at a time: the main
// thread could not hear their ends while it waits for them.
TEST_F(MultiAsyncOperationTest, AGroupOfSeveralAtOnceRunOnTheMainThreadRunsThemInOrder)
{
    MultiPtr multi(new MultiAsyncOperation(u"", u"", {Child("a"), Child("b")}));
    multi->SetChildrenIndependent(true);
    multi->SetConcurrency(MultiAsyncOperation::kEveryProcessor);
    WatchGroup(*multi);
    ASSERT_TRUE(multi->ProcessStart(true));
    EXPECT_EQ(multi->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    // Each end is heard before the next child starts, although the children are independent. On a
    // worker, the run lines of such a group may all come before the first finished line.
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"run a", "finished a", "run b", "finished b", "finished group"}));
}

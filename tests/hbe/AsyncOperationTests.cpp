/*
 * Runs asynchronous operations through their whole life: slots are connected, the work is queued
 * or started directly, and it then completes, fails, is cancelled or is aborted. The test thread
 * plays the main thread, so slots of queued operations run while a test pumps the main-thread
 * queue, whereas a direct start on that thread delivers them inside the call. Hence the usual
 * order: connect, queue, pump until a counter or journal shows the delivery, then check. A further
 * RunUntilIdle after that flushes out a signal delivered twice before the counts are compared.
 */
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "AsyncTestOperations.h"
#include "hbe/AsyncQueueManager.h"

using namespace asynctest;
using hbe::AsyncOperationPtr;
namespace AQM = hbe::AsyncQueueManager;

namespace {

// Adds nothing to the shared fixture and only gives the suite its own name. The fixture registers
// the test thread as the main thread before each test and drains the main-thread queue after it.
class AsyncOperationTest : public AsyncFixture {};

} // namespace

TEST_F(AsyncOperationTest, FinishedSlotsRunOnceOnTheMainThreadInAscendingGroupOrder)
{
    Journal journal;
    TestOpPtr op(new TestOperation("a"));
    // The groups are out of order and 50 occurs twice, so sorted delivery can be told from
    // connection order. The second 50, at index 3, is tagged "50b": slots of one group must keep
    // the order they were connected in.
    const int groups[] = {90, 50, 0, 50, 69};
    for (size_t i = 0; i < std::size(groups); ++i) {
        const std::string tag = std::to_string(groups[i]) + (i == 3 ? "b" : "");
        // Each slot takes a copy of tag, which goes out of scope with the iteration, long before
        // the slot runs. The journal outlives the delivery and can be taken by reference.
        EXPECT_TRUE(op->ConnectToProcessingFinishedSignal(
            [&journal, tag](AsyncOperationPtr done) {
                EXPECT_TRUE(zvcore::threads::CurrentThreadIsMainThread());
                EXPECT_EQ(done->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
                journal.Add(tag);
            },
            groups[i]));
    }
    EXPECT_FALSE(op->ConnectToProcessingFinishedSignal({}, 50)) << "an empty slot is not connected";
    EXPECT_EQ(op->GetOperationStatus(), hbe::kAsyncOperationStatus_NotStarted);
    ASSERT_TRUE(AQM::Queue(op, AQM::kQueue_Normal));
    // By now the operation may be waiting, running or already over, and the second request has to
    // be refused in each case.
    EXPECT_FALSE(AQM::Queue(op, AQM::kQueue_Normal)) << "queued once";
    ASSERT_TRUE(PumpUntil([&] { return journal.Lines().size() == 5; }));
    // Five lines are in; a slot posted twice would still be waiting, so the queue is drained
    // before the whole journal is compared.
    MainQueue().RunUntilIdle();
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"0", "50", "50b", "69", "90"}));
    EXPECT_EQ(op->runs, 1);
    EXPECT_NE(op->thread, zvcore::threads::GetCurrentThreadID()) << "the work ran on a worker";
    EXPECT_FALSE(op->ConnectToProcessingFinishedSignal([](AsyncOperationPtr) {}, 50))
        << "nothing can be connected once the signal was delivered";
    EXPECT_FALSE(AQM::Queue(op, AQM::kQueue_Normal)) << "an ended operation does not run again";
}

TEST_F(AsyncOperationTest, StartedSlotsRunBeforeTheWorkReadsItsInput)
{
    // The start values tell failures apart: seen stays -1 if the work never ran, becomes 0 if it
    // read input before the started slot wrote it, and 42 if the order was right.
    std::atomic<int> input{0};
    std::atomic<int> seen{-1};
    TestOpPtr op(new TestOperation("reader", nullptr, [&](TestOperation&) { seen = input.load(); }));
    Deliveries deliveries;
    deliveries.Watch(*op);
    // A worker does not enter Process until the started slots have run on the main thread, so a
    // slot can still prepare the input of the work.
    op->ConnectToProcessingStartedSignal(
        [&](AsyncOperationPtr started) {
            EXPECT_EQ(started->GetOperationStatus(), hbe::kAsyncOperationStatus_Running);
            input = 42;
        },
        90);
    ASSERT_TRUE(AQM::Queue(op, AQM::kQueue_Preview));
    ASSERT_TRUE(PumpUntil([&] { return deliveries.finished == 1; }));
    EXPECT_EQ(seen, 42);
    EXPECT_EQ(deliveries.started, 1);
}

TEST_F(AsyncOperationTest, AStartedNoticeIsHeardWithTheStartButNotWaitedFor)
{
    Journal journal;
    TestOpPtr op(new TestOperation("a", &journal));
    // Unlike a started slot, a notice does not hold the worker back, which is why the work can end
    // below without the main thread pumping.
    ASSERT_TRUE(op->ConnectProcessingStartedNotice([&](AsyncOperationPtr) { journal.Add("notice"); }, 50).connected());
    op->ConnectToProcessingFinishedSignal([&](AsyncOperationPtr) { journal.Add("finished"); }, 50);
    ASSERT_TRUE(AQM::Queue(op, AQM::kQueue_Normal));
    // The work ends while the main thread hears nothing.
    ASSERT_TRUE(WaitWithoutPumping([&] { return op->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed; }));
    // The worker has written its line, while the notice and the finished slot still wait for the
    // main thread to pump.
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"run a"}));
    ASSERT_TRUE(PumpUntil([&] { return journal.Lines().size() == 3; }));
    // The notice keeps its place ahead of the finished slot even though the work was over before
    // either was delivered.
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"run a", "notice", "finished"}));
    EXPECT_FALSE(op->ConnectProcessingStartedNotice([](AsyncOperationPtr) {}, 50).connected()) << "too late";
}

TEST_F(AsyncOperationTest, ErrorsAndWarnings)
{
    // The last three fields are what GetOperationError must report afterwards; warnings counts
    // those added to the operation together with those carried by a thrown error.
    struct Case {
        const char* what;
        std::function<void(TestOperation&)> work;
        int status;
        int code;
        std::u16string text;
        size_t warnings;
    };
    // An exception that is not an AsyncOperationException gives code -1 and its what() text. An
    // AsyncOperationError left at its defaults also ends as Failed with -1, so callers should ask
    // HasError and not look at the text.
    const Case cases[] = {
        {"success", [](TestOperation&) {}, hbe::kAsyncOperationStatus_Completed, 0, u"", 0},
        {"success with a warning", [](TestOperation& op) { op.AddWarning(u"clipped"); },
         hbe::kAsyncOperationStatus_Completed, 0, u"", 1},
        {"operation error",
         [](TestOperation& op) {
             // One warning goes to the operation and one to the thrown error; the throw must not
             // lose the first, so the expected count is 2.
             op.AddWarning(u"first");
             hbe::AsyncOperationError error(7, u"Disk full");
             error.AddWarning(u"second");
             throw hbe::AsyncOperationException(error);
         },
         hbe::kAsyncOperationStatus_Failed, 7, u"Disk full", 2},
        {"other exception", [](TestOperation&) { throw std::runtime_error("bad input"); },
         hbe::kAsyncOperationStatus_Failed, -1, u"bad input", 0},
        {"error without code or text",
         [](TestOperation&) { throw hbe::AsyncOperationException(hbe::AsyncOperationError()); },
         hbe::kAsyncOperationStatus_Failed, -1, u"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestOpPtr op(new TestOperation("op", nullptr, c.work));
        Deliveries deliveries;
        deliveries.Watch(*op);
        ASSERT_TRUE(AQM::Queue(op, AQM::kQueue_Normal));
        ASSERT_TRUE(PumpUntil([&] { return deliveries.finished == 1; }));
        EXPECT_EQ(op->GetOperationStatus(), c.status);
        const hbe::AsyncOperationError error = op->GetOperationError();
        // HasError follows the status and not the warnings: the row that only warns completes and
        // has no error.
        EXPECT_EQ(error.HasError(), c.status == hbe::kAsyncOperationStatus_Failed);
        EXPECT_EQ(error.GetErrorCode(), c.code);
        EXPECT_EQ(error.GetErrorText(), c.text);
        EXPECT_EQ(error.GetWarningCount(), c.warnings);
    }
}

TEST_F(AsyncOperationTest, DescriptionsCompletionTextProgressAndTimes)
{
    TestOpPtr op(new TestOperation("op", nullptr, [](TestOperation& self) {
        self.SetProgress(50.0f);
        self.SetProgressDescription(u"Halfway...");
        self.SetCompletionText(u"Done: 3 files");
    }));
    EXPECT_EQ(op->GetProgressDescription(), u"Working...");
    EXPECT_EQ(op->GetGeneralDescription(), u"op");
    zvcore::UTF16String text = u"untouched";
    // Without a completion text the call returns false and leaves the caller's string as it was.
    EXPECT_FALSE(op->GetCompletionText(text));
    EXPECT_EQ(text, u"untouched");
    EXPECT_EQ(op->GetStartTime(), 0.0);
    EXPECT_EQ(op->GetDurationOfOperationInSeconds(), 0.0);
    // Before the start the time left is -1, which keeps it apart from the 0 reported once the
    // operation is over.
    EXPECT_EQ(op->GetTimeLeftInOperationInSeconds(), -1.0);
    EXPECT_TRUE(op->GetIsCancelableFromUI());
    op->SetIsCancelableFromUI(false);
    EXPECT_FALSE(op->GetIsCancelableFromUI());

    ASSERT_TRUE(op->ProcessStart(true));
    // Progress stays at the 50 the work last set; completing does not raise it to 100.
    EXPECT_EQ(op->GetProgress(), 50.0f);
    EXPECT_EQ(op->GetProgressDescription(), u"Halfway...");
    EXPECT_TRUE(op->GetCompletionText(text));
    EXPECT_EQ(text, u"Done: 3 files");
    EXPECT_GT(op->GetStartTime(), 0.0);
    EXPECT_GE(op->GetDurationOfOperationInSeconds(), 0.0);
    // The time left is 0 after the end although progress stopped at 50, so it is not worked out
    // from the progress alone.
    EXPECT_EQ(op->GetTimeLeftInOperationInSeconds(), 0.0);
}

TEST_F(AsyncOperationTest, ProcessStartOnTheMainThreadFinishesBeforeItReturns)
{
    TestOpPtr op(new TestOperation("sync"));
    Deliveries deliveries;
    deliveries.Watch(*op);
    // With true on the main thread, the work and both signals run inside this call, so the checks
    // below need no pumping.
    ASSERT_TRUE(op->ProcessStart(true));
    EXPECT_EQ(op->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    EXPECT_EQ(op->thread, zvcore::threads::GetCurrentThreadID());
    EXPECT_EQ(deliveries.started, 1);
    EXPECT_EQ(deliveries.finished, 1);
    // An operation that has run is refused in both modes. The drain after these calls would reveal
    // a finished signal sent a second time.
    EXPECT_FALSE(op->ProcessStart(true));
    EXPECT_FALSE(op->ProcessStart(false));
    MainQueue().RunUntilIdle();
    EXPECT_EQ(deliveries.finished, 1);

    TestOpPtr queued(new TestOperation("queued"));
    Deliveries later;
    later.Watch(*queued);
    ASSERT_TRUE(queued->ProcessStart(false)) << "false hands it to the normal queue";
    ASSERT_TRUE(PumpUntil([&] { return later.finished == 1; }));
    EXPECT_NE(queued->thread, zvcore::threads::GetCurrentThreadID());
}

TEST_F(AsyncOperationTest, CancelBeforeItStarts)
{
    TestOpPtr held(new TestOperation("held"));
    Deliveries deliveries;
    deliveries.Watch(*held);
    // Cancelling an operation that was never queued settles its status before the call returns,
    // but the finished signal is posted and not called from here, so the count is still 0 below.
    held->Cancel();
    EXPECT_EQ(held->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    EXPECT_EQ(deliveries.finished, 0) << "completion follows later, on the main thread";
    EXPECT_FALSE(held->ProcessStart(true));
    EXPECT_FALSE(AQM::Queue(held, AQM::kQueue_Normal));
    ASSERT_TRUE(PumpUntil([&] { return deliveries.finished == 1; }));
    MainQueue().RunUntilIdle();
    EXPECT_EQ(deliveries.finished, 1);
    // An operation cancelled before its start sends finished without started, so a listener must
    // not rely on getting the pair.
    EXPECT_EQ(deliveries.started, 0);
    EXPECT_EQ(held->runs, 0);
}

TEST_F(AsyncOperationTest, CancelWhileQueued)
{
    // With every worker held inside a blocker, the job queued below has to stay in the queue,
    // which makes the counts of 1 and then 0 exact.
    const auto blockers = OccupyWorkers();
    TestOpPtr waiting(new TestOperation("waiting"));
    Deliveries deliveries;
    deliveries.Watch(*waiting);
    ASSERT_TRUE(AQM::Queue(waiting, AQM::kQueue_Normal));
    EXPECT_EQ(AQM::GetQueuedCount(), 1u);
    AQM::Cancel(waiting);
    EXPECT_EQ(AQM::GetQueuedCount(), 0u) << "a cancelled job leaves the queue at once";
    EXPECT_EQ(waiting->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    // Frees the workers, so that one would take the job if the cancel had left it within reach;
    // runs staying 0 shows that none did.
    ReleaseAll(blockers);
    ASSERT_TRUE(PumpUntil([&] { return deliveries.finished == 1; }));
    MainQueue().RunUntilIdle();
    EXPECT_EQ(waiting->runs, 0);
    EXPECT_EQ(deliveries.started, 0);
    EXPECT_EQ(deliveries.finished, 1);
}

TEST_F(AsyncOperationTest, CancelWhileRunningAndAfterFinishing)
{
    BlockerPtr running(new BlockingOperation);
    Deliveries deliveries;
    deliveries.Watch(*running);
    ASSERT_TRUE(AQM::Queue(running, AQM::kQueue_Normal));
    // Waits for inside and not for the Running status, so that the cancel meets the work itself.
    // Pumping is needed, because the worker enters Process only after the started slots connected
    // by Watch have run.
    ASSERT_TRUE(PumpUntil([&] { return running->inside.load(); }));
    EXPECT_EQ(running->GetOperationStatus(), hbe::kAsyncOperationStatus_Running);
    EXPECT_GE(AQM::GetRunningCount(), 1u);
    // The running one is listed while it runs, and no longer once it has ended.
    const std::vector<hbe::AsyncOperationPtr> listed = AQM::GetRunningOperations();
    EXPECT_NE(std::find(listed.begin(), listed.end(), running), listed.end());
    // The blocker's gate is never opened here, so its loop can end only by seeing the cancel
    // request. That happens at its next look, so the status is checked after the finished signal
    // has arrived.
    running->Cancel();
    ASSERT_TRUE(PumpUntil([&] { return deliveries.finished == 1; }));
    EXPECT_EQ(running->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    const std::vector<hbe::AsyncOperationPtr> ended = AQM::GetRunningOperations();
    EXPECT_EQ(std::find(ended.begin(), ended.end(), running), ended.end());
    EXPECT_EQ(deliveries.started, 1);

    TestOpPtr done(new TestOperation("done"));
    Deliveries after;
    after.Watch(*done);
    ASSERT_TRUE(done->ProcessStart(true));
    // After a normal end both calls change nothing: the status stays Completed and finished is not
    // sent again.
    done->Cancel();
    done->EmergencyAbort();
    MainQueue().RunUntilIdle();
    EXPECT_EQ(done->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    EXPECT_EQ(after.finished, 1);
}

TEST_F(AsyncOperationTest, EmergencyAbortReturnsOnlyOnceTheWorkHasStopped)
{
    BlockerPtr running(new BlockingOperation);
    Deliveries deliveries;
    deliveries.Watch(*running);
    ASSERT_TRUE(AQM::Queue(running, AQM::kQueue_Normal));
    ASSERT_TRUE(PumpUntil([&] { return running->inside.load(); }));
    // The left flag is checked straight after this call with no wait in between, which is what
    // shows that the call itself blocked until Process returned.
    AQM::EmergencyAbort(running);
    EXPECT_TRUE(running->left) << "Process has returned";
    EXPECT_EQ(running->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    ASSERT_TRUE(PumpUntil([&] { return deliveries.finished == 1; }));

    // Aborting an operation whose worker still waits for its started slots on the main thread.
    BlockerPtr waiting(new BlockingOperation);
    Deliveries second;
    second.Watch(*waiting);
    // Nothing pumps between queuing and aborting, so the worker's started slots cannot run. The
    // abort has to end that wait itself, or the two threads would wait for each other.
    ASSERT_TRUE(AQM::Queue(waiting, AQM::kQueue_Normal));
    waiting->EmergencyAbort(); // the main thread is not pumping here
    EXPECT_EQ(waiting->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    ASSERT_TRUE(PumpUntil([&] { return second.finished == 1; }));
    EXPECT_FALSE(waiting->inside);
}

TEST_F(AsyncOperationTest, SlotsConnectedDuringDeliveryAreNotCalled)
{
    TestOpPtr op(new TestOperation("op"));
    bool lateCalled = false;
    // Starts as true, so the check at the end passes only if the slot ran and its connect was
    // refused.
    bool connected = true;
    std::atomic<int> finished{0};
    op->ConnectToProcessingFinishedSignal(
        [&](AsyncOperationPtr self) {
            // Group 90 comes after the running group 50, so a slot accepted here would still be
            // due in this delivery.
            connected = self->ConnectToProcessingFinishedSignal([&](AsyncOperationPtr) { lateCalled = true; }, 90);
            ++finished;
        },
        50);
    // The throwing slot stands between two counting ones; finished reaches 2 only if the exception
    // is caught per slot and group 70 still gets its turn.
    op->ConnectToProcessingFinishedSignal([&](AsyncOperationPtr) { throw std::runtime_error("slot failure"); }, 60);
    op->ConnectToProcessingFinishedSignal([&](AsyncOperationPtr) { ++finished; }, 70);
    ASSERT_TRUE(AQM::Queue(op, AQM::kQueue_Normal));
    ASSERT_TRUE(PumpUntil([&] { return finished == 2; }));
    MainQueue().RunUntilIdle();
    EXPECT_FALSE(connected);
    EXPECT_FALSE(lateCalled);
    EXPECT_EQ(finished, 2) << "a slot that throws does not stop the later ones";
}

TEST_F(AsyncOperationTest, DroppingTheCallersReferenceDoesNotEndTheOperation)
{
    std::atomic<int> finished{0};
    std::atomic<int> status{-1};
    {
        // This is the caller's only reference, and it goes at the end of the block, perhaps before
        // a worker has taken the job. The operation must be kept alive elsewhere until its
        // finished slots have run; those slots use only locals of the outer scope.
        TestOpPtr op(new TestOperation("orphan"));
        op->ConnectToProcessingFinishedSignal(
            [&](AsyncOperationPtr done) {
                status = done->GetOperationStatus();
                ++finished;
            },
            50);
        ASSERT_TRUE(AQM::Queue(op, AQM::kQueue_Normal));
    }
    ASSERT_TRUE(PumpUntil([&] { return finished == 1; }));
    EXPECT_EQ(status, hbe::kAsyncOperationStatus_Completed);
}

TEST_F(AsyncOperationTest, HighPriorityThenPreviewsThenConformingThenNormalJobs)
{
    // Holding all the workers lets the four jobs pile up, so the order they run in comes from
    // their priority and not from when they were queued.
    const auto blockers = OccupyWorkers();
    Journal journal;
    TestOpPtr normalA(new TestOperation("normalA", &journal));
    TestOpPtr normalB(new TestOperation("normalB", &journal));
    TestOpPtr preview(new TestOperation("preview", &journal));
    TestOpPtr conform(new TestOperation("conform", &journal));
    ASSERT_TRUE(AQM::Queue(normalA, AQM::kQueue_Normal));
    ASSERT_TRUE(AQM::Queue(normalB, AQM::kQueue_Normal));
    ASSERT_TRUE(AQM::Queue(preview, AQM::kQueue_Preview));
    ASSERT_TRUE(AQM::Queue(conform, AQM::kQueue_Conform));
    EXPECT_FALSE(AQM::Queue(new TestOperation("bad"), 3)) << "unknown queue type";
    EXPECT_FALSE(AQM::Queue(nullptr, AQM::kQueue_Normal));
    // Moves normalB from behind normalA to the very front, ahead of the preview and conforming
    // jobs too. normalA ends up last although it was queued first.
    AQM::SetHighPriority(normalB);

    // One worker comes free, so the waiting jobs run one after another in priority order.
    blockers.front()->Release();
    ASSERT_TRUE(PumpUntil([&] { return journal.Lines().size() == 4; }));
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"run normalB", "run preview", "run conform", "run normalA"}));
    // Also waits until the blockers have completed, so the next test does not begin with occupied
    // workers.
    ReleaseAll(blockers);
}

TEST_F(AsyncOperationTest, CancelQueuedOperationsByHash)
{
    const auto blockers = OccupyWorkers();
    const zvcore::utility::Guid hash = zvcore::utility::Guid::Create();
    TestOpPtr first(new TestOperation("first"));
    TestOpPtr second(new TestOperation("second"));
    TestOpPtr other(new TestOperation("other"));
    first->SetHash(hash);
    second->SetHash(hash);
    EXPECT_EQ(first->GetHash(), hash);
    for (const auto& op : {first, second, other})
        ASSERT_TRUE(AQM::Queue(op, AQM::kQueue_Normal));
    // Asked while all three jobs are waiting, so a wrong match would show in this count and leave
    // fewer than 2 for the next call.
    EXPECT_EQ(AQM::CancelQueuedOperationsWithHash(zvcore::utility::Guid()), 0u) << "a nil hash matches none";
    EXPECT_EQ(AQM::CancelQueuedOperationsWithHash(hash), 2u);
    EXPECT_EQ(first->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    EXPECT_EQ(second->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    ReleaseAll(blockers);
    ASSERT_TRUE(PumpUntil([&] { return other->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed; }));
    EXPECT_EQ(first->runs + second->runs, 0);
}

// A thousand short jobs through the queue, some cancelled on the way: every one is reported
// exactly once, on the main thread.
TEST_F(AsyncOperationTest, AThousandShortOperationsLoseNoSignal)
{
    constexpr int kCount = 1000;
    std::atomic<int> work{0};
    std::vector<TestOpPtr> ops;
    // Plain integers will do, since the slots that change them run on the main thread, which also
    // reads them. work is atomic because the workers add to it.
    std::vector<int> startedCount(kCount, 0), finishedCount(kCount, 0);
    int finishedTotal = 0;
    for (int i = 0; i < kCount; ++i) {
        ops.emplace_back(new TestOperation("op" + std::to_string(i), nullptr, [&work](TestOperation&) { ++work; }));
        ops.back()->ConnectToProcessingStartedSignal([&, i](AsyncOperationPtr) { ++startedCount[i]; }, 50);
        ops.back()->ConnectToProcessingFinishedSignal(
            [&, i](AsyncOperationPtr) {
                EXPECT_TRUE(zvcore::threads::CurrentThreadIsMainThread());
                ++finishedCount[i];
                ++finishedTotal;
            },
            50);
        // i % 3 spreads the jobs over queue types 0, 1 and 2.
        ASSERT_TRUE(AQM::Queue(ops.back(), i % 3));
        // Cancels 100 of the 1000 jobs just after they are queued. The checks below accept either
        // ending for these and require Completed for the others.
        if (i % 10 == 0)
            ops.back()->Cancel();
    }
    ASSERT_TRUE(PumpUntil([&] { return finishedTotal == kCount; }));
    MainQueue().RunUntilIdle();
    EXPECT_EQ(finishedTotal, kCount);
    int completed = 0;
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(finishedCount[i], 1);
        const int status = ops[i]->GetOperationStatus();
        if (status == hbe::kAsyncOperationStatus_Completed) {
            ++completed;
            EXPECT_EQ(startedCount[i], 1);
            EXPECT_EQ(ops[i]->runs, 1);
        } else {
            EXPECT_EQ(status, hbe::kAsyncOperationStatus_Cancelled);
            EXPECT_EQ(i % 10, 0);
        }
    }
    // A cancelled job whose work had run all the same would make work larger than completed.
    EXPECT_EQ(work, completed);
    // At least 1000 - 100 = 900 jobs must complete; it is a lower bound, because a cancel that
    // comes too late leaves its job completed.
    EXPECT_GE(completed, kCount - kCount / 10);
    EXPECT_EQ(AQM::GetQueuedCount(), 0u);
}

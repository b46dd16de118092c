// How operations, their owners and the main thread end together: destructors that cancel, owners
// that abort and go, the back end's idle state and its shut-down.

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include <boost/signals2/connection.hpp>

#include "AsyncTestOperations.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/ThreadUtils.h"
#include "zvcore/debug/Assert.h"

using namespace asynctest;
using hbe::AsyncOperationPtr;
namespace AQM = hbe::AsyncQueueManager;

namespace {

class AsyncLifetimeTest : public AsyncFixture {};

/// Cancels itself when destroyed, as background handles do; counts its destructions.
class SelfCancellingOperation : public TestOperation {
public:
    explicit SelfCancellingOperation(std::atomic<int>& destroyed) : TestOperation("self-cancelling"), destroyed_(destroyed) {}
    ~SelfCancellingOperation() override
    {
        Cancel();
        ++destroyed_;
    }

private:
    std::atomic<int>& destroyed_;
};

/// A document-like owner: its completion slot is bound to the plain owner, and only the scoped
/// connection it keeps stands between the slot and a freed owner.
struct Owner {
    void Watch(const AsyncOperationPtr& op)
    {
        connection = op->ConnectProcessingFinished([this](AsyncOperationPtr) { ++heard; }, 50);
    }
    int heard = 0;
    boost::signals2::scoped_connection connection;
};

} // namespace

TEST_F(AsyncLifetimeTest, AnOperationThatCancelsInItsDestructorIsDestroyedOnce)
{
    // Never started: the destructor's cancel must neither bring it back nor leave a call behind.
    {
        std::atomic<int> destroyed{0};
        std::atomic<int> finished{0};
        const size_t pendingBefore = MainQueue().PendingCount();
        {
            boost::intrusive_ptr<SelfCancellingOperation> op(new SelfCancellingOperation(destroyed));
            op->ConnectToProcessingFinishedSignal([&](AsyncOperationPtr) { ++finished; }, 50);
        }
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(MainQueue().PendingCount(), pendingBefore) << "no delivery refers to the freed operation";
        MainQueue().RunUntilIdle();
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(finished, 0) << "nothing is delivered for an operation that is gone";
    }
    // Ran on a worker; the last reference goes with its finished delivery on the main thread.
    {
        std::atomic<int> destroyed{0};
        std::atomic<int> finished{0};
        {
            boost::intrusive_ptr<SelfCancellingOperation> op(new SelfCancellingOperation(destroyed));
            op->ConnectToProcessingFinishedSignal([&](AsyncOperationPtr) { ++finished; }, 50);
            ASSERT_TRUE(AQM::Queue(op, AQM::kQueue_Normal));
        }
        ASSERT_TRUE(PumpUntil([&] { return destroyed == 1; }));
        MainQueue().RunUntilIdle();
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(finished, 1);
    }
    // Cancelled while it waited in the queue, then dropped by its owner.
    {
        const auto blockers = OccupyWorkers();
        std::atomic<int> destroyed{0};
        {
            boost::intrusive_ptr<SelfCancellingOperation> op(new SelfCancellingOperation(destroyed));
            ASSERT_TRUE(AQM::Queue(op, AQM::kQueue_Normal));
            op->Cancel();
        }
        ReleaseAll(blockers);
        ASSERT_TRUE(PumpUntil([&] { return destroyed == 1; }));
        MainQueue().RunUntilIdle();
        EXPECT_EQ(destroyed, 1);
    }
}

TEST_F(AsyncLifetimeTest, EmergencyAbortOnTheMainThreadDeliversTheEndBeforeItReturns)
{
    enum class State { NotStarted, Queued, Running, WaitingForStartedSlots };
    for (const State state : {State::NotStarted, State::Queued, State::Running, State::WaitingForStartedSlots}) {
        SCOPED_TRACE(static_cast<int>(state));
        std::vector<BlockerPtr> blockers;
        if (state == State::Queued)
            blockers = OccupyWorkers();
        BlockerPtr op(new BlockingOperation);
        Deliveries deliveries;
        deliveries.Watch(*op);
        if (state != State::NotStarted) {
            ASSERT_TRUE(AQM::Queue(op, AQM::kQueue_Normal));
        }
        if (state == State::Running) {
            ASSERT_TRUE(PumpUntil([&] { return op->inside.load(); }));
        }

        op->EmergencyAbort();
        EXPECT_EQ(op->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
        EXPECT_EQ(deliveries.finished, 1);

        ReleaseAll(blockers);
        MainQueue().RunUntilIdle();
        EXPECT_EQ(deliveries.finished, 1) << "the queued delivery finds nothing more to do";
        EXPECT_LE(deliveries.started, 1);
        EXPECT_FALSE(op->inside);
    }
}

TEST_F(AsyncLifetimeTest, AbortingAGroupDeliversTheChildrenBeforeTheGroup)
{
    BlockerPtr running(new BlockingOperation);
    TestOpPtr later(new TestOperation("later"));
    boost::intrusive_ptr<hbe::MultiAsyncOperation> group(new hbe::MultiAsyncOperation(u"", u"", {running, later}));
    Journal journal;
    running->ConnectToProcessingFinishedSignal([&](AsyncOperationPtr) { journal.Add("running"); }, 50);
    later->ConnectToProcessingFinishedSignal([&](AsyncOperationPtr) { journal.Add("later"); }, 50);
    group->ConnectToProcessingFinishedSignal([&](AsyncOperationPtr) { journal.Add("group"); }, 50);
    ASSERT_TRUE(AQM::Queue(group, AQM::kQueue_Normal));
    ASSERT_TRUE(PumpUntil([&] { return running->inside.load(); }));
    group->EmergencyAbort();
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"running", "later", "group"}));
    MainQueue().RunUntilIdle();
    EXPECT_EQ(journal.Lines().size(), 3u);
}

TEST_F(AsyncLifetimeTest, AnOwnerThatAbortsOrDisconnectsAndGoesIsNeverCalledAfterwards)
{
    // Abort, then destroy the owner, then pump: the owner heard the end during the abort, and the
    // queued delivery must not reach the freed owner (ASan reports it if it does).
    {
        BlockerPtr op(new BlockingOperation);
        auto owner = std::make_unique<Owner>();
        owner->Watch(op);
        ASSERT_TRUE(owner->connection.connected());
        ASSERT_TRUE(AQM::Queue(op, AQM::kQueue_Normal));
        ASSERT_TRUE(PumpUntil([&] { return op->inside.load(); }));
        op->EmergencyAbort();
        EXPECT_EQ(owner->heard, 1);
        owner.reset();
        MainQueue().RunUntilIdle();
    }
    // No abort: the owner goes while the work runs; its connection goes with it.
    {
        BlockerPtr op(new BlockingOperation);
        Deliveries deliveries;
        deliveries.Watch(*op);
        auto owner = std::make_unique<Owner>();
        owner->Watch(op);
        ASSERT_TRUE(AQM::Queue(op, AQM::kQueue_Normal));
        ASSERT_TRUE(PumpUntil([&] { return op->inside.load(); }));
        owner.reset();
        op->Release();
        ASSERT_TRUE(PumpUntil([&] { return deliveries.finished == 1; }));
    }
    // The started form can be dropped too; nothing connects once the delivery has begun.
    {
        TestOpPtr op(new TestOperation("op"));
        bool startedCalled = false;
        boost::signals2::connection started =
            op->ConnectProcessingStarted([&](AsyncOperationPtr) { startedCalled = true; }, 50);
        EXPECT_TRUE(started.connected());
        started.disconnect();
        ASSERT_TRUE(op->ProcessStart(true));
        EXPECT_FALSE(startedCalled);
        EXPECT_FALSE(op->ConnectProcessingFinished([](AsyncOperationPtr) {}, 50).connected());
        EXPECT_FALSE(op->ConnectProcessingStarted([](AsyncOperationPtr) {}, 50).connected());
    }
}

TEST_F(AsyncLifetimeTest, TheBackEndIsIdleOnlyOnceEveryEndWasDelivered)
{
    // From idle: a worker of an earlier test in this process may still be leaving its last job.
    ASSERT_TRUE(PumpUntil([] { return AQM::IsIdle(); }));
    TestOpPtr op(new TestOperation("short"));
    std::atomic<int> finished{0};
    op->ConnectToProcessingFinishedSignal([&](AsyncOperationPtr) { ++finished; }, 50);
    ASSERT_TRUE(AQM::Queue(op, AQM::kQueue_Normal));
    EXPECT_FALSE(AQM::IsIdle());
    ASSERT_TRUE(WaitWithoutPumping([&] { return op->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed; }));
    EXPECT_FALSE(AQM::IsIdle()) << "ended, but its finished signal waits in the main-thread queue";
    ASSERT_TRUE(PumpUntil([] { return AQM::IsIdle(); }));
    EXPECT_EQ(finished, 1);

    // An operation cancelled before it ran counts until its end is delivered too.
    TestOpPtr unstarted(new TestOperation("unstarted"));
    unstarted->Cancel();
    EXPECT_FALSE(AQM::IsIdle());
    MainQueue().RunUntilIdle();
    EXPECT_TRUE(AQM::IsIdle());
}

TEST_F(AsyncLifetimeTest, ShutdownCancelsJoinsAndDeliversEveryEnd)
{
    const auto blockers = OccupyWorkers();
    std::vector<TestOpPtr> waiting;
    std::atomic<int> finished{0};
    std::atomic<int> requeued{0};
    for (int i = 0; i < 3; ++i) {
        waiting.emplace_back(new TestOperation("waiting"));
        waiting.back()->ConnectToProcessingFinishedSignal([&](AsyncOperationPtr) { ++finished; }, 50);
        ASSERT_TRUE(AQM::Queue(waiting.back(), AQM::kQueue_Normal));
    }
    for (const auto& b : blockers)
        b->ConnectToProcessingFinishedSignal(
            [&](AsyncOperationPtr) {
                ++finished;
                // A completion that starts follow-up work while the back end goes down is refused.
                if (AQM::Queue(new TestOperation("follow-up"), AQM::kQueue_Normal))
                    ++requeued;
            },
            50);

    AQM::Shutdown();
    EXPECT_EQ(finished, static_cast<int>(blockers.size() + waiting.size())) << "every end heard before it returns";
    EXPECT_EQ(requeued, 0);
    EXPECT_TRUE(AQM::IsIdle());
    EXPECT_EQ(AQM::GetRunningCount(), 0u);
    for (const auto& b : blockers)
        EXPECT_EQ(b->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    for (const auto& w : waiting) {
        EXPECT_EQ(w->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
        EXPECT_EQ(w->runs, 0);
    }

    // The back end takes work again afterwards.
    TestOpPtr again(new TestOperation("again"));
    Deliveries deliveries;
    deliveries.Watch(*again);
    ASSERT_TRUE(AQM::Queue(again, AQM::kQueue_Normal));
    ASSERT_TRUE(PumpUntil([&] { return deliveries.finished == 1; }));
    EXPECT_EQ(again->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
}

// Needs a process in which no thread has registered as the main thread; ctest runs every test in
// one of its own.
TEST(AsyncWithoutMainThread, QueueingFailsAndNoWorkerBecomesTheMainThread)
{
    if (zvcore::threads::MainThreadID() != 0)
        GTEST_SKIP() << "a main thread was registered earlier in this process";
    TestOpPtr refused(new TestOperation("refused"));
    const uint64_t failedBefore = zvcore::debug::FailedCheckCount();
    EXPECT_FALSE(AQM::Queue(refused, AQM::kQueue_Normal));
    EXPECT_EQ(zvcore::debug::FailedCheckCount(), failedBefore + 1) << "reported, not silent";
    EXPECT_EQ(refused->GetOperationStatus(), hbe::kAsyncOperationStatus_NotStarted);

    // An operation run on a worker before any registration: the worker asks whether it is the
    // main thread and must not become it, or every later delivery would run there.
    TestOpPtr early(new TestOperation("early"));
    std::atomic<uint64_t> deliveredOn{0};
    early->ConnectToProcessingFinishedSignal([&](AsyncOperationPtr) { deliveredOn = zvcore::threads::GetCurrentThreadID(); }, 50);
    bool workerIsUIThread = true;
    std::thread worker([&] {
        workerIsUIThread = hbe::ThreadUtils::IsCallingThreadUIThread();
        early->ProcessStart(true);
    });
    worker.join();
    EXPECT_FALSE(workerIsUIThread);
    EXPECT_EQ(zvcore::threads::MainThreadID(), 0u);
    EXPECT_EQ(deliveredOn, 0u) << "not delivered on the worker";

    zvcore::threads::RegisterMainThread();
    MainQueue().RunUntilIdle();
    EXPECT_EQ(deliveredOn, zvcore::threads::GetCurrentThreadID());
}

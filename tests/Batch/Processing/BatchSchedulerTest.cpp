// The pass bookkeeping the batch managers share: documents beyond the parallel limit are held by
// a placeholder on their asset and released oldest first as running ones end, waits end through
// their handlers, a cancelled pass drops its placeholders, and the end of a pass is told once with
// its length.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Batch/Processing/BatchScheduler.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/MultiAsyncOperation.h"
#include "zvcore/utility/HighPrecisionTime.h"

namespace {

using app::BatchScheduler;
using wavedoctest::WaveDocumentPtr;
namespace hpt = zvcore::utility::HighPrecisionTime;

/// An operation nothing queues: it ends, on this thread, when the test starts it.
BatchScheduler::OperationPtr Manual()
{
    // The list of parts is empty, so ProcessStart(true) has nothing to wait for: the operation
    // ends and its finished handler has run by the time the call returns. This lets the tests
    // below look at the scheduler's state on the very next line.
    return new hbe::MultiAsyncOperation(u"", u"", std::vector<hbe::AsyncOperationPtr>{});
}

class BatchSchedulerTest : public wavedoctest::WaveDocumentTest {
protected:
    void TearDown() override
    {
        // Order matters here: the pass is dropped first, so that placeholders and waits end, and
        // the pump then lets what that queued run out. Both have to happen before the base class
        // takes down what the documents stand on.
        scheduler.CancelPass();
        assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); });
        WaveDocumentTest::TearDown();
    }

    BatchScheduler scheduler;
};

TEST_F(BatchSchedulerTest, TheLimitIsTheBackEndsThreadCountAndAtLeastOne)
{
    EXPECT_EQ(scheduler.GetMaxParallelOperations(), hbe::AsyncQueueManager::GetCurrentThreadCount());
    // Zero is raised to one. With a limit of zero no document would ever find a free place, and
    // held ones would wait for good.
    scheduler.SetMaxParallelOperations(0);
    EXPECT_EQ(scheduler.GetMaxParallelOperations(), 1u);
}

TEST_F(BatchSchedulerTest, HeldDocumentsMoveUpOldestFirstAsRunningOnesEnd)
{
    // The clock stands still except for AdvanceSeconds, so the pass length checked at the end is
    // exact and does not depend on how fast the test runs.
    hpt::ScopedManualTickCount clock(1000);
    scheduler.SetMaxParallelOperations(1);
    EXPECT_FALSE(scheduler.BeginPass());
    const WaveDocumentPtr a = NewDocument(480), b = NewDocument(480), c = NewDocument(480);
    std::vector<std::string> events;
    std::vector<BatchScheduler::OperationPtr> steps;

    // A step that ends its document's chain lets the held ones move up.
    const auto finished = [&](const WaveDocumentPtr& document, const std::string& name) {
        // The document and name are copied because the handler runs after the loop variables it
        // was made from have gone. Everything else is taken by reference, so each step has to be
        // started inside this test body.
        return [&, document, name](BatchScheduler::OperationPtr) {
            // A count of 0 here shows that the ended operation is taken off before its handler
            // runs. That is what lets the release on the next line find a free place.
            events.push_back(name + " ended, running " + std::to_string(scheduler.GetInProgressCount()));
            scheduler.ReleaseHeldIfIdle(document);
        };
    };
    // A held document's wait ends and it starts its own step, taking the free place.
    const auto resume = [&](const WaveDocumentPtr& document, const std::string& name) {
        return [&, document, name](bool completed) {
            events.push_back(name + (completed ? " resumed" : " dropped"));
            EXPECT_FALSE(scheduler.IsWaitingForIdle(document));
            // This push can move the vector's storage while steps[0]->ProcessStart is still on the
            // stack. The operation itself stays alive, since the vector keeps holding a reference
            // to it.
            steps.push_back(Manual());
            EXPECT_TRUE(scheduler.FollowOperation(steps.back(), document, finished(document, name)));
        };
    };

    steps.push_back(Manual());
    ASSERT_TRUE(scheduler.FollowOperation(steps.back(), a, finished(a, "a")));
    EXPECT_FALSE(scheduler.IsBelowLimit());
    for (const auto& [document, name] : {std::pair{b, "b"}, std::pair{c, "c"}}) {
        ASSERT_TRUE(scheduler.HoldIfNeeded(document));
        EXPECT_TRUE(document->IsBusy()) << "the placeholder keeps it from starting elsewhere";
        EXPECT_TRUE(scheduler.WaitForIdle(document, resume(document, name)));
        EXPECT_FALSE(scheduler.WaitForIdle(document, resume(document, name))) << "one wait per document";
    }
    EXPECT_EQ(scheduler.GetHeldCount(), 2u);
    // A value no pass can have, to tell a written length from an untouched one.
    double seconds = -1;
    EXPECT_FALSE(scheduler.CheckForDone(false, seconds));

    clock.AdvanceSeconds(2.5);
    // One call drives the whole hand-over: a ends, the count drops to 0, b's wait ends with true,
    // and b's step takes the only place. With the limit at 1, c finds no room and stays held.
    steps[0]->ProcessStart(true);
    EXPECT_EQ(events, (std::vector<std::string>{"a ended, running 0", "b resumed"}));
    EXPECT_EQ(scheduler.GetHeldCount(), 1u) << "c waits while b runs";
    EXPECT_TRUE(c->IsBusy());
    EXPECT_FALSE(scheduler.CheckForDone(false, seconds));

    // steps[1] is b's step, pushed while a was ending. Its own end makes c push steps[2], so these
    // two lines can't change places.
    steps[1]->ProcessStart(true);
    steps[2]->ProcessStart(true);
    EXPECT_EQ(events, (std::vector<std::string>{"a ended, running 0", "b resumed", "b ended, running 0", "c resumed",
                                                "c ended, running 0"}));
    EXPECT_EQ(scheduler.GetHeldCount(), 0u);
    ASSERT_TRUE(scheduler.CheckForDone(false, seconds));
    EXPECT_DOUBLE_EQ(seconds, 2.5);
    EXPECT_FALSE(scheduler.IsBusy());
    EXPECT_FALSE(scheduler.CheckForDone(false, seconds)) << "the end is told once";
}

TEST_F(BatchSchedulerTest, ACancelledPassDropsItsPlaceholdersAndTellsNoEnd)
{
    scheduler.SetMaxParallelOperations(1);
    scheduler.BeginPass();
    const WaveDocumentPtr a = NewDocument(480), b = NewDocument(480);
    const BatchScheduler::OperationPtr running = Manual();
    ASSERT_TRUE(scheduler.FollowOperation(running, a, [](BatchScheduler::OperationPtr) {}));
    ASSERT_TRUE(scheduler.HoldIfNeeded(b));
    std::vector<bool> ends;
    ASSERT_TRUE(scheduler.WaitForIdle(b, [&](bool completed) { ends.push_back(completed); }));

    scheduler.CancelPass();
    // The scheduler counts as free at once, although the operation it followed has not ended yet.
    EXPECT_FALSE(scheduler.IsBusy());
    EXPECT_EQ(scheduler.GetHeldCount(), 0u);
    EXPECT_TRUE(assettest::PumpUntil([&] { return !b->IsBusy(); }));
    EXPECT_EQ(ends, std::vector<bool>{false});
    // An operation from the cancelled pass still ends later. It must neither bring the pass back
    // nor write to the length.
    running->ProcessStart(true);
    double seconds = -1;
    EXPECT_FALSE(scheduler.CheckForDone(false, seconds));
    EXPECT_EQ(seconds, -1);
}

TEST_F(BatchSchedulerTest, TheEndOfADroppedWaitLeavesANewerOneCounted)
{
    scheduler.SetMaxParallelOperations(1);
    scheduler.BeginPass();
    const WaveDocumentPtr a = NewDocument(480), b = NewDocument(480);
    const BatchScheduler::OperationPtr running = Manual();
    ASSERT_TRUE(scheduler.FollowOperation(running, a, [](BatchScheduler::OperationPtr) {}));
    ASSERT_TRUE(scheduler.HoldIfNeeded(b));
    std::vector<bool> countedAtEnd;
    // Each handler notes whether b still counts as waited on at the moment its own wait ends.
    const auto record = [&](bool) { countedAtEnd.push_back(scheduler.IsWaitingForIdle(b)); };
    ASSERT_TRUE(scheduler.WaitForIdle(b, record));
    scheduler.StopWaiting(b);
    ASSERT_TRUE(scheduler.WaitForIdle(b, record));

    // The finished handler given for a does nothing, so b stays held until ReleaseHeld is called.
    // Both waits then end: the dropped one first, seeing the newer still counted (true), then the
    // newer one, already taken off (false).
    running->ProcessStart(true);
    scheduler.ReleaseHeld();
    EXPECT_EQ(countedAtEnd, (std::vector<bool>{true, false})) << "the older end must not clear the newer wait";
    double seconds = 0;
    EXPECT_TRUE(scheduler.CheckForDone(true, seconds));
    EXPECT_EQ(seconds, 0.0);
}

TEST_F(BatchSchedulerTest, NothingIsCountedForAnOperationThatEndedOrADocumentBelowTheLimit)
{
    scheduler.SetMaxParallelOperations(2);
    const WaveDocumentPtr a = NewDocument(480);
    const BatchScheduler::OperationPtr ended = Manual();
    // Ended before it is followed: its finished handler would never be called again, so counting
    // it would keep a place taken for the rest of the pass.
    ended->ProcessStart(true);
    EXPECT_FALSE(scheduler.FollowOperation(ended, a, [](BatchScheduler::OperationPtr) {}));
    EXPECT_EQ(scheduler.GetInProgressCount(), 0u);
    // No operation runs and the limit is 2, so the document may start at once and gets no
    // placeholder.
    EXPECT_FALSE(scheduler.HoldIfNeeded(a));
    EXPECT_FALSE(a->IsBusy());
    EXPECT_FALSE(scheduler.WaitForIdle(a, [](bool) {})) << "an idle document is nothing to wait on";
}

} // namespace

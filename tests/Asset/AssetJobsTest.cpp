/*
 * Checks how an asset orders the processing, external and preview jobs handed to it, which one it
 * reports as current and which signals it sends on the way. The AssetJobs fixture puts real jobs
 * on the AsyncQueueManager queues, and a test lets each GatedJob end by opening or cancelling it.
 * The signal slots append text to events_, and Events() hands that record out and empties it, so
 * each expectation covers just what happened since the last one. Ends of queued jobs are waited
 * for with PumpUntil before their effects are checked.
 */
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Asset/AssetSignals.h"
#include "TestAssets.h"
#include "hbe/AsyncQueueManager.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/threads/Threads.h"

namespace {

using assettest::GatedJob;
using assettest::JobPtr;
using assettest::PumpUntil;
using assettest::TestAsset;
namespace queue = hbe::AsyncQueueManager;

std::string NameOf(const hbe::AsyncOperationPtr& job) { return zvcore::UTF16to8(job->GetGeneralDescription()); }

/// Hands jobs to one asset and queues them for real, as documents do, and records the asset's
/// four signals in the order they fire.
class AssetJobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvcore::threads::RegisterMainThread();
        asset_->GetProcessingStartedSignal().connect([this](hbe::AsyncOperationPtr job, bool own) {
            events_.push_back("started " + NameOf(job) + (own ? " processing" : " external"));
        });
        asset_->GetProcessingFinishedSignal().connect([this](hbe::AsyncOperationPtr job, bool own) {
            events_.push_back("finished " + NameOf(job) + (own ? " processing" : " external"));
        });
        asset_->GetPreviewProcessingStartedSignal().connect(
            [this](hbe::AsyncOperationPtr job) { events_.push_back("preview-started " + NameOf(job)); });
        asset_->GetPreviewProcessingFinishedSignal().connect(
            [this](hbe::AsyncOperationPtr job) { events_.push_back("preview-finished " + NameOf(job)); });
    }

    void TearDown() override
    {
        // A job still held at its gate would never end, so all gates are opened before the wait.
        // The asset's slots hold a pointer to this fixture and a pending job keeps its asset
        // alive, so the ends have to arrive while the fixture still exists.
        for (const JobPtr& job : jobs_)
            job->Open();
        EXPECT_TRUE(PumpUntil([this] {
            return std::all_of(jobs_.begin(), jobs_.end(), [](const JobPtr& job) { return job->delivered.load(); });
        }));
    }

    // A job made here must also be queued or run by the test, since TearDown waits for the end of
    // each entry in jobs_.
    JobPtr Job(const std::string& name)
    {
        jobs_.push_back(new GatedJob(name));
        return jobs_.back();
    }
    void Processing(const JobPtr& job)
    {
        // The asset gets the job before the queue does. The other way round the job could have
        // ended by the time it is handed over, and an ended job is not listed.
        asset_->StartNewJob(job);
        EXPECT_TRUE(queue::Queue(job, queue::kQueue_Normal));
    }
    void External(const JobPtr& job)
    {
        asset_->AddNewExternalJob(job, false);
        EXPECT_TRUE(queue::Queue(job, queue::kQueue_Normal));
    }
    void Preview(const JobPtr& job)
    {
        // Previews differ from external jobs in both the flag given to the asset and the queue
        // they run on.
        asset_->AddNewExternalJob(job, true);
        EXPECT_TRUE(queue::Queue(job, queue::kQueue_Preview));
    }
    /// Lets the job end and pumps until its end has been delivered to every slot.
    void Complete(const JobPtr& job)
    {
        job->Open();
        ASSERT_TRUE(PumpUntil([&] { return job->delivered.load(); }));
    }
    /// The signals recorded since the last call.
    std::vector<std::string> Events() { return std::exchange(events_, {}); }

    using Events_ = std::vector<std::string>;

    boost::intrusive_ptr<TestAsset> asset_ = new TestAsset;
    std::vector<std::string> events_;
    std::vector<JobPtr> jobs_;
};

TEST_F(AssetJobs, ProcessingJobsBecomeCurrentInTheOrderHandedIn)
{
    const JobPtr a = Job("A"), b = Job("B");
    Processing(a);
    Processing(b);
    // B is queued too, but the asset says nothing of it while A is current.
    EXPECT_EQ(Events(), (Events_{"started A processing"}));
    EXPECT_EQ(asset_->GetCurrentProcessingJob(false), a);

    Complete(a);
    EXPECT_EQ(Events(), (Events_{"finished A processing", "started B processing"}));
    Complete(b);
    EXPECT_EQ(Events(), (Events_{"finished B processing"}));
    EXPECT_EQ(asset_->GetCurrentProcessingJob(true), nullptr);
}

TEST_F(AssetJobs, APreviewStaysSilentUntilEveryProcessingAndExternalJobHasEnded)
{
    const JobPtr p = Job("P"), e = Job("E"), v = Job("V");
    // All three kinds are handed over while P is still held, and they are then announced one at a
    // time: P, E once P has ended, and V once E has ended.
    Processing(p);
    External(e);
    Preview(v);
    EXPECT_EQ(Events(), (Events_{"started P processing"}));

    Complete(p);
    EXPECT_EQ(Events(), (Events_{"finished P processing", "started E external"}));
    EXPECT_FALSE(asset_->IsCurrentProcessingJobFromPreview());
    Complete(e);
    EXPECT_EQ(Events(), (Events_{"finished E external", "preview-started V"}));
    EXPECT_TRUE(asset_->IsCurrentProcessingJobFromPreview());
    Complete(v);
    EXPECT_EQ(Events(), (Events_{"preview-finished V"}));
    EXPECT_FALSE(asset_->IsCurrentProcessingJobFromPreview());
}

TEST_F(AssetJobs, AnExternalJobOnAnIdleAssetIsCurrentAsExternal)
{
    const JobPtr e = Job("E");
    External(e);
    EXPECT_EQ(Events(), (Events_{"started E external"}));
    EXPECT_TRUE(asset_->IsCurrentProcessingJobFromExternal());
    EXPECT_EQ(asset_->GetCurrentProcessingJob(false), e);

    Complete(e);
    EXPECT_EQ(Events(), (Events_{"finished E external"}));
    EXPECT_FALSE(asset_->IsCurrentProcessingJobFromExternal());
}

TEST_F(AssetJobs, AProcessingJobPreemptsTheCurrentExternalOne)
{
    const JobPtr e = Job("E"), p = Job("P");
    External(e);
    Processing(p);
    // E is displaced, not ended: no finish event comes between the two starts.
    EXPECT_EQ(Events(), (Events_{"started E external", "started P processing"}));
    EXPECT_FALSE(asset_->IsCurrentProcessingJobFromExternal());

    // No longer current, so it leaves without a word.
    Complete(e);
    EXPECT_EQ(Events(), Events_{});
    Complete(p);
    EXPECT_EQ(Events(), (Events_{"finished P processing"}));
}

TEST_F(AssetJobs, TheFirstPreviewEndingBehindProcessingAnnouncesTheProcessingJobAgain)
{
    const JobPtr p = Job("P"), v = Job("V");
    Processing(p);
    Preview(v);
    EXPECT_EQ(Events(), (Events_{"started P processing"}));

    Complete(v);
    // V's finish is sent although its start never was, and P's start comes a second time. A
    // listener therefore sees two starts and one finish for P, and must not count starts against
    // finishes.
    EXPECT_EQ(Events(), (Events_{"preview-finished V", "started P processing"}));
    Complete(p);
    EXPECT_EQ(Events(), (Events_{"finished P processing"}));
}

TEST_F(AssetJobs, CancellingPreviewsAsksEachAndLeavesThemListedUntilTheyEnd)
{
    // With no preview listed, cancelling is a silent no-op.
    asset_->CancelPreviewJobs();
    EXPECT_EQ(Events(), Events_{});

    const JobPtr v1 = Job("V1"), v2 = Job("V2"), v3 = Job("V3");
    Preview(v1);
    Preview(v2);
    Preview(v3);
    EXPECT_EQ(Events(), (Events_{"preview-started V1"}));

    // No gate is opened in this test, so the cancel request alone is what lets the three jobs end.
    asset_->CancelPreviewJobs();
    // The waiting previews V2 and V3 are asked as well as the current V1, and each is asked once.
    for (const JobPtr& job : {v1, v2, v3})
        EXPECT_EQ(job->cancels.load(), 1) << NameOf(job);
    // A cancel request is not an end: V1 stays current until its end is delivered by the pumping
    // below.
    EXPECT_EQ(asset_->GetCurrentPreviewProcessingJob(), v1);
    EXPECT_TRUE(asset_->IsCurrentProcessingJobFromPreview());
    EXPECT_EQ(Events(), Events_{});

    // The ends arrive in whatever order the workers let go of the jobs; the head of the list is
    // announced once, and nothing stays behind.
    ASSERT_TRUE(PumpUntil([&] { return v1->delivered && v2->delivered && v3->delivered; }));
    const Events_ events = Events();
    // What is sent for V2 and V3 depends on the order of the ends, so V1's finish is the one event
    // with a fixed count.
    EXPECT_EQ(std::count(events.begin(), events.end(), "preview-finished V1"), 1);
    EXPECT_EQ(asset_->GetCurrentPreviewProcessingJob(), nullptr);
    EXPECT_FALSE(asset_->IsCurrentProcessingJobFromPreview());
}

TEST_F(AssetJobs, PreviewsCountAsCurrentOnlyWhenAskedFor)
{
    const JobPtr v = Job("V");
    Preview(v);
    EXPECT_EQ(asset_->GetCurrentProcessingJob(false), nullptr);
    EXPECT_EQ(asset_->GetCurrentProcessingJob(true), v);
    EXPECT_TRUE(asset_->IsCurrentProcessingJobFromPreview());
    EXPECT_FALSE(asset_->IsCurrentProcessingJobFromExternal());

    // Dropped from the books without a word; its end later changes nothing.
    asset_->RemovePreviewJob(v);
    EXPECT_EQ(asset_->GetCurrentProcessingJob(true), nullptr);
    Complete(v);
    EXPECT_EQ(Events(), (Events_{"preview-started V"}));
}

// Collects trace lines so that a test can count and search them. It is installed by raw pointer,
// so the former handler must be put back before this object goes out of scope.
class TraceLines : public zvcore::debug::TraceHandler {
public:
    void HandleTrace(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

TEST_F(AssetJobs, NullAndEndedJobsAreNotListed)
{
    asset_->StartNewJob(nullptr);
    asset_->AddNewExternalJob(nullptr, false);
    asset_->AddNewExternalJob(nullptr, true);

    // Run to its end here, so its end has been delivered before the asset is handed it.
    const JobPtr ended = Job("Ended");
    // The job runs on this very thread, which could not open the gate once the run has begun.
    ended->Open();
    ASSERT_TRUE(ended->ProcessStart(true));
    ASSERT_TRUE(ended->delivered);

    TraceLines trace;
    // Nothing between here and the restore below may leave the test early, or the master handler
    // would go on pointing at a dead local. The checks therefore wait until the former handler is
    // back.
    zvcore::debug::TraceHandler* previous = zvcore::debug::InstallMasterTraceHandler(&trace);
    zvcore::debug::EnableTraceChannel("app::Asset");
    asset_->StartNewJob(ended);
    asset_->AddNewExternalJob(ended, false);
    asset_->AddNewExternalJob(ended, true);
    zvcore::debug::DisableTraceChannel("app::Asset");
    zvcore::debug::InstallMasterTraceHandler(previous);

    EXPECT_EQ(Events(), Events_{});
    EXPECT_EQ(asset_->GetCurrentProcessingJob(true), nullptr);
    EXPECT_FALSE(asset_->IsCurrentProcessingJobFromExternal());
    EXPECT_FALSE(asset_->IsCurrentProcessingJobFromPreview());
    // One line for each of the three calls with the ended job. The null jobs were handed in before
    // the handler was installed, so they are not part of this count.
    ASSERT_EQ(trace.lines.size(), 3u);
    for (const std::string& line : trace.lines)
        EXPECT_NE(line.find("\"Ended\""), std::string::npos) << line;

    // The asset is not left busy: the next job becomes current as on an idle asset.
    const JobPtr next = Job("Next");
    Processing(next);
    EXPECT_EQ(Events(), (Events_{"started Next processing"}));
}

// Pins down who owns the asset: the test's own reference ends with the inner block, so from there
// on the pending job is what keeps the asset alive. The asset reports its destruction through the
// pointer to destroyed.
TEST(AssetLifetime, APendingJobKeepsTheAssetUntilItsEndArrives)
{
    zvcore::threads::RegisterMainThread();
    bool destroyed = false;
    const JobPtr job = new GatedJob("Long");
    {
        const boost::intrusive_ptr<TestAsset> asset = new TestAsset(nullptr, &destroyed);
        asset->StartNewJob(job);
        ASSERT_TRUE(queue::Queue(job, queue::kQueue_Normal));
    }
    // The gate is still shut, so the job cannot have ended yet.
    EXPECT_FALSE(destroyed);

    job->Open();
    ASSERT_TRUE(PumpUntil([&] { return job->delivered.load(); }));
    // The delivered end drops the last reference, although the test itself still holds the job.
    EXPECT_TRUE(destroyed);
}

} // namespace

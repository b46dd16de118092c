/*
 * Exercises how a document starts asynchronous jobs: which queue they go to, how its asset lists
 * them, in which order completions run, and when those completions fall silent. The fixture joins
 * one document to one asset and notes finish signals in a shared journal, so the order of entries
 * is the order in which slots ran. A test makes a job with Job, starts it through the document or
 * the queue, and lets it end with Complete, which pumps until delivery. The final test works
 * without the fixture, running jobs itself to check the status text built from their outcome.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Asset/AssetSignals.h"
#include "Document/DocumentSignals.h"
#include "DocumentTestSupport.h"
#include "TestDocument.h"
#include "hbe/AsyncQueueManager.h"
#include "zvcore/threads/Threads.h"
#include "zvcore/utility/HighPrecisionTime.h"

namespace {

using app::Document;
using doctest::Journal;
using doctest::PumpUntil;
using doctest::TestAsset;
using doctest::TestDocument;
using doctest::TestJob;
using doctest::TestJobPtr;
namespace queue = hbe::AsyncQueueManager;

std::string NameOf(const hbe::AsyncOperationPtr& job) { return zvcore::UTF16to8(job->GetGeneralDescription()); }

/// A document over an asset whose books go into the journal, and jobs that all end by TearDown.
class DocumentJobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvcore::threads::RegisterMainThread();
        document_->asset = asset_;
        asset_->GetProcessingFinishedSignal().connect(
            [this](hbe::AsyncOperationPtr job, bool) { journal_.push_back("asset finished " + NameOf(job)); });
        asset_->GetPreviewProcessingFinishedSignal().connect(
            [this](hbe::AsyncOperationPtr job) { journal_.push_back("asset preview finished " + NameOf(job)); });
    }

    void TearDown() override
    {
        // All gates are opened before any waiting: a job still held would occupy a worker, and
        // jobs queued behind it might never start or be delivered. Tests may thus return with jobs
        // still running.
        for (const TestJobPtr& job : jobs_)
            job->Open();
        EXPECT_TRUE(PumpUntil([this] {
            for (const TestJobPtr& job : jobs_)
                if (!job->delivered)
                    return false;
            return true;
        }));
    }

    TestJobPtr Job(const std::string& name)
    {
        jobs_.push_back(new TestJob(name));
        return jobs_.back();
    }
    /// Lets the job end and pumps until every slot has heard it.
    void Complete(const TestJobPtr& job)
    {
        job->Open();
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(PumpUntil([&] { return job->delivered.load(); })) << NameOf(job);
    }
    Document::AsyncCompletion Note(const std::string& what)
    {
        return [this, what](hbe::AsyncOperationPtr) { journal_.push_back(what); };
    }

    Journal journal_;
    boost::intrusive_ptr<TestAsset> asset_ = new TestAsset();
    // Must stand before document_: members are built in this order, and a document is created with
    // the settings already up.
    doctest::ApplicationSettingsScope settings_;
    boost::intrusive_ptr<TestDocument> document_ = TestDocument::Create();
    std::vector<TestJobPtr> jobs_;
};

TEST_F(DocumentJobs, OwnJobsHearTheirEndWhileStillCurrentInTheAsset)
{
    TestJobPtr job = Job("own");
    // An int as the last argument makes this the document's own job and gives the completion's
    // group; a bool instead marks a job for others and says whether it is a preview.
    document_->StartAsyncOperation(job, [&](hbe::AsyncOperationPtr ended) {
        EXPECT_EQ(ended, job);
        EXPECT_EQ(asset_->GetCurrentProcessingJob(false), job) << "the asset's books come after";
        journal_.push_back("completion");
    }, 50);
    EXPECT_EQ(asset_->GetCurrentProcessingJob(false), job);
    EXPECT_FALSE(asset_->IsCurrentProcessingJobFromExternal());
    Complete(job);
    // Completion and asset entry share group 50, so the order within the group decides: the
    // completion comes first and can still find the job listed.
    EXPECT_EQ(journal_, (Journal{"completion", "asset finished own"}));
    EXPECT_FALSE(asset_->GetCurrentProcessingJob(true));
}

TEST_F(DocumentJobs, AJobTheQueueRefusesIsNotListedAndLeavesTheDocumentIdle)
{
    // Queued once already: the back end refuses it a second time.
    TestJobPtr job = Job("queued elsewhere");
    ASSERT_TRUE(queue::Queue(job, queue::kQueue_Normal));
    document_->StartAsyncOperation(job, Note("own"), 50);
    document_->StartAsyncOperation(job, Note("external"), false);
    document_->StartAsyncOperation(job, Note("preview"), true);
    EXPECT_FALSE(asset_->GetCurrentProcessingJob(true));
    EXPECT_FALSE(asset_->GetCurrentPreviewProcessingJob());
    Complete(job);
    EXPECT_FALSE(asset_->GetCurrentProcessingJob(true));
}

TEST_F(DocumentJobs, CompletionsRunInTheirGroups)
{
    // A later group runs after the asset's books (50).
    TestJobPtr late = Job("late");
    document_->StartAsyncOperation(late, Note("completion 69"), 69);
    Complete(late);
    EXPECT_EQ(journal_, (Journal{"asset finished late", "completion 69"}));

    // Jobs for others connect in 50 whatever the caller has in mind; a preview's books are in 0.
    journal_.clear();
    TestJobPtr preview = Job("preview");
    // The slots in 49 and 51 bracket the completion, which takes no group argument here. It lands
    // between them, while the preview's books in group 0 come before all three.
    preview->ConnectToProcessingFinishedSignal(Note("group 49"), 49);
    preview->ConnectToProcessingFinishedSignal(Note("group 51"), 51);
    document_->StartAsyncOperation(preview, Note("completion"), true);
    EXPECT_EQ(asset_->GetCurrentPreviewProcessingJob(), preview);
    Complete(preview);
    EXPECT_EQ(journal_, (Journal{"asset preview finished preview", "group 49", "completion", "group 51"}));

    journal_.clear();
    TestJobPtr external = Job("external");
    external->ConnectToProcessingFinishedSignal(Note("group 49"), 49);
    external->ConnectToProcessingFinishedSignal(Note("group 51"), 51);
    document_->StartAsyncOperation(external, Note("completion"), false);
    EXPECT_TRUE(asset_->IsCurrentProcessingJobFromExternal());
    Complete(external);
    EXPECT_EQ(journal_, (Journal{"group 49", "completion", "asset finished external", "group 51"}));

    // An empty completion is simply not connected.
    TestJobPtr quiet = Job("quiet");
    document_->StartAsyncOperation(quiet, Document::AsyncCompletion(), 50);
    Complete(quiet);
}

TEST_F(DocumentJobs, PreviewsGoToThePreviewQueueAndOtherJobsToTheNormalOne)
{
    // Every worker busy, so the queue's order decides what runs next.
    std::vector<TestJobPtr> blockers;
    for (unsigned i = 0; i < queue::GetCurrentThreadCount(); ++i) {
        blockers.push_back(Job("blocker"));
        ASSERT_TRUE(queue::Queue(blockers.back(), queue::kQueue_Normal));
    }
    // Queued is not enough: each blocker must have begun, or a worker still idle could take one of
    // the jobs below at once and spoil the order.
    ASSERT_TRUE(PumpUntil([&] {
        for (const TestJobPtr& job : blockers)
            if (!job->began)
                return false;
        return true;
    }));

    TestJobPtr own = Job("own");
    TestJobPtr external = Job("external");
    TestJobPtr preview = Job("preview");
    TestJobPtr conform = Job("conform");
    // Queued as own, external, preview, conform but expected to start as preview, conform, own,
    // external, so plain first-in-first-out order could not pass.
    document_->StartAsyncOperation(own, Document::AsyncCompletion(), 50);
    document_->StartAsyncOperation(external, Document::AsyncCompletion(), false);
    document_->StartAsyncOperation(preview, Document::AsyncCompletion(), true);
    ASSERT_TRUE(queue::Queue(conform, queue::kQueue_Conform));

    // Previews, then conforming, then normal jobs in the order queued; a freed worker takes the next.
    blockers[0]->Open();
    ASSERT_TRUE(PumpUntil([&] { return preview->began.load(); }));
    EXPECT_FALSE(conform->began || own->began || external->began);
    blockers[1]->Open();
    ASSERT_TRUE(PumpUntil([&] { return conform->began.load(); }));
    EXPECT_FALSE(own->began || external->began);
    // The preview's worker is freed now, then the conforming job's, so the remaining starts need
    // no further blockers. Whatever is still held gets opened in TearDown.
    preview->Open();
    ASSERT_TRUE(PumpUntil([&] { return own->began.load(); }));
    EXPECT_FALSE(external->began);
    conform->Open();
    ASSERT_TRUE(PumpUntil([&] { return external->began.load(); }));
}

TEST_F(DocumentJobs, WithoutAnAssetTheJobIsCancelledAndTheCompletionHearsIt)
{
    document_->asset = nullptr;
    for (bool ownJob : {true, false}) {
        SCOPED_TRACE(ownJob ? "own job" : "job for others");
        TestJobPtr job = Job("orphan");
        // -1 stands for a completion not heard yet. The completion writes to this local by
        // reference, so the wait below must finish before the loop turn ends.
        int status = -1;
        const Document::AsyncCompletion completion = [&](hbe::AsyncOperationPtr ended) { status = ended->GetOperationStatus(); };
        if (ownJob)
            document_->StartAsyncOperation(job, completion, 50);
        else
            document_->StartAsyncOperation(job, completion, false);
        // Open is not called here: delivery has to come from the cancellation alone, and began
        // stays false because no worker runs the job.
        ASSERT_TRUE(PumpUntil([&] { return job->delivered.load(); }));
        EXPECT_EQ(status, hbe::kAsyncOperationStatus_Cancelled);
        EXPECT_FALSE(job->began);
    }
    // A null operation is ignored.
    document_->StartAsyncOperation(nullptr, Note("never"), 50);
    document_->StartAsyncOperation(nullptr, Note("never"), true);
    EXPECT_TRUE(journal_.empty());
}

TEST_F(DocumentJobs, CompletionsStopWithTheDocument)
{
    // A kind binds its completion to the document itself; after closing it must never run.
    auto bindToDocument = [](Document* document) {
        // The lambda captures a raw pointer and keeps nothing alive, so what stops a call into a
        // dead document is the guard that StartAsyncOperation puts round the completion.
        return [document](hbe::AsyncOperationPtr job) { document->UpdateStatusFromAsyncOperation(job); };
    };

    TestJobPtr running = Job("running");
    TestJobPtr queued = Job("queued");
    TestJobPtr preview = Job("preview");
    int statusUpdates = 0;
    document_->GetStatusUpdatedSignal().connect([&](boost::intrusive_ptr<Document>) { ++statusUpdates; });
    document_->StartAsyncOperation(running, bindToDocument(document_.get()), 50);
    document_->StartAsyncOperation(queued, bindToDocument(document_.get()), 50);
    document_->StartAsyncOperation(preview, bindToDocument(document_.get()), true);
    document_->Close();
    document_->SetDocumentReadyForClose();
    for (const TestJobPtr& job : {running, queued, preview})
        Complete(job);
    EXPECT_EQ(statusUpdates, 0);

    // Destroyed while its jobs are pending: the completions find nothing to call.
    boost::intrusive_ptr<TestDocument> gone = TestDocument::Create();
    gone->asset = asset_;
    TestJobPtr own = Job("own");
    TestJobPtr external = Job("external");
    gone->StartAsyncOperation(own, bindToDocument(gone.get()), 50);
    gone->StartAsyncOperation(external, bindToDocument(gone.get()), false);
    // The jobs and the asset live on without this document. No value is checked afterwards; what
    // matters is that the two completions do not reach through the dangling pointer.
    gone.reset();
    Complete(own);
    Complete(external);

    // The same guard serves a kind's own slots.
    TestJobPtr direct = Job("direct");
    bool heard = false;
    direct->ConnectToProcessingFinishedSignal(document_->GuardedByDocument([&](hbe::AsyncOperationPtr) { heard = true; }), 50);
    ASSERT_TRUE(queue::Queue(direct, queue::kQueue_Normal));
    Complete(direct);
    EXPECT_FALSE(heard);
    // An empty completion stays empty when wrapped, so a caller can still test the result before
    // connecting it.
    EXPECT_FALSE(document_->GuardedByDocument(Document::AsyncCompletion()));
}

TEST(DocumentStatus, FromHowTheOperationEnded)
{
    zvcore::threads::RegisterMainThread();
    doctest::ApplicationSettingsScope settings;
    struct Row {
        const char* what;
        double duration;
        const char16_t* completionText;
        enum { kComplete, kFail, kCancel } end;
        const char16_t* expected;
    };
    // The duration keeps at least one decimal and no padding: 3.0 gives "3.0", 0.25 gives "0.25".
    // A completion text is added behind a bullet only on success; failure and cancelling share one
    // sentence and drop both duration and text.
    const Row rows[] = {
        {"completed", 2.5, u"", Row::kComplete, u"Apply Effect completed in 2.5 seconds"},
        {"whole seconds", 3.0, u"", Row::kComplete, u"Apply Effect completed in 3.0 seconds"},
        {"with a completion text", 0.25, u"Peak -1.0 dB", Row::kComplete,
         u"Apply Effect completed in 0.25 seconds \u25CF Peak -1.0 dB"},
        {"failed", 2.5, u"", Row::kFail, u"Apply Effect failed to complete"},
        {"failed with a text", 2.5, u"half done", Row::kFail, u"Apply Effect failed to complete"},
        {"cancelled", 2.5, u"", Row::kCancel, u"Apply Effect failed to complete"},
    };
    boost::intrusive_ptr<TestDocument> document = TestDocument::Create();
    int updates = 0;
    document->GetStatusUpdatedSignal().connect([&](boost::intrusive_ptr<Document> who) {
        EXPECT_EQ(who, document);
        ++updates;
    });
    zvcore::utility::HighPrecisionTime::ScopedManualTickCount ticks(1000);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TestJobPtr job = new TestJob("Apply Effect");
        job->duration = row.duration;
        job->completionText = row.completionText;
        job->fail = row.end == Row::kFail;
        if (row.end == Row::kCancel) {
            job->Cancel();
        } else {
            // The test runs the job itself instead of queueing it, so the gate must be open
            // beforehand; a cancelled job skips this step altogether.
            job->Open();
            ASSERT_TRUE(job->ProcessStart(true));
        }
        // Moving the manual clock on each turn makes a time stamp left from the row before fail
        // the check below.
        ticks.Advance(5);
        const int before = updates;
        document->UpdateStatusFromAsyncOperation(job);
        EXPECT_EQ(updates, before + 1);
        EXPECT_EQ(document->GetStatusMessage().first, row.expected);
        EXPECT_EQ(document->GetStatusMessage().second, ticks.Get());
        ASSERT_TRUE(PumpUntil([&] { return job->delivered.load(); }));
    }

    const int before = updates;
    document->UpdateStatusFromAsyncOperation(nullptr);
    EXPECT_EQ(updates, before);

    // A whole pair is kept as given.
    document->SetStatusMessage(Document::StatusMessage(u"Ready", 7));
    EXPECT_EQ(document->GetStatusMessage(), Document::StatusMessage(u"Ready", 7));
    // Counted from before the null call, so the sum also confirms that null sent nothing. The time
    // 7 is stored as given, not replaced by the manual clock's.
    EXPECT_EQ(updates, before + 1);
}

} // namespace

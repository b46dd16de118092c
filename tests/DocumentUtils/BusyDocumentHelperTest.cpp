// Waiting until a waveform document is idle: what is waited on (processing, external jobs, display
// data), what is not (idle, previews, alerts), which outcome is reported and that the helper is
// gone once it has called back.
#include <atomic>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "DocumentUtils/BusyDocumentHelper.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/AsyncOperationException.h"
#include "zvcore/threads/Gate.h"

namespace {

using namespace wavedoctest;
using app::BusyDocumentHelper;

/// Works until its gate opens or it is cancelled; then fails with `errorCode` unless it is 0.
class GatedJob : public hbe::AsyncOperation {
public:
    explicit GatedJob(int errorCode = 0) : AsyncOperation(u"Working...", u"Work"), errorCode_(errorCode) {}
    void Open() { gate_.Open(); }

protected:
    void Process() override
    {
        while (!IsCancelRequested() && !gate_.PassThrough(2)) {
        }
        if (errorCode_ != 0)
            throw hbe::AsyncOperationException(hbe::AsyncOperationError(errorCode_, u"It broke."));
    }

private:
    const int errorCode_;
    zvcore::threads::Gate gate_;
};
using JobPtr = boost::intrusive_ptr<GatedJob>;

/// The group callers wait in: after the asset's bookkeeping of a job's end.
constexpr int kWaitGroup = 71;

class BusyDocumentHelperTest : public WaveDocumentTest {
protected:
    void SetUp() override
    {
        WaveDocumentTest::SetUp();
        document_ = NewDocument(48000);
    }
    void TearDown() override
    {
        document_->SetDocumentReadyForClose();
        document_.reset();
        WaveDocumentTest::TearDown();
    }

    /// Waits on the document; every call lands in `results_`. The callback holds `token_`, so
    /// the token's count tells whether the helper (which keeps a copy) is still there.
    bool Wait()
    {
        return BusyDocumentHelper::WaitForDoc(document_, kWaitGroup,
                                              [this, token = token_](bool completed) { results_.push_back(completed); });
    }
    bool HelperAlive() const { return token_.use_count() > 1; }

    WaveDocumentPtr document_;
    std::vector<bool> results_;
    std::shared_ptr<int> token_ = std::make_shared<int>(0);
};

TEST_F(BusyDocumentHelperTest, NothingToWaitOn)
{
    // Idle.
    EXPECT_FALSE(Wait());
    EXPECT_FALSE(BusyDocumentHelper::WaitForDoc(nullptr, kWaitGroup, [this](bool) { results_.push_back(true); }));

    // Busy only with a preview.
    const JobPtr preview(new GatedJob);
    document_->StartAsyncOperation(preview, {}, true);
    ASSERT_EQ(document_->GetBusyType(), app::Document::kBusyType_Preview);
    EXPECT_FALSE(Wait());
    preview->Open();
    ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));

    // An alert waiting for its answer.
    document_->CreateAlert(u"Insert a disc.", app::Document::kAlertType_Info, true);
    EXPECT_FALSE(Wait());
    document_->ClearAlert(true);

    EXPECT_TRUE(results_.empty()) << "never called";
    EXPECT_FALSE(HelperAlive()) << "let go at once";
}

TEST_F(BusyDocumentHelperTest, AJobAndTheDisplayDataAfterItAreOneWait)
{
    const auto sequence = document_->GetWaveAsset()->GetAudioSourceSequence(false);
    const JobPtr job(new GatedJob);
    bool ended = false;
    // As an edit ends, its new audio has its display data made.
    document_->StartAsyncOperation(
        job,
        [&](hbe::AsyncOperationPtr) {
            ended = true;
            ASSERT_TRUE(sequence->TryRescanPeak(true));
        },
        50);
    ASSERT_EQ(document_->GetBusyType(), app::Document::kBusyType_Processing);
    ASSERT_TRUE(Wait());
    EXPECT_TRUE(HelperAlive());

    job->Open();
    ASSERT_TRUE(assettest::PumpUntil([&] { return ended; }));
    EXPECT_TRUE(results_.empty()) << "the display data is still being made";
    EXPECT_TRUE(HelperAlive());
    ASSERT_TRUE(assettest::PumpUntil([&] { return !sequence->IsGeneratingPeaks() && hbe::AsyncQueueManager::IsIdle(); }));
    EXPECT_EQ(results_, std::vector<bool>{true});
    EXPECT_FALSE(HelperAlive());

    // A later scan is not heard by the helper that is gone.
    ASSERT_TRUE(sequence->TryRescanPeak(true));
    ASSERT_TRUE(assettest::PumpUntil([&] { return !sequence->IsGeneratingPeaks(); }));
    EXPECT_EQ(results_, std::vector<bool>{true});
}

TEST_F(BusyDocumentHelperTest, TheLastAwaitedJobsOutcomeIsReported)
{
    // External jobs, which raise no alert of their own when they fail.
    enum class Then { kNothing, kCompletes, kFails };
    struct Case {
        int firstError;
        bool cancelFirst;
        Then then;
        bool reported;
    };
    const Case cases[] = {
        {0, false, Then::kNothing, true},    // completed
        {7, false, Then::kNothing, false},   // failed
        {0, true, Then::kNothing, false},    // cancelled
        {0, true, Then::kCompletes, true},   // cancelled, but busy again with a job that completes
        {0, false, Then::kFails, false},     // completed, then busy with one that fails
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(&c - cases));
        results_.clear();
        const JobPtr first(new GatedJob(c.firstError));
        const JobPtr second(new GatedJob(c.then == Then::kFails ? 7 : 0));
        document_->StartAsyncOperation(
            first,
            [&](hbe::AsyncOperationPtr) {
                if (c.then != Then::kNothing)
                    document_->StartAsyncOperation(second, {}, false);
            },
            false);
        ASSERT_EQ(document_->GetBusyType(), app::Document::kBusyType_External);
        ASSERT_TRUE(Wait());
        if (c.cancelFirst)
            first->Cancel();
        else
            first->Open();
        second->Open();
        ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        EXPECT_EQ(results_, std::vector<bool>{c.reported});
        EXPECT_FALSE(HelperAlive());
        EXPECT_FALSE(document_->IsBusy());
    }
}

TEST_F(BusyDocumentHelperTest, TheDocumentsOwnFailedJobEndsTheWaitWithFalse)
{
    const JobPtr job(new GatedJob(7));
    document_->StartAsyncOperation(job, {}, 50);
    ASSERT_TRUE(Wait());
    job->Open();
    ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
    // The failure's alert is not waited on.
    EXPECT_EQ(document_->GetBusyType(), app::Document::kBusyType_Alert);
    EXPECT_EQ(results_, std::vector<bool>{false});
    EXPECT_FALSE(HelperAlive());
    document_->ClearAlert(true);
}

} // namespace

// When a session is busy, how far its work has come, what cancelling does, and when it may close.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "AsyncTestOperations.h"
#include "SessionTestSupport.h"
#include "Undo/MultiUndoer.h"
#include "zvplayer/AudioDeviceRenderer.h"

namespace {

using namespace sessiontest;

/// Blocks until released or cancelled, reporting the progress it is given.
class ProgressJob : public asynctest::BlockingOperation {
public:
    // Passes the value on unchanged, so any clamping or rounding a test sees is done by the
    // session.
    float GetProgress() const override { return progress; }
    std::atomic<float> progress{0.0f};
};

// Each test gets a fresh session at 48000, and `job` stays null in tests that start none.
class MultitrackDocumentBusy : public ::testing::Test {
protected:
    void SetUp() override { session = NewSession(48000); }
    void TearDown() override
    {
        // The job blocks until it is released, so without this the queues could not become idle
        // below when a test leaves it running.
        if (job)
            job->Release();
        EXPECT_TRUE(asynctest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        session->SetDocumentReadyForClose();
    }

    /// Starts the job as the session's own (or, with `external`, as one started from outside)
    /// and waits until it runs.
    void StartJob(bool external = false)
    {
        job = new ProgressJob;
        if (external)
            session->StartAsyncOperation(job, {}, false);
        else
            session->StartAsyncOperation(job, {}, 50);
        // The ASSERT leaves only this helper. On a timeout the test is marked as failed, but the
        // calling test body goes on.
        ASSERT_TRUE(asynctest::PumpUntil([this] { return job->inside.load(); }));
    }

    SessionPtr session;
    boost::intrusive_ptr<ProgressJob> job;
};

TEST_F(MultitrackDocumentBusy, AnAlertComesFirstAndIsCancelledBeforeTheJob)
{
    EXPECT_EQ(session->GetBusyType(), app::Document::kBusyType_None);
    EXPECT_FALSE(session->IsBusyCancellable());
    StartJob();
    EXPECT_EQ(session->GetBusyType(), app::Document::kBusyType_Processing);
    EXPECT_EQ(session->GetBusyDescription(), u"Blocking...");
    session->CreateAlert(u"The disk is full.", app::Document::kAlertType_Error, false);
    EXPECT_EQ(session->GetBusyType(), app::Document::kBusyType_Alert);
    EXPECT_EQ(session->GetBusyDescription(), u"The disk is full.");
    EXPECT_EQ(session->GetBusyTimeLeft(), 0.0);
    EXPECT_TRUE(session->IsBusyCancellable());

    // One call takes away one layer: the alert goes first, and the job under it must not even be
    // asked to stop.
    session->CancelBusy();
    EXPECT_EQ(session->GetAlertType(), app::Document::kAlertType_None);
    EXPECT_EQ(session->GetBusyType(), app::Document::kBusyType_Processing) << "the job runs on";
    EXPECT_FALSE(job->IsCancelRequested());

    // With no alert left, the same call now reaches the job. It needs time to leave, hence the
    // wait before checking `left`.
    session->CancelBusy();
    EXPECT_TRUE(asynctest::PumpUntil([this] { return !session->IsBusy(); }));
    EXPECT_TRUE(job->left);
    EXPECT_FALSE(session->IsBusyCancellable());
}

TEST_F(MultitrackDocumentBusy, AJobStartedFromOutsideIsExternal)
{
    StartJob(true);
    EXPECT_EQ(session->GetBusyType(), app::Document::kBusyType_External);
    EXPECT_TRUE(session->IsBusy());
}

TEST_F(MultitrackDocumentBusy, ProgressIsAWholePercentageWhateverTheJobReports)
{
    EXPECT_EQ(session->GetBusyProgress(), 0u) << "no job";
    StartJob();
    // Fractions are cut off, not rounded, so 42.7 gives 42. Converting NaN, infinity or 1e30
    // straight to an unsigned integer is undefined in C++, so these rows hold only if the value is
    // bounded before the cast.
    const struct {
        float reported;
        unsigned int percent;
    } cases[] = {
        {0.0f, 0},
        {42.7f, 42},
        {100.0f, 100},
        {250.0f, 100},
        {-3.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 100},
        {1e30f, 100},
    };
    // The job stays blocked throughout, so each value written here is the one the session reads
    // next.
    for (const auto& c : cases) {
        job->progress = c.reported;
        EXPECT_EQ(session->GetBusyProgress(), c.percent) << c.reported;
    }
    // An alert leaves the progress as the job has it.
    job->progress = 30.0f;
    session->CreateAlert(u"Look.", app::Document::kAlertType_Info, false);
    EXPECT_EQ(session->GetBusyProgress(), 30u);
    session->ClearAlert(false);
}

TEST_F(MultitrackDocumentBusy, AJobKeepsTheSessionFromClosingAndFromPlaying)
{
    EXPECT_TRUE(session->CanClose());
    EXPECT_TRUE(session->IsPlayable());
    EXPECT_EQ(session->GetPriorityForClose(), 0);
    StartJob();
    EXPECT_FALSE(session->CanClose());
    EXPECT_FALSE(session->IsPlayable());
    job->Release();
    // Release only lets the job go on; the session can close once the job has really ended, so
    // this is polled.
    EXPECT_TRUE(asynctest::PumpUntil([this] { return session->CanClose(); }));
    EXPECT_TRUE(session->IsPlayable());

    // A rate the device cannot render is not playable either.
    zvplayer::AudioDeviceRenderer::Instance().SetRenderableSampleRates(8000.0f, 44100.0f);
    // The session runs at 48000, above the upper limit of 44100 just set.
    EXPECT_FALSE(session->IsPlayable());
    // The renderer is one shared instance, so the full range is put back for the tests that
    // follow.
    zvplayer::AudioDeviceRenderer::Instance().SetRenderableSampleRates(
        zvplayer::AudioDeviceRenderer::kLowestSampleRate, zvplayer::AudioDeviceRenderer::kHighestSampleRate);
}

TEST_F(MultitrackDocumentBusy, ReadyForCloseWithNothingQueuedStillLetsGoOfTheHistory)
{
    ASSERT_TRUE(session->GetUndoer());
    // TearDown makes this call again, so a second call on a session already let go must do no
    // harm.
    session->SetDocumentReadyForClose();
    EXPECT_FALSE(session->GetUndoer());
    EXPECT_TRUE(session->CanClose());
}

} // namespace

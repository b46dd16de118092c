// When a session is busy, how far its work has come, what cancelling does, and when it may close.

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "AsyncTestOperations.h"
#include "MultitrackDocumentTestAccess.h"
#include "RenderTestSupport.h"
#include "MultitrackDocumentTestAccess.h"
#include "SessionTestSupport.h"
#include "TempFolders.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceBlock.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/TrackMixdownOperation.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvplayer/AudioDeviceRenderer.h"


namespace {

using namespace sessiontest;
using app::MultitrackDocumentTestAccess;

/// Blocks until released or cancelled, reporting the progress it is given.
class ProgressJob : public asynctest::BlockingOperation {
public:
    float GetProgress() const override { return progress; }
    // Atomic, because the test changes it while the job is under way.
    std::atomic<float> progress{0.0f};
};

class MultitrackDocumentBusy : public ::testing::Test {
protected:
    void SetUp() override { session = NewSession(48000); }
    void TearDown() override
    {
        // The job blocks until it is let go, so without this the wait for an idle queue below
        // could not succeed. Tests that start no job leave the pointer null.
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
        // The last argument makes the difference: with false the session reports the job as
        // external, with 50 as its own processing.
        if (external)
            session->StartAsyncOperation(job, {}, false);
        else
            session->StartAsyncOperation(job, {}, 50);
        // Waits until the job is really inside its work, so the tests look at a running job and
        // not at one still queued. A failed ASSERT leaves only this helper, not the test that
        // called it.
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
    // Raised while the job runs, so both reasons for being busy exist at once, and type and
    // description must come from the alert.
    session->CreateAlert(u"The disk is full.", app::Document::kAlertType_Error, false);
    EXPECT_EQ(session->GetBusyType(), app::Document::kBusyType_Alert);
    EXPECT_EQ(session->GetBusyDescription(), u"The disk is full.");
    EXPECT_EQ(session->GetBusyTimeLeft(), 0.0);
    EXPECT_TRUE(session->IsBusyCancellable());

    session->CancelBusy();
    EXPECT_EQ(session->GetAlertType(), app::Document::kAlertType_None);
    EXPECT_EQ(session->GetBusyType(), app::Document::kBusyType_Processing) << "the job runs on";
    EXPECT_FALSE(job->IsCancelRequested());

    // With the alert gone, the same call now reaches the job. The session stops being busy only
    // once the job has ended, hence the wait.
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
    // Fractions are cut, not rounded: 42.7 gives 42. Values outside 0 to 100 go to the nearer end.
    // NaN compares false with everything, so it needs an answer of its own, 0. Converting 1e30 to
    // an unsigned int is undefined in C++, so the limit has to be applied before the conversion.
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
    // Released, not cancelled: the job ends by itself, and the session must become closable and
    // playable again without further calls.
    job->Release();
    EXPECT_TRUE(asynctest::PumpUntil([this] { return session->CanClose(); }));
    EXPECT_TRUE(session->IsPlayable());

    // A rate the device cannot render is not playable either.
    zvplayer::AudioDeviceRenderer::Instance().SetRenderableSampleRates(8000.0f, 44100.0f);
    EXPECT_FALSE(session->IsPlayable());
    // The renderer is one instance shared by the whole process, so the full range is put back;
    // otherwise sessions in later tests would not be playable either.
    zvplayer::AudioDeviceRenderer::Instance().SetRenderableSampleRates(
        zvplayer::AudioDeviceRenderer::kLowestSampleRate, zvplayer::AudioDeviceRenderer::kHighestSampleRate);
}

TEST_F(MultitrackDocumentBusy, ConformingCopiesKeepTheSessionFromClosingEvenWhileTheAssetIsIdle)
{
    const boost::intrusive_ptr<app::WaveDocument> copy = boost::dynamic_pointer_cast<app::WaveDocument>(
        app::WaveDocument::CreateNew(u"Conformed", hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), false));
    // Only registers the copy as pending and starts no job, so the session must refuse to close
    // while still not counting as busy.
    MultitrackDocumentTestAccess::AddPendingConform(*session, copy);
    EXPECT_FALSE(session->CanClose());
    EXPECT_FALSE(session->IsBusy());
    MultitrackDocumentTestAccess::ClearPendingConforms(*session);
    EXPECT_TRUE(session->CanClose());
    copy->SetDocumentReadyForClose();
}

TEST_F(MultitrackDocumentBusy, ACopyWhoseConversionFailedIsToldOnceWithWhy)
{
    const boost::intrusive_ptr<app::WaveDocument> copy = boost::dynamic_pointer_cast<app::WaveDocument>(
        app::WaveDocument::CreateNew(u"Conformed", hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), false));
    EXPECT_TRUE(session->TakeConformFailures().empty());
    MultitrackDocumentTestAccess::AddPendingConform(*session, copy);
    // The final false reports a conversion that did not complete; it must both record the failure
    // and end the wait for the copy.
    MultitrackDocumentTestAccess::FinishConform(*session, copy, false);
    const std::vector<zvcore::UTF16String> failures = session->TakeConformFailures();
    ASSERT_EQ(failures.size(), 1u);
    // Turned into UTF-8 so that it can be searched with a plain literal and printed if the check
    // fails.
    const std::string text = zvcore::UTF16to8(failures[0]);
    EXPECT_NE(text.find("could not be converted: the conversion did not complete; its clips stay offline"),
              std::string::npos)
        << text;
    EXPECT_TRUE(session->TakeConformFailures().empty()) << "told once";
    EXPECT_TRUE(session->CanClose()) << "no longer pending";
    // A copy no clip waits for any more (the session let go of it) is no failure of the session's.
    MultitrackDocumentTestAccess::FinishConform(*session, copy, false);
    EXPECT_TRUE(session->TakeConformFailures().empty());
}

TEST_F(MultitrackDocumentBusy, TrackPreRendersAreCountedButMakeNoBusinessAndGoWithTheSession)
{
    EXPECT_EQ(session->GetPreRenderQueuedBytes(), 0);
    // The first track's source holds its reader at a block past the first, so that its
    // pre-render is under way when the session goes.
    const int64_t unit = hbe::AudioSourceBlock::kDefaultBlockLength;
    // The source is three blocks long and its reader stops five samples into the second, so the
    // render is held in the middle of the file.
    const boost::intrusive_ptr<rendertest::GatedReader> reader(new rendertest::GatedReader(3 * unit, unit + 5));
    const auto gated = hbe::AudioSourceSequence::Create(
        u"gated", hbe::CreateVirtualAudioFileFromMediaReader(u"/gated.wav", reader), u"gated");
    const TrackPtr first = AddTrack(session), second = AddTrack(session);
    AddClip(session, first, 0, 3 * unit, gated);
    AddClip(session, second, 0, 1000);
    hvtest::TempDir files;
    // The stream is a temporary, closed at the end of the statement, so the file is on disk before
    // any render starts.
    std::ofstream(files / "neighbour.wav") << "kept";
    const auto preRender = [&](const TrackPtr& track, const std::string& name) {
        return boost::intrusive_ptr<hbe::TrackMixdownOperation>(new hbe::TrackMixdownOperation(
            u"Pre-rendering...", u"Pre-render", track, zvcore::filesupport::File(zvcore::UTF8to16((files / name).string())),
            true, true));
    };
    const auto running = preRender(first, "first.wav"), waiting = preRender(second, "second.wav");
    ASSERT_EQ(running->GetExpectedResultSize(), 3 * unit * 2 * 4);
    MultitrackDocumentTestAccess::AddPreRender(*session, running);
    MultitrackDocumentTestAccess::AddPreRender(*session, waiting);
    // Both sizes count, although neither operation has been put in the queue yet.
    EXPECT_EQ(session->GetPreRenderQueuedBytes(), running->GetExpectedResultSize() + waiting->GetExpectedResultSize());
    EXPECT_FALSE(session->IsBusy());
    EXPECT_TRUE(session->CanClose());

    // Only the first render is queued; the second stays registered without ever running.
    ASSERT_TRUE(hbe::AsyncQueueManager::Queue(running, hbe::AsyncQueueManager::kQueue_Normal));
    ASSERT_TRUE(asynctest::PumpUntil([&] { return reader->waiting.load(); }));
    // The abort waits for the render to stop; the reader lets it go once it is asked to.
    std::thread release([&] {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!running->IsCancelRequested() && std::chrono::steady_clock::now() < bound)
            std::this_thread::yield();
        reader->gate.Open();
    });
    session->SetDocumentReadyForClose();
    // The thread uses the test's locals by reference, so it has to end before they go.
    release.join();
    EXPECT_TRUE(asynctest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
    EXPECT_NE(running->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    EXPECT_FALSE(std::filesystem::exists(files / "first.wav")) << "what it wrote so far is deleted";
    EXPECT_TRUE(std::filesystem::exists(files / "neighbour.wav")) << "and nothing else of its folder";
}

TEST_F(MultitrackDocumentBusy, ReadyForCloseWithNothingQueuedStillLetsGoOfTheHistory)
{
    ASSERT_TRUE(session->GetUndoer());
    // TearDown makes the same call again, so the session has to accept it a second time, with its
    // history already gone.
    session->SetDocumentReadyForClose();
    EXPECT_FALSE(session->GetUndoer());
    EXPECT_TRUE(session->CanClose());
}

} // namespace

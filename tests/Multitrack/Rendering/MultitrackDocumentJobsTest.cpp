// Session jobs one at a time, clip jobs one per clip in request order, what a session shows when a
// job ends, the renderer reset after offline renders, and closing while clip jobs wait or run.

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AsyncTestOperations.h"
#include "SessionTestSupport.h"
#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "Multitrack/Document/MultitrackDocumentSignals.h"
#include "Transport/Transport.h"
#include "Wave/WaveDocument.h"
#include "hbe/MultitrackSequencePlaybackStream.h"
#include "hbe/MultitrackSequenceRenderer.h"
#include "zvcore/threads/Threads.h"
#include "zvcore/utility/Guid.h"
#include "zvplayer/Player.h"

namespace {

using namespace sessiontest;
using asynctest::BlockingOperation;
using asynctest::Journal;
using asynctest::PumpUntil;
using asynctest::TestOperation;
using WavePtr = boost::intrusive_ptr<app::WaveDocument>;

WavePtr NewWave()
{
    return boost::dynamic_pointer_cast<app::WaveDocument>(
        app::WaveDocument::CreateNew(u"Take", hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), false));
}

/// The session refers to the wave document through a clip that plays it.
ClipPtr AddClipOf(const SessionPtr& session, const TrackPtr& track, const WavePtr& wave, int64_t start)
{
    // The clip is 100 samples long and plays the sequence held by the wave's own asset, so a
    // caller that wants clips side by side without overlap spaces their starts by at least 100.
    // The reference is registered first, so the session already knows the document when the clip
    // arrives.
    session->AddReferencedDocument(wave);
    return AddClip(session, track, start, start + 100, wave->GetWaveAsset()->GetAudioSourceSequence(false));
}

// A condition for PumpUntil. An idle job queue does not say that calls posted to the main queue
// have run, so tests that read what a slot recorded also drain that queue with RunUntilIdle before
// they look.
bool Idle() { return hbe::AsyncQueueManager::IsIdle(); }

/// Reaches the prologue of offline renders.
class RenderingSession : public app::MultitrackDocument {
public:
    // The using-declaration below makes StopPlayerForOfflineRender callable from a test, which can
    // then run the first step of an offline render without rendering anything.
    RenderingSession()
        : MultitrackDocument(new app::AssetSpecifier(u"/s/Render.hvsx"), 48000, zvmediatypes::CreateStereoChannelLayout())
    {
    }
    using MultitrackDocument::StopPlayerForOfflineRender;
};

// Each test works on a fresh session. Jobs run on worker threads while their results arrive on the
// main thread, so a test has to pump for a condition and cannot simply read a result after
// starting a job.
class MultitrackDocumentJobs : public ::testing::Test {
protected:
    void SetUp() override { session = NewSession(48000); }
    void TearDown() override
    {
        // The order matters: jobs end first, then the calls they posted are run, and only then is
        // the session closed. Otherwise a late call from one test could run in the next. The
        // session is null here after the test that closes it itself.
        EXPECT_TRUE(PumpUntil(Idle));
        asynctest::MainQueue().RunUntilIdle();
        if (session)
            session->SetDocumentReadyForClose();
    }

    SessionPtr session;
};

// Two jobs are started back to back. The first is held inside its run, which makes the waiting
// state of the second observable, and then let go to show that the second follows without further
// help.
TEST_F(MultitrackDocumentJobs, SessionJobsRunOneAtATimeInStartOrderAndOnlyOnce)
{
    Journal journal;
    const boost::intrusive_ptr<BlockingOperation> first = new BlockingOperation("first", &journal);
    const boost::intrusive_ptr<TestOperation> second = new TestOperation("second", &journal);
    // Run order and end order are recorded apart: the operations write to the journal when they
    // run, the slots to this list when they are told of the end. Both have to come out as first,
    // second.
    std::vector<std::string> ends;
    session->StartAsyncOperation(first, [&](hbe::AsyncOperationPtr) { ends.push_back("first"); }, 50);
    session->StartAsyncOperation(second, [&](hbe::AsyncOperationPtr) { ends.push_back("second"); }, 50);
    // Without this wait the status check below could pass merely because no worker had picked up
    // anything yet. With the first job known to be inside its run, NotStarted means that the
    // second is held back.
    ASSERT_TRUE(PumpUntil([&] { return first->inside.load(); }));
    EXPECT_EQ(second->GetOperationStatus(), hbe::kAsyncOperationStatus_NotStarted) << "waits behind the first";
    // The host calling in as well changes nothing.
    session->StartDeferredAsyncOperation();
    EXPECT_EQ(second->runs, 0);

    first->Release();
    ASSERT_TRUE(PumpUntil([&] { return second->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed; }));
    // By now nothing is left to start, so this call would show up as a second run of the finished
    // job if the session still kept it in its queue.
    session->StartDeferredAsyncOperation();
    ASSERT_TRUE(PumpUntil(Idle));
    asynctest::MainQueue().RunUntilIdle();
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"run first", "run second"}));
    EXPECT_EQ(ends, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(second->runs, 1);
    EXPECT_FALSE(session->IsBusy());
}

// The session job is visible from the wave documents as well: while it runs, each file played by a
// clip reports that same job and is busy.
TEST_F(MultitrackDocumentJobs, ASessionJobIsAnExternalJobOfEveryFileItPlays)
{
    const TrackPtr track = AddTrack(session);
    // Three documents rather than one, so that marking just the first or the last would be
    // noticed. With i * 200 as start, the clips lie at 0 to 100, 200 to 300 and 400 to 500 and do
    // not overlap.
    const std::vector<WavePtr> waves{NewWave(), NewWave(), NewWave()};
    for (size_t i = 0; i < waves.size(); ++i)
        AddClipOf(session, track, waves[i], int64_t(i) * 200);
    const boost::intrusive_ptr<BlockingOperation> job = new BlockingOperation;
    session->StartMultitrackAsyncOperation(job);
    ASSERT_TRUE(PumpUntil([&] { return job->inside.load(); }));
    EXPECT_EQ(session->GetBusyType(), app::Document::kBusyType_Processing);
    for (const WavePtr& wave : waves) {
        EXPECT_EQ(wave->GetWaveAsset()->GetCurrentProcessingJob(false), job);
        EXPECT_TRUE(wave->IsBusy());
    }
    job->Release();
    // The wait is on the session alone and the waves are checked without further pumping, so they
    // have to be released no later than the session itself.
    ASSERT_TRUE(PumpUntil([&] { return !session->IsBusy(); }));
    for (const WavePtr& wave : waves)
        EXPECT_FALSE(wave->IsBusy());
    // These documents were made by the test, and the fixture closes its session only, so they are
    // closed here.
    for (const WavePtr& wave : waves)
        wave->SetDocumentReadyForClose();
}

// Three jobs are requested for one clip before anything is pumped. The test follows them through
// one journal that takes both the runs and the slots, because the order between the two kinds of
// line is what counts.
TEST_F(MultitrackDocumentJobs, ClipJobsRunOneAfterAnotherEachSlotBeforeTheNext)
{
    const WavePtr wave = NewWave();
    const ClipPtr clip = AddClipOf(session, AddTrack(session), wave, 0);
    // The source's busy changes announce the clip too; it turns busy once.
    int turnedBusy = 0;
    bool wasBusy = false;
    session->GetClipBusyStateChangedSignal().connect([&](boost::intrusive_ptr<hbe::Clip> changed) {
        // Adds one only on a change from idle to busy. Signals that find the clip busy, busy, idle
        // add 1, 0 and 0, while busy, idle, busy would add up to 2, so a gap between two jobs
        // would show in the total.
        turnedBusy += changed->IsBusy() && !wasBusy;
        wasBusy = changed->IsBusy();
    });

    Journal journal;
    const boost::intrusive_ptr<TestOperation> first = new TestOperation("first", &journal);
    // Fails, and has no slot: the queue goes on all the same.
    const boost::intrusive_ptr<TestOperation> second = new TestOperation("second", &journal, [](TestOperation&) {
        // The exception is how an operation reports failure from inside its work; it ends with
        // status Failed, which is checked below, and does not escape to the test.
        throw hbe::AsyncOperationException(hbe::AsyncOperationError(7, u"Render failed."));
    });
    const boost::intrusive_ptr<TestOperation> third = new TestOperation("third", &journal);
    const auto slotOf = [&journal](const char* name) {
        return [&journal, name](hbe::AsyncOperationPtr) { journal.Add(std::string("slot ") + name); };
    };
    // The flag is set beforehand so that the check after the requests can see it cleared. It has
    // to be clear once the jobs are requested, not just after they have ended.
    clip->SetActiveAudioSourceSequenceDirty(true);
    session->InvokeAsyncOperationForClip(clip, first, slotOf("first"), true);
    session->InvokeAsyncOperationForClip(clip, second, {}, true);
    session->InvokeAsyncOperationForClip(clip, third, slotOf("third"), true);
    // Nothing has been pumped since the requests, so these checks show what the calls do by
    // themselves: the first job becomes the active one at once and the other two wait in the
    // queue.
    EXPECT_EQ(clip->GetActiveProcessingJob(), first);
    EXPECT_TRUE(clip->HasQueuedJobs());
    EXPECT_TRUE(clip->IsBusy());
    EXPECT_FALSE(clip->IsActiveAudioSourceSequenceDirty()) << "a stretch render under way";

    ASSERT_TRUE(PumpUntil([&] { return third->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed; }));
    ASSERT_TRUE(PumpUntil(Idle));
    asynctest::MainQueue().RunUntilIdle();
    // "slot first" stands before "run second": a job does not start until the slot of the one
    // before it has returned. The failed job still writes its run line, and has no slot line
    // because it was given an empty slot.
    EXPECT_EQ(journal.Lines(),
              (std::vector<std::string>{"run first", "slot first", "run second", "run third", "slot third"}));
    EXPECT_EQ(second->GetOperationStatus(), hbe::kAsyncOperationStatus_Failed);
    EXPECT_EQ(turnedBusy, 1);
    EXPECT_FALSE(clip->HasQueuedJobs());
    // The last job stays the active one after it has completed. A pointer here therefore does not
    // mean that work is under way; the job's status or the clip's busy state tells that.
    EXPECT_EQ(clip->GetActiveProcessingJob(), third);
    wave->SetDocumentReadyForClose();
}

// A waiting job is cancelled by its hash and a newer one with the same hash takes its place. The
// cancelled job must not run, but whoever asked for it still has to learn of its end.
TEST_F(MultitrackDocumentJobs, AWaitingJobReplacedByHashEndsCancelledAndItsSlotHearsOnce)
{
    const ClipPtr clip = AddClip(session, AddTrack(session), 0, 100);
    Journal journal;
    const zvcore::utility::Guid hash = zvcore::utility::Guid::Create();
    const boost::intrusive_ptr<TestOperation> running = new TestOperation("running", &journal);
    const boost::intrusive_ptr<TestOperation> replaced = new TestOperation("replaced", &journal);
    const boost::intrusive_ptr<TestOperation> newer = new TestOperation("newer", &journal);
    // Both carry the same hash, which is why newer is requested only after the cancel below.
    // Requested earlier, it would be a waiting job with a matching hash too.
    replaced->SetHash(hash);
    newer->SetHash(hash);
    const auto slotOf = [&journal](const char* name) {
        return [&journal, name](hbe::AsyncOperationPtr ended) {
            // The outcome and the thread become part of the line, so one exact comparison covers
            // all of it. A slot called from a worker would give "slot replaced cancelled off the
            // main thread" and match none of the expected lines.
            journal.Add(std::string("slot ") + name + (ended->GetOperationStatus() == hbe::kAsyncOperationStatus_Cancelled
                                                           ? " cancelled"
                                                           : "") +
                        (zvcore::threads::CurrentThreadIsMainThread() ? "" : " off the main thread"));
        };
    };
    session->InvokeAsyncOperationForClip(clip, running, slotOf("running"), false);
    session->InvokeAsyncOperationForClip(clip, replaced, slotOf("replaced"), false);
    session->CancelQueuedOperationsWithHash(clip, hash, true);
    // Checked without pumping in between: a waiting job has no run to wind down, so its status
    // changes within the cancel call.
    EXPECT_EQ(replaced->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled) << "ended at once";
    EXPECT_FALSE(clip->HasQueuedJobs());
    session->InvokeAsyncOperationForClip(clip, newer, slotOf("newer"), false);
    ASSERT_TRUE(PumpUntil([&] { return newer->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed; }));
    ASSERT_TRUE(PumpUntil(Idle));
    asynctest::MainQueue().RunUntilIdle();
    const std::vector<std::string> lines = journal.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "slot replaced cancelled"), 1) << "told once, never run";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "run replaced"), 0);
    // The lines of the cancelled job are taken out before the order is compared. The test fixes
    // that its slot is told once, not where that falls among the lines of the running job.
    std::vector<std::string> others;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(others),
                 [](const std::string& line) { return line.find("replaced") == std::string::npos; });
    EXPECT_EQ(others, (std::vector<std::string>{"run running", "slot running", "run newer", "slot newer"}));
    EXPECT_EQ(clip->GetActiveProcessingJob(), newer);
}

// Here the clip has no source document that could turn busy. Its jobs have to run and report their
// ends all the same, while the clip itself neither signals nor shows a busy state.
TEST_F(MultitrackDocumentJobs, AClipWithoutAWaveDocumentStillRunsItsJobs)
{
    const ClipPtr clip = AddClip(session, AddTrack(session), 0, 100);
    int busySignals = 0;
    session->GetClipBusyStateChangedSignal().connect([&](boost::intrusive_ptr<hbe::Clip>) { ++busySignals; });
    int ends = 0;
    const boost::intrusive_ptr<TestOperation> first = new TestOperation("first");
    const boost::intrusive_ptr<TestOperation> second = new TestOperation("second");
    session->InvokeAsyncOperationForClip(clip, first, [&](hbe::AsyncOperationPtr) { ++ends; }, false);
    session->InvokeAsyncOperationForClip(clip, second, [&](hbe::AsyncOperationPtr) { ++ends; }, false);
    // Waiting for the slots and not for the operations' status means that both ends have been
    // delivered when the checks below run. A plain counter is enough, as slots are called on the
    // main thread.
    ASSERT_TRUE(PumpUntil([&] { return ends == 2; }));
    EXPECT_EQ(busySignals, 0);
    EXPECT_FALSE(clip->IsBusy());
    // Null operations and clips are ignored.
    session->InvokeAsyncOperationForClip(clip, nullptr, {}, false);
    session->InvokeAsyncOperationForClip(nullptr, new TestOperation("unused"), {}, false);
    EXPECT_EQ(clip->GetActiveProcessingJob(), second);
}

// Each row runs one job named Mix and compares the alert type, the whole alert text and the
// beginning of the status line.
TEST_F(MultitrackDocumentJobs, AnEndedJobLeavesItsStatusAndAnAlertOfItsErrorOrWarnings)
{
    struct Row {
        const char* what;
        std::function<void(TestOperation&)> work;
        app::Document::AlertType type;
        std::u16string alert;
        // Only the beginning of the status message. The text after "completed in" depends on how
        // the run went and is not compared.
        std::u16string status;
    };
    const Row rows[] = {
        {"an error",
         [](TestOperation& op) {
             op.AddWarning(u"Clipped.");
             // The warning is added before the throw and still reaches the alert, behind the error
             // text. When there is no error, that first part is empty, which is why the alert of
             // the next row begins with a line break.
             throw hbe::AsyncOperationException(hbe::AsyncOperationError(7, u"The disk is full."));
         },
         app::Document::kAlertType_Error, u"The disk is full.\nWarnings:\nClipped.\n", u"Mix failed to complete"},
        {"two warnings",
         [](TestOperation& op) {
             op.AddWarning(u"Clipped.");
             op.AddWarning(u"A file is missing.");
         },
         app::Document::kAlertType_Warning, u"\nWarnings:\nClipped.\nA file is missing.\n", u"Mix completed in"},
        {"neither", {}, app::Document::kAlertType_None, u"", u"Mix completed in"},
    };
    for (const Row& row : rows) {
        // The alert of the previous row would otherwise satisfy the wait below before the new job
        // had ended, and would then be compared with the wrong row.
        session->ClearAlert(true);
        const boost::intrusive_ptr<TestOperation> job = new TestOperation("Mix", nullptr, row.work);
        session->StartMultitrackAsyncOperation(job);
        // Either condition ends the wait: the row without error or warnings raises no alert, and a
        // session that shows an alert need not have given up its busy type yet.
        ASSERT_TRUE(PumpUntil([&] { return !session->GetBusyType() || session->GetAlertType(); })) << row.what;
        ASSERT_TRUE(PumpUntil(Idle));
        EXPECT_EQ(session->GetAlertType(), row.type) << row.what;
        EXPECT_EQ(session->GetAlertMessage(), row.alert) << row.what;
        // With 0 as the start position, rfind can match only at the very beginning, so a result of
        // 0 means that the message starts with row.status. It does not search the rest of the
        // string.
        EXPECT_EQ(session->GetStatusMessage().first.rfind(row.status, 0), 0u) << row.what;
    }
}

// Stopping the player for an offline render switches input monitoring off and remembers that it
// was on; resetting the renderer brings it back. The test checks who may do this and how often.
TEST_F(MultitrackDocumentJobs, TheRendererIsResetOnlyForTheActiveSession)
{
    app::DocumentManager& manager = app::DocumentManager::Get();
    app::Transport& transport = app::Transport::Get();
    const boost::intrusive_ptr<RenderingSession> rendering = new RenderingSession;
    // The fixture's session is closed and replaced by one whose render prologue can be called.
    // Since the member is reassigned, TearDown closes the new one.
    session->SetDocumentReadyForClose();
    session = rendering;
    const SessionPtr other = NewSession(48000);
    manager.AddDocuments({session, other});
    manager.SetActiveDocument(session);

    // A render switched monitoring off; the session that is not active leaves it so.
    boost::intrusive_ptr<zvplayer::Player> player = session->GetAsset()->CreatePlayer();
    transport.SetPlayer(player, nullptr);
    // Monitoring has to be on before the stop, otherwise there would be nothing to switch off and
    // nothing to restore later.
    player->SetInputMonitoring(true);
    rendering->StopPlayerForOfflineRender();
    EXPECT_FALSE(player->IsInputMonitoring());
    other->ResetMultitrackRenderer();
    EXPECT_FALSE(player->IsInputMonitoring());
    EXPECT_EQ(transport.GetPlayer(), player);

    const auto stream = boost::dynamic_pointer_cast<hbe::MultitrackSequencePlaybackStream>(player->GetMasterPlaybackStream());
    ASSERT_TRUE(stream);
    // Refresh gives the renderer a snapshot. Without it HasSnapshot could be false from the start,
    // and the check after the reset would prove nothing.
    ASSERT_TRUE(stream->GetMultitrackSequenceRenderer()->Refresh());
    session->ResetMultitrackRenderer();
    EXPECT_FALSE(stream->GetMultitrackSequenceRenderer()->HasSnapshot());
    EXPECT_TRUE(player->IsInputMonitoring());
    // Once: the flag went with it.
    player->SetInputMonitoring(false);
    // Monitoring was on before the render, but that memory was used up by the first reset. This
    // second reset must leave the value that has been set since.
    session->ResetMultitrackRenderer();
    EXPECT_FALSE(player->IsInputMonitoring());

    // Without a player the transport gets a new one.
    transport.SetPlayer(nullptr, nullptr);
    session->ResetMultitrackRenderer();
    EXPECT_TRUE(transport.GetPlayer());
    // The local pointer still holds the old player, so its address cannot have been given to the
    // new one and unequal pointers do mean another object.
    EXPECT_NE(transport.GetPlayer(), player);

    // The manager and the transport are shared by the whole process, so the test takes its
    // documents and its player out of them again.
    manager.RemoveDocument(other);
    manager.RemoveDocument(session);
    transport.SetPlayer(nullptr, nullptr);
}

// The session goes away while one clip job is inside its run and another waits. The test keeps the
// clip and both operations alive, so it can still look at them afterwards.
TEST_F(MultitrackDocumentJobs, AClosedSessionIsNotReachedByItsClipJobs)
{
    const WavePtr wave = NewWave();
    const ClipPtr clip = AddClipOf(session, AddTrack(session), wave, 0);
    const boost::intrusive_ptr<BlockingOperation> running = new BlockingOperation;
    const boost::intrusive_ptr<TestOperation> waiting = new TestOperation("waiting");
    bool heard = false;
    session->InvokeAsyncOperationForClip(clip, running, [&](hbe::AsyncOperationPtr) { heard = true; }, false);
    session->InvokeAsyncOperationForClip(clip, waiting, [&](hbe::AsyncOperationPtr) { heard = true; }, false);
    // The first job must really be running when the session closes. If it were still waiting,
    // closing would cancel it as well and the case of a late end would not be covered.
    ASSERT_TRUE(PumpUntil([&] { return running->inside.load(); }));

    session->SetDocumentReadyForClose();
    session.reset();
    EXPECT_FALSE(clip->HasQueuedJobs()) << "the queue went with the session";
    EXPECT_EQ(waiting->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    // The running job is let go only now, so that its end is reported when there is no session
    // left to receive it.
    running->Release();
    ASSERT_TRUE(PumpUntil(Idle));
    asynctest::MainQueue().RunUntilIdle();
    // Neither slot is called: not that of the job which ran to its end, nor that of the waiting
    // one. This differs from a cancel by hash on an open session, where the slot is told.
    EXPECT_FALSE(heard);
    EXPECT_EQ(waiting->runs, 0);
    wave->SetDocumentReadyForClose();
}

} // namespace

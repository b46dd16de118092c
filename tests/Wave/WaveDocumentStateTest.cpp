// What a waveform document answers about closing, playing and its dirty state, and how it follows
// its asset: a new format, new audio, a job that ran when it was made.
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Asset/AssetSpecifier.h"
#include "Metadata/Metadata.h"
#include "Transport/TransportDocumentAccess.h"
#include "Wave/WaveDocumentSignals.h"
#include "Wave/WaveTransportDocumentAccess.h"
#include "WaveDocumentTestSupport.h"
#include "WaveEffectsTestSupport.h"
#include "hbe/AudioHvComp.h"
#include "hbe/PlioxFileWrapper.h"
#include "zvaudiodevice/AudioDevice.h"
#include "zvplayer/Player.h"

namespace {

using namespace wavedoctest;
using app::Document;
using app::WaveDocument;
using hbe::AsyncQueueManager::kQueue_Normal;
using hbe::AsyncQueueManager::kQueue_Preview;

// Fixture that puts a document into a chosen situation: with a job held at a gate, with a file
// being conformed, or with a player bound to the transport. The gates let a test ask its questions
// while the work is certainly unfinished.
class WaveDocumentState : public WaveDocumentTest {
protected:
    // None leaves the asset idle. Processing enters through StartNewJob, while External and
    // Preview share AddNewExternalJob and differ in its flag and in the queue used.
    enum class JobKind { None, Processing, External, Preview };

    /// Hands the job to the document's asset as that kind of job and queues it.
    static void Start(const WaveDocumentPtr& document, const assettest::JobPtr& job, JobKind kind)
    {
        app::WaveAsset& asset = *document->GetWaveAsset();
        if (kind == JobKind::Processing)
            asset.StartNewJob(job);
        else
            asset.AddNewExternalJob(job, kind == JobKind::Preview);
        // The asset is given the job before the queue is, so it already knows the job when a
        // worker picks it up. A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_TRUE(hbe::AsyncQueueManager::Queue(job, kind == JobKind::Preview ? kQueue_Preview : kQueue_Normal));
    }
    // Lets a gated job run on and pumps until its end has been delivered, so that checks made
    // afterwards see the asset without the job.
    static void Finish(const assettest::JobPtr& job)
    {
        job->Open();
        ASSERT_TRUE(assettest::PumpUntil([&] { return job->delivered.load(); }));
    }

    /// A wave asset of a file being conformed by a reader that stops at the gate after
    /// `framesBeforeGate` frames.
    boost::intrusive_ptr<app::WaveAsset> ConformingAsset(const boost::intrusive_ptr<wavetest::GatedReader>& reader)
    {
        // The path and the audio both come from the reader, so the caller's gate decides how far
        // the conform gets.
        hbe::PlioxFileWrapper wrapper = wavetest::WrapperOf(
            reader, hbe::PlioxHandlerID(wavetest::Native(hbe::PlioxHost::kNativePlugin_LSF)));
        return wavetest::AsWave(app::WaveAsset::Create(new app::AssetSpecifier(zvcore::UTF8to16(reader->GetPath())),
                                                       wrapper, new app::Metadata));
    }

    /// Binds a player of the document's asset to the transport, in the state given.
    static boost::intrusive_ptr<zvplayer::Player> BindPlayer(const WaveDocumentPtr& document,
                                                             zvplayer::Player::State state, bool recording)
    {
        boost::intrusive_ptr<zvplayer::Player> player = document->GetWaveAsset()->CreatePlayer();
        // The state is set before the player is bound, so the transport meets it already playing
        // or recording.
        player->SetState(state, recording);
        app::Transport::Get().SetPlayer(player, nullptr);
        return player;
    }
};

TEST_F(WaveDocumentState, CanCloseUnlessAJobOtherThanAConformRunsOrItRecords)
{
    struct Case {
        const char* name;
        JobKind job;
        bool recording;
        bool canClose;
    };
    // The player is playing in each case, also in the idle one that can close, so playing by
    // itself does not hold a document open.
    for (const Case& c : {Case{"idle", JobKind::None, false, true}, Case{"processing job", JobKind::Processing, false, false},
                          Case{"external job", JobKind::External, false, false},
                          Case{"preview job", JobKind::Preview, false, false},
                          Case{"recording without a job", JobKind::None, true, false}}) {
        SCOPED_TRACE(c.name);
        WaveDocumentPtr document = NewDocument(1000);
        document->Activate();
        BindPlayer(document, zvplayer::Player::kState_Playing, c.recording);
        // The job is made for every case but started only when the case asks for one.
        assettest::JobPtr job(new assettest::GatedJob(c.name));
        if (c.job != JobKind::None)
            Start(document, job, c.job);
        EXPECT_EQ(document->CanClose(), c.canClose);
        if (c.job != JobKind::None)
            Finish(job);
        // With the job ended and the player unbound, each case must be able to close again, so a
        // refusal lasts no longer than its cause.
        app::Transport::Get().SetPlayer(nullptr, nullptr);
        EXPECT_TRUE(document->CanClose()) << "idle again";
    }
}

TEST_F(WaveDocumentState, CanCloseWhileTheFileIsConformed)
{
    // The reader gives 1000 of its 20000 frames and then waits, which keeps the conform unfinished
    // while the document is asked.
    boost::intrusive_ptr<wavetest::GatedReader> reader(new wavetest::GatedReader(PathOf("take.flac"), 2, 20000, 1000));
    WaveDocumentPtr document = AsWave(WaveDocument::Create(ConformingAsset(reader)));
    ASSERT_TRUE(document->GetWaveAsset()->IsDecompressing());
    EXPECT_TRUE(document->CanClose());
    reader->gate.Open();
    // The conform is run to its end here, so no worker is still reading when the test's objects go
    // away.
    ASSERT_TRUE(assettest::PumpUntil([&] { return !document->GetWaveAsset()->IsDecompressing(); }));
}

TEST_F(WaveDocumentState, PlayableUnlessAJobOtherThanAPreviewRunsOrTheRateCannotBeRendered)
{
    struct Case {
        const char* name;
        JobKind job;
        float highestRenderedRate;
        bool playable;
    };
    // A preview job is the case where the two answers part: it keeps the document from closing in
    // the test above but leaves it playable here.
    for (const Case& c : {Case{"idle", JobKind::None, 192000.0f, true},
                          Case{"processing job", JobKind::Processing, 192000.0f, false},
                          Case{"external job", JobKind::External, 192000.0f, false},
                          Case{"preview job only", JobKind::Preview, 192000.0f, true},
                          Case{"rate not rendered", JobKind::None, 44100.0f, false}}) {
        SCOPED_TRACE(c.name);
        // The documents are at 48000 Hz, which lies between 6000 and 192000 but above 44100, so
        // only the last case is refused for its rate. The range belongs to a shared instance and
        // is set anew for each case.
        zvplayer::AudioDeviceRenderer::Instance().SetRenderableSampleRates(6000.0f, c.highestRenderedRate);
        WaveDocumentPtr document = NewDocument(1000);
        assettest::JobPtr job(new assettest::GatedJob(c.name));
        if (c.job != JobKind::None)
            Start(document, job, c.job);
        EXPECT_EQ(document->IsPlayable(), c.playable);
        if (c.job != JobKind::None)
            Finish(job);
    }
}

TEST_F(WaveDocumentState, SlotEffectsMakeItDirtyUnlessActiveInFavoriteEditModeWhereTheRackAtTheModeChangeCounts)
{
    // Outside favorite edit mode, or inactive, any slot effect makes the document dirty. An active
    // document in favorite edit mode is dirty when its rack held slot effects as the edit mode
    // last changed, or as its history and flags make it: effects put in or taken out later do
    // not count.
    struct Case {
        const char* name;
        bool active;
        bool favoriteEditMode;
        bool explicitlyDirty;
        bool slotsAtModeChange; ///< the rack holds a slot effect when the edit mode changes
        bool slotsNow;          ///< and when the document is asked
        bool dirty;
    };
    for (const Case& c : {
             Case{"favorite, active, clean", true, true, false, false, false, false},
             Case{"favorite, active, dirty", true, true, true, false, false, true},
             Case{"favorite, inactive, clean", false, true, false, false, false, false},
             Case{"favorite, inactive, dirty", false, true, true, false, false, true},
             Case{"plain, active, clean", true, false, false, false, false, false},
             Case{"plain, active, dirty", true, false, true, false, false, true},
             Case{"plain, active, slot effects", true, false, false, true, true, true},
             Case{"plain, inactive, slot effects", false, false, false, true, true, true},
             Case{"favorite, inactive, slot effects", false, true, false, false, true, true},
             Case{"favorite, active, slot effects at the change", true, true, false, true, true, true},
             Case{"favorite, active, slot effects taken out since", true, true, false, true, false, true},
             Case{"favorite, active, slot effects put in since", true, true, false, false, true, false},
             Case{"favorite, active, slot effects put in since, dirty", true, true, true, false, true, true},
         }) {
        SCOPED_TRACE(c.name);
        WaveDocumentPtr document = NewDocument(0, c.explicitlyDirty);
        // Activation comes before the mode change below, because what counts in favorite edit mode
        // depends on the document being active.
        if (c.active)
            document->Activate();
        const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = document->GetWaveAsset()->GetEffectsRack();
        ASSERT_TRUE(rack);
        // Fills or empties slot 3. Passing false hands over a null effect, which clears what an
        // earlier call put there.
        const auto setSlots = [&](bool effects) {
            const boost::intrusive_ptr<hbe::AudioHvComp> effect =
                effects ? hbe::AudioHvComp::Create(wavefxtest::Amplify(6.0f)) : nullptr;
            ASSERT_TRUE(rack->SetSlotInfo(3, {effect}));
        };
        // The order of these four steps is the case itself. With slots empty at the change and
        // filled afterwards, an active document in favorite edit mode stays clean; filled at the
        // change and emptied afterwards, it stays dirty.
        setSlots(c.slotsAtModeChange);
        hbe::AudioHvCompRack::SetIsFavoriteEditMode(c.favoriteEditMode);
        // The flag is set before the signal goes out, so a listener that reads it sees the new
        // mode. The plain cases send the signal too, with the flag at false.
        app::DocumentManager::Get().GetEffectsRackEditModeChangedSignal()();
        setSlots(c.slotsNow);
        EXPECT_EQ(document->IsDirty(Document::kDirtyState_Any), c.dirty);
        // Slot effects and explicit dirtiness count as audio changes, so the narrower question
        // must give the same answer as the general one.
        EXPECT_EQ(document->IsDirty(Document::kDirtyState_Audio), c.dirty);
        // The flag is static and shared by all racks, so it is put back before the next case or
        // test makes a document.
        hbe::AudioHvCompRack::SetIsFavoriteEditMode(false);
    }
}

TEST_F(WaveDocumentState, ANameChangeIsReportedAsADirtyStateChange)
{
    WaveDocumentPtr document = NewDocument();
    int reports = 0;
    // One number holds both kinds of report: a clean one adds 1 and a dirty one adds 100. A total
    // of 1 thus means a single clean report, while 2 would be two clean ones and 101 one of each.
    boost::signals2::scoped_connection heard =
        document->GetDirtyStateChangedSignal().connect([&](bool, bool now) { reports += now ? 100 : 1; });
    // The asset's signal is sent by hand; no name really changes, so only the document's reaction
    // is tested.
    document->GetWaveAsset()->GetNameChangedSignal()(document->GetWaveAsset());
    EXPECT_EQ(reports, 1) << "one report, clean";
}

TEST_F(WaveDocumentState, AFormatChangeGivesTheTransportANewPlayerOnlyWhileActive)
{
    for (bool active : {false, true}) {
        SCOPED_TRACE(active ? "active" : "inactive");
        WaveDocumentPtr document = NewDocument(2000);
        // The inactive pass clears the effects rack context, so that the check for no document in
        // it is not met by one left from elsewhere.
        if (active)
            document->Activate();
        else
            app::EffectsRackContext::GetInstance().SetContext(nullptr, nullptr, nullptr, {});
        // The old player starts out playing, so its state afterwards shows whether the document
        // stopped it.
        const boost::intrusive_ptr<zvplayer::Player> old = BindPlayer(document, zvplayer::Player::kState_Playing, false);

        const auto sequence = document->GetWaveAsset()->GetAudioSourceSequence(false);
        hbe::AudioSelection audio;
        ASSERT_TRUE(sequence->CopyAllBlocksInTimeRange(audio, 0, -1));
        // Only the rate changes, from 48000 to 44100. The audio is copied out first because the
        // new format is set together with the content.
        ASSERT_TRUE(sequence->SetNewFormat(hbe::AudioFormat::CreateDefaultAudioFormat(2, 44100), audio));

        app::Transport& transport = app::Transport::Get();
        if (active) {
            // An active document stops the old player and puts a new one in its place. An inactive
            // one must leave both the player and the rack context alone, since the transport may
            // be serving another document.
            EXPECT_TRUE(old->IsStopped());
            ASSERT_TRUE(transport.GetPlayer());
            EXPECT_NE(transport.GetPlayer(), old);
            EXPECT_EQ(app::EffectsRackContext::GetInstance().GetDocument(), document);
            EXPECT_EQ(app::EffectsRackContext::GetInstance().GetRack(), document->GetWaveAsset()->GetEffectsRack());
        } else {
            EXPECT_TRUE(old->IsPlaying());
            EXPECT_EQ(transport.GetPlayer(), old);
            EXPECT_FALSE(app::EffectsRackContext::GetInstance().GetDocument());
        }
        // The transport is shared, so the player is unbound before the next pass makes its own
        // document.
        transport.SetPlayer(nullptr, nullptr);
    }
}

TEST_F(WaveDocumentState, AnAudioChangeMakesThePreviewTheMainAudioAgain)
{
    WaveDocumentPtr document = NewDocument(5000);
    app::DocumentManager::Get().AddDocuments({document});
    // The document has to be the active one, as no preview is built without an active document.
    app::DocumentManager::Get().SetActiveDocument(document);
    app::WaveAsset& asset = *document->GetWaveAsset();
    const auto main = asset.GetAudioSourceSequence(false);
    int updates = 0, changes = 0;
    boost::signals2::scoped_connection updated =
        document->GetPreviewSequenceUpdatedSignal().connect([&](WaveDocumentPtr from) {
            EXPECT_EQ(from, document);
            ++updates;
        });
    boost::signals2::scoped_connection changing = document->GetPreviewSequenceChangingSignal().connect(
        [&](WaveDocumentPtr, bool, bool) { ++changes; });

    // Without a preview sequence there is nothing to refresh.
    AppendAudio(*main, 1000);
    EXPECT_FALSE(asset.HasAudioPreviewSequence());
    EXPECT_EQ(updates, 0);

    // The preview starts empty, so any audio found in it below was put there by the document's
    // reaction to the append.
    asset.SetAudioPreviewSequence(hbe::AudioSourceSequence::CreateEmpty(u"preview", Stereo48k()));
    AppendAudio(*main, 3000, 0.5f);
    const auto preview = asset.GetAudioSourceSequence(true);
    ASSERT_TRUE(preview);
    // The main audio is now 5000 + 1000 + 3000 = 9000 frames long. The preview must hold all of
    // it, not just the 3000 frames appended since it was set.
    ASSERT_EQ(preview->GetDuration(), main->GetDuration());
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(wavetest::Samples(*preview, c), wavetest::Samples(*main, c)) << c;
    hbe::AudioSelection mainBlocks, previewBlocks;
    ASSERT_TRUE(main->CopyAllBlocksInTimeRange(mainBlocks, 0, -1));
    ASSERT_TRUE(preview->CopyAllBlocksInTimeRange(previewBlocks, 0, -1));
    for (int c = 0; c < 2; ++c) {
        const auto& a = mainBlocks[unsigned(c)].GetBlocks();
        const auto& b = previewBlocks[unsigned(c)].GetBlocks();
        // Equal sizes are asserted first, because the loop indexes both lists with the same i.
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].block, b[i].block) << "shared, not copied";
            EXPECT_EQ(a[i].offset, b[i].offset);
            EXPECT_EQ(a[i].length, b[i].length);
        }
    }
    EXPECT_EQ(updates, 1) << "the preview with nothing to apply is the audio as it is";
    EXPECT_EQ(changes, 0) << "no preview was active before either";
}

TEST_F(WaveDocumentState, ThePreviewIsBuiltOnlyWithAnAssetAndAnActiveDocument)
{
    // The document is neither in the manager nor activated yet, which the first call below relies
    // on.
    WaveDocumentPtr document = NewDocument(4000);
    int updates = 0;
    boost::signals2::scoped_connection updated =
        document->GetPreviewSequenceUpdatedSignal().connect([&](WaveDocumentPtr) { ++updates; });
    document->CreatePreviewSequence(nullptr, true);
    EXPECT_FALSE(document->GetWaveAsset()->HasAudioPreviewSequence()) << "no document is active";

    app::DocumentManager::Get().AddDocuments({document});
    app::DocumentManager::Get().SetActiveDocument(document);
    // The same null argument now gives a preview, so it was the lack of an active document that
    // stopped the first call.
    document->CreatePreviewSequence(nullptr);
    ASSERT_TRUE(document->GetWaveAsset()->HasAudioPreviewSequence());
    const auto preview = document->GetWaveAsset()->GetAudioSourceSequence(true);
    EXPECT_EQ(wavetest::Samples(*preview, 0), wavetest::Samples(*document->GetWaveAsset()->GetAudioSourceSequence(false), 0));
    EXPECT_EQ(updates, 1);

    // A pending preview job is cancelled when the preview goes back to the plain audio.
    assettest::JobPtr job(new assettest::GatedJob("Preview"));
    // The job waits at its gate, so it is certainly still pending when the preview is asked for
    // again.
    Start(document, job, JobKind::Preview);
    document->CreatePreviewSequence(nullptr);
    EXPECT_EQ(job->cancels.load(), 1);
    // The gate is not opened in this test: the cancel alone must bring the job to its end.
    ASSERT_TRUE(assettest::PumpUntil([&] { return job->delivered.load(); }));
    // This compares the sequence objects, not their samples, so whoever holds the preview sequence
    // keeps a valid one when it is renewed.
    EXPECT_EQ(preview, document->GetWaveAsset()->GetAudioSourceSequence(true)) << "the same preview sequence, renewed";
    EXPECT_EQ(updates, 2);

    // A document without an asset has nothing to preview, and the call must simply return.
    WaveDocumentPtr empty = AsWave(WaveDocument::Create(boost::intrusive_ptr<app::WaveAsset>()));
    empty->CreatePreviewSequence(nullptr);
    empty->SetDocumentReadyForClose();
}

// One way for a conform to end. The reader stops at the gate after framesBeforeGate of its frames;
// closes and dirty are what the document must show once the job is over.
struct CreationJobCase {
    const char* name;
    bool cancel;
    int64_t frames;
    int64_t framesBeforeGate;
    bool closes;
    bool dirty;
};

// GoogleTest finds this through the argument's type and prints the case by name instead of by its
// bytes.
void PrintTo(const CreationJobCase& c, std::ostream* os) { *os << c.name; }

// Adds the parameter to the state fixture, so the TEST_P below can use its helpers.
class JobAtCreation : public WaveDocumentState, public ::testing::WithParamInterface<CreationJobCase> {};

TEST_P(JobAtCreation, IsFollowedToItsEnd)
{
    const CreationJobCase& c = GetParam();
    boost::intrusive_ptr<wavetest::GatedReader> reader(
        new wavetest::GatedReader(PathOf("take.flac"), 2, c.frames, c.framesBeforeGate));
    WaveDocumentPtr document = AsWave(WaveDocument::Create(ConformingAsset(reader)));
    const Document::AsyncOperationPtr job = document->GetWaveAsset()->GetCurrentProcessingJob(true);
    ASSERT_TRUE(job);
    int closes = 0;
    boost::signals2::scoped_connection closing = document->GetWillCloseSignal().connect([&] { ++closes; });

    // Waiting until the reader stands at the gate fixes how many frames it has given. A cancel
    // sent earlier could arrive before the 5000 frames that the second case counts on.
    ASSERT_TRUE(assettest::PumpUntil([&] { return reader->waiting.load(); }));
    if (c.cancel)
        job->Cancel();
    // The gate opens after the cancel was requested. The other way round, the conform could run to
    // its end before the cancel reached it.
    reader->gate.Open();
    ASSERT_TRUE(assettest::PumpUntil([&] { return hbe::AsyncQueueManager::IsIdle() && !document->GetWaveAsset()->IsDecompressing(); }));
    // Cancelled after 0 frames, the document asks to be closed and is clean. Cancelled after 5000
    // of 20000, it stays open and is dirty, as it holds part of the file. With 5000 of 5000 read,
    // it stays open and clean.
    EXPECT_EQ(closes, c.closes ? 1 : 0);
    EXPECT_EQ(document->IsDirty(Document::kDirtyState_Any), c.dirty);
}

// The case names become part of the test names, which GoogleTest requires to be unique and free of
// spaces; hence the joined words here.
INSTANTIATE_TEST_SUITE_P(
    Cases, JobAtCreation,
    ::testing::Values(CreationJobCase{"CancelledBeforeAnyAudioCloses", true, 20000, 0, true, false},
                      CreationJobCase{"CancelledWithAudioIsDirty", true, 20000, 5000, false, true},
                      // The reader ends at the gate, having given all its frames.
                      CreationJobCase{"CompletedKeepsItClean", false, 5000, 5000, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaveDocumentState, ADocumentClosedWhileItsFileIsConformedIsNeverReached)
{
    for (bool throughTheManager : {true, false}) {
        SCOPED_TRACE(throughTheManager ? "closed by the manager" : "only released");
        // With 0 frames before the gate, the worker waits without having given any audio.
        boost::intrusive_ptr<wavetest::GatedReader> reader(new wavetest::GatedReader(PathOf("long.flac"), 1, 100000, 0));
        WaveDocumentPtr document = AsWave(WaveDocument::Create(ConformingAsset(reader)));
        // The job is held through its own pointer, so it can still be cancelled and asked for its
        // status when the document is gone.
        const Document::AsyncOperationPtr job = document->GetWaveAsset()->GetCurrentProcessingJob(false);
        ASSERT_TRUE(assettest::PumpUntil([&] { return reader->waiting.load(); }));
        int closes = 0, removals = 0;
        boost::signals2::scoped_connection closing = document->GetWillCloseSignal().connect([&] { ++closes; });
        app::DocumentManager& manager = app::DocumentManager::Get();
        boost::signals2::scoped_connection removed =
            manager.GetDocumentsRemovedSignal().connect([&](const app::DocumentManager::DocumentList&) { ++removals; });

        if (throughTheManager) {
            manager.AddDocuments({document});
            // Closing aborts the conform and waits for its worker, which waits at the gate.
            std::thread opener([&] {
                // This needs a second thread because the test's own thread is blocked inside
                // RemoveDocument. It spins until the cancel is requested, since a gate opened
                // earlier would let the conform run on.
                while (!job->IsCancelRequested()) {
                }
                reader->gate.Open();
            });
            manager.RemoveDocument(document);
            // The thread uses the job and the reader by reference, and destroying a thread that
            // was not joined would end the program.
            opener.join();
            EXPECT_EQ(removals, 1);
        }
        // The counter stops listening here, so closes covers the time up to the release of the
        // document.
        closing.disconnect();
        document.reset();
        // The conform, cancelled before any audio, ends after the document.
        job->Cancel();
        reader->gate.Open();
        ASSERT_TRUE(assettest::PumpUntil([&] { return hbe::AsyncQueueManager::IsIdle(); }));
        EXPECT_EQ(job->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
        EXPECT_EQ(closes, 0);
        // Only the pass through the manager reports a removal, and the late end of the job must
        // not add another.
        EXPECT_EQ(removals, throughTheManager ? 1 : 0);
    }
}

} // namespace

namespace {

// The transport asks the active document through the access the start-up installs.
TEST_F(WaveDocumentState, TheTransportSeesTheActiveWaveDocument)
{
    app::InstallWaveTransportDocumentAccess();
    // The default description is given two named inputs before it is installed, so the answers
    // about recording do not depend on the inputs it has by default.
    zvaudiodevice::DeviceDescription device = zvaudiodevice::DefaultDeviceDescription();
    device.inputChannelNames = {u"In 1", u"In 2"};
    zvaudiodevice::InstallDevice(&device);
    app::Transport& transport = app::Transport::Get();
    const std::shared_ptr<app::TransportDocumentAccess>& access = app::TransportDocumentAccess::Installed();
    // The -1 marks a reason that CanRecord has not written, which the last check of this test
    // relies on.
    int32_t reason = -1, rate = 0;
    EXPECT_TRUE(transport.CanRecord(reason)) << "no document: nothing to refuse";
    EXPECT_FALSE(access->GetActiveDocumentSampleRate(rate));

    WaveDocumentPtr document = NewDocument(2000);
    app::DocumentManager::Get().AddDocuments({document});
    app::DocumentManager::Get().SetActiveDocument(document);
    EXPECT_TRUE(access->GetActiveDocumentSampleRate(rate));
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(access->GetActiveWaveDocumentEffectsRack(), document->GetWaveAsset()->GetEffectsRack());
    // With no channel selected there is nowhere to record to, so the transport refuses and fills
    // in the reason.
    ASSERT_TRUE(document->SelectAllChannels(false));
    EXPECT_FALSE(transport.CanRecord(reason));
    EXPECT_EQ(reason, 3);
    ASSERT_TRUE(document->SelectAllChannels(true));
    // The reason still holds 3 from the refusal, so it is reset to show that a successful call
    // does not write to it.
    reason = -1;
    EXPECT_TRUE(transport.CanRecord(reason));
    EXPECT_EQ(reason, -1) << "left untouched";

    // The device and the document access are shared by the whole program, so both are put back for
    // the tests that follow.
    const zvaudiodevice::DeviceDescription standard = zvaudiodevice::DefaultDeviceDescription();
    zvaudiodevice::InstallDevice(&standard);
    app::TransportDocumentAccess::Install(nullptr);
}

} // namespace

// The waveform document's identity, creation and the queries it answers from its asset.
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "Asset/AssetSpecifier.h"
#include "Constants/TypeIdentifiers.h"
#include "Metadata/Metadata.h"
#include "Recovery/CrashRecoveryManager.h"
#include "TempFolders.h"
#include "Undo/MultiUndoer.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/MarkerContainer.h"
#include "hbe/PerfSettings.h"
#include "hbe/afs/RecoveryFileReader.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/proplist/PropList.h"
#include "zvplayer/Player.h"
#include "zvplayer/PlayerSignals.h"

namespace {

using namespace wavedoctest;
using app::Document;
using app::WaveDocument;

/// A wave asset restored from a list that holds no sequence: an asset without main sequence.
class AssetWithoutSequence : public app::WaveAsset {
public:
    AssetWithoutSequence() : WaveAsset(zvcore::proplist::PropList()) {}
};

// Recovery data is tied to a process-wide manager, so the test points that manager at a temporary
// folder just long enough to create one document, then follows that document's file from creation
// to close.
TEST_F(WaveDocumentTest, IsAWaveformDocumentRecoveredAsOne)
{
    hvtest::TempDir recovery;
    app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir(zvcore::UTF8to16(recovery.Path().string())));
    WaveDocumentPtr document = NewDocument();
    // An empty Dir goes back in as soon as the document exists, so the temporary folder is not
    // left set in the singleton. The file already written stays in place, and the checks below
    // still find it.
    app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir());

    EXPECT_EQ(document->GetType(), app::kWaveDocumentID);
    // Its first crash-recovery data is written as it is made.
    std::vector<std::filesystem::path> files;
    // The walk is recursive and goes by extension alone, so the test depends neither on the
    // subfolder nor on the file name, only on there being exactly one such file. The size
    // assertion must come before files[0] is used.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(recovery.Path()))
        if (entry.path().extension() == ".hvrecovery")
            files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    hbe::afs::RecoveryFileReader reader(zvcore::filesupport::File(zvcore::UTF8to16(files[0].string())));
    EXPECT_EQ(reader.GetTypeIdentifier(), u"WaveDocument");
    document->SetDocumentReadyForClose();
    EXPECT_FALSE(std::filesystem::exists(files[0])) << "closing ends crash recovery";
}

TEST_F(WaveDocumentTest, ANewDocumentIsDirtyOnlyWhenAsked)
{
    // Both values run through the same checks, so the flag is shown to change the dirty state and
    // nothing else: the duration, the format and the single undo entry are the same either way.
    for (bool markDirty : {true, false}) {
        WaveDocumentPtr document = NewDocument(0, markDirty);
        ASSERT_TRUE(document->GetWaveAsset());
        EXPECT_EQ(document->GetAsset(), document->GetWaveAsset());
        EXPECT_EQ(document->IsDirty(Document::kDirtyState_Any), markDirty);
        EXPECT_EQ(document->GetDuration(), 0);
        EXPECT_EQ(document->GetAudioSampleRate(), 48000);
        hbe::AudioFormat format;
        document->GetAudioFormat(format);
        EXPECT_EQ(format.GetChannelCount(), 2);
        ASSERT_TRUE(document->GetUndoer());
        EXPECT_EQ(document->GetUndoer()->size(), 1u) << "only the open action";
    }
}

TEST_F(WaveDocumentTest, KeepsAppendedFilesUntilTheAppendBegins)
{
    // Null readers are accepted along with the file name. The call returns true, yet the duration
    // stays 0, so adding a file only queues it and brings no audio into the sequence.
    WaveDocumentPtr document = NewDocument(0, false);
    EXPECT_TRUE(document->AddMediaReaderForOpenAppend(nullptr, nullptr, u"a.wav"));
    EXPECT_EQ(document->GetDuration(), 0);
}

TEST_F(WaveDocumentTest, ADocumentOfASequenceSharesItsAudio)
{
    WaveDocumentPtr source = NewDocument(3000);
    // The sequence is taken from a live document, so the new one is built from audio another
    // document still uses. The checks below want a different sequence object with equal samples
    // and the same 3000 frames.
    const auto sequence = source->GetWaveAsset()->GetAudioSourceSequence(false);
    hbe::ExtendedErrorInfo errors;
    WaveDocumentPtr copy = AsWave(WaveDocument::Create(new app::AssetSpecifier(u"/music/copy.wav"), u"copy", Stereo48k(),
                                                       nullptr, sequence, Document::kDocumentCreation_Dirty, errors,
                                                       false));
    ASSERT_TRUE(copy->GetWaveAsset());
    EXPECT_NE(copy->GetWaveAsset()->GetAudioSourceSequence(false), sequence);
    EXPECT_EQ(copy->GetDuration(), 3000);
    EXPECT_EQ(wavetest::Samples(*copy->GetWaveAsset()->GetAudioSourceSequence(false), 1), wavetest::Samples(*sequence, 1));
    EXPECT_TRUE(copy->IsDirty(Document::kDirtyState_Any)) << "the creation flags reach the base";
    EXPECT_TRUE(copy->HasAudio());
    EXPECT_FALSE(copy->HasVideo());
}

TEST_F(WaveDocumentTest, WithoutAnAssetTheDocumentIsEmpty)
{
    // Creation with a null asset still returns a document. Each query below must therefore handle
    // the absent asset itself and give an empty answer: null, 0 or false.
    WaveDocumentPtr document = AsWave(WaveDocument::Create(boost::intrusive_ptr<app::WaveAsset>()));
    EXPECT_FALSE(document->GetAsset());
    EXPECT_FALSE(document->GetWaveAsset());
    EXPECT_EQ(document->GetDuration(), 0);
    EXPECT_EQ(document->GetAudioSampleRate(), 0);
    // The format starts as stereo at 48 kHz on purpose. If GetAudioFormat left its argument
    // untouched when there is no asset, the comparison with a default AudioFormat would fail;
    // starting from a default one would hide that.
    hbe::AudioFormat format = Stereo48k();
    document->GetAudioFormat(format);
    EXPECT_EQ(format.GetChannelCount(), hbe::AudioFormat().GetChannelCount());
    EXPECT_EQ(format.GetSampleRate(), hbe::AudioFormat().GetSampleRate());
    EXPECT_FALSE(document->GetMarkerContainer());
    EXPECT_TRUE(document->CanClose());
    EXPECT_FALSE(document->IsPlayable());
    EXPECT_FALSE(document->HasAudio());
    EXPECT_FALSE(document->HasVideo());
    EXPECT_FALSE(document->IsDirty(Document::kDirtyState_Any));

    // Activation must also work without an asset. The rack context then names the document but has
    // a null rack, so code reading the context has to check the rack separately from the document.
    document->Activate();
    EXPECT_EQ(app::EffectsRackContext::GetInstance().GetDocument(), document);
    EXPECT_FALSE(app::EffectsRackContext::GetInstance().GetRack());
    document->SetDocumentReadyForClose();
}

TEST_F(WaveDocumentTest, MarkersAreThoseOfTheAssetsMetadata)
{
    WaveDocumentPtr document = NewDocument();
    ASSERT_TRUE(document->GetWaveAsset()->GetMetadata());
    EXPECT_TRUE(document->GetMarkerContainer());
    EXPECT_EQ(document->GetMarkerContainer(), document->GetWaveAsset()->GetMetadata()->GetMarkerContainer());
    // Dropping the metadata after the container has been fetched shows that the document looks it
    // up through the asset on each call. A cached pointer would still be returned here.
    document->GetWaveAsset()->SetMetadata(nullptr);
    EXPECT_FALSE(document->GetMarkerContainer());
}

TEST_F(WaveDocumentTest, ActivationProcessesBypassedEffectsAndSetsTheRackContext)
{
    // The switch is process-wide and may already be on from earlier work. Turning it off first
    // means the true read after Activate can only come from the activation.
    hbe::perf::SetShouldProcessEffectsWhenBypassed(false);
    WaveDocumentPtr document = NewDocument();
    document->Activate();
    EXPECT_TRUE(document->IsActive());
    EXPECT_TRUE(hbe::perf::GetShouldProcessEffectsWhenBypassed());
    app::EffectsRackContext& context = app::EffectsRackContext::GetInstance();
    EXPECT_EQ(context.GetDocument(), document);
    EXPECT_EQ(context.GetRack(), document->GetWaveAsset()->GetEffectsRack());
    EXPECT_FALSE(context.GetPreRenderState());
    EXPECT_FALSE(context.GetStateRestorer());
}

TEST_F(WaveDocumentTest, TheRackHasTheDocumentAsItsHostWhileTheDocumentLives)
{
    WaveDocumentPtr document = NewDocument();
    // The asset and its rack are held by their own references, so both survive document.reset()
    // below and can still be asked what they kept of the document.
    boost::intrusive_ptr<app::WaveAsset> asset = document->GetWaveAsset();
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = asset->GetEffectsRack();
    ASSERT_TRUE(rack);
    // The rack knows its host through the interface, so the document is converted to that base
    // before the addresses are compared.
    EXPECT_EQ(rack->GetAudioFilterHost(), static_cast<zvaudiofilterhost::IAudioFilterHost*>(document.get()));
    EXPECT_EQ(asset->GetAssetFormatChangedSignal().num_slots(), 1u);
    EXPECT_EQ(asset->GetAssetAudioChangedSignal().num_slots(), 1u);
    EXPECT_EQ(asset->GetNameChangedSignal().num_slots(), 1u);

    // This drops the test's only reference and destroys the document. Its destruction has to clear
    // the rack's host and disconnect the three asset signals; otherwise the surviving asset would
    // call into freed memory.
    document.reset();
    EXPECT_EQ(rack->GetAudioFilterHost(), nullptr) << "the asset outlives the document";
    EXPECT_EQ(asset->GetAssetFormatChangedSignal().num_slots(), 0u);
    EXPECT_EQ(asset->GetAssetAudioChangedSignal().num_slots(), 0u);
    EXPECT_EQ(asset->GetNameChangedSignal().num_slots(), 0u);
    // The transport's change of player reaches no document that is gone.
    app::Transport::Get().SetPlayer(zvplayer::Player::Create(), nullptr);
}

TEST_F(WaveDocumentTest, WithoutAMainSequenceNothingIsConnected)
{
    // The assertion that follows confirms the premise: without it, an asset that did have a
    // sequence would make the zero slot counts below fail for an unrelated reason.
    boost::intrusive_ptr<app::WaveAsset> asset(new AssetWithoutSequence);
    ASSERT_FALSE(asset->GetAudioSourceSequence(false));
    // A job already running: followed only when there is a sequence.
    assettest::JobPtr job(new assettest::GatedJob("Other"));
    // The job is handed to the asset and queued before the document is created, so the document
    // meets an asset with work already under way. GatedJob does not end by itself; the test
    // cancels it at the end.
    asset->StartNewJob(job);
    ASSERT_TRUE(hbe::AsyncQueueManager::Queue(job, hbe::AsyncQueueManager::kQueue_Normal));

    WaveDocumentPtr document = AsWave(WaveDocument::Create(asset));
    // The counter is connected before the job is cancelled, so a close request caused by the
    // cancellation cannot be missed.
    int closes = 0;
    boost::signals2::scoped_connection closing = document->GetWillCloseSignal().connect([&] { ++closes; });
    EXPECT_EQ(asset->GetAssetFormatChangedSignal().num_slots(), 0u);
    EXPECT_EQ(asset->GetAssetAudioChangedSignal().num_slots(), 0u);
    EXPECT_EQ(asset->GetNameChangedSignal().num_slots(), 0u);
    EXPECT_FALSE(asset->GetEffectsRack()) << "the rack is the sequence's";
    // Nor is the transport followed: a player bound later is not watched, even by the active document.
    document->Activate();
    // The player is bound only after Activate, because an active document is the one most likely
    // to follow the transport. One slot on the started signal is the transport's, so a second
    // would mean the document had connected too.
    const boost::intrusive_ptr<zvplayer::Player> player = zvplayer::Player::Create();
    app::Transport::Get().SetPlayer(player, nullptr);
    EXPECT_EQ(player->GetStartedSignal().num_slots(), 1u) << "the transport's own connection only";

    // Cancelling alone proves nothing, as the completion arrives later. The test pumps until the
    // job reports delivery, and only then does a count of zero show that the document ignored it.
    job->Cancel();
    ASSERT_TRUE(assettest::PumpUntil([&] { return job->delivered.load(); }));
    EXPECT_EQ(closes, 0) << "a cancelled job of an empty document would close it, were it followed";
}

} // namespace

// How a wave asset follows its sequence and its saves: audio and format changes, names, export
// checks, a finished save, previews and activation.
#include <gtest/gtest.h>

#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAssetOriginalInfo.h"
#include "Metadata/Metadata.h"
#include "WaveAssetTestSupport.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/XmpMetadata.h"

namespace {

using namespace wavetest;
using app::AssetSpecifier;
using app::WaveAsset;
using hbe::PlioxHost;

// The asset has no file behind it: its specifier's path stays empty until SetFullPath or a
// finished save supplies one, and its settings name the native wave handler.
boost::intrusive_ptr<WaveAsset> NewAsset(int channels = 2, int rate = 48000)
{
    return AsWave(WaveAsset::CreateNew(u"Untitled", hbe::AudioFormat::CreateDefaultAudioFormat(channels, rate)));
}

TEST_F(WaveAssetTest, AudioChangesArePassedOnAsTheSequenceReportsThem)
{
    // One channel at 8000 Hz with 8000 samples, so the file is one second long and the positions
    // below lie well inside it.
    const std::string path = Write("take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 8000);
    auto asset = OpenAsset(path, PlioxHost::kNativePlugin_Wave);
    std::vector<std::tuple<int64_t, int64_t, int64_t>> changes;
    // The connection is declared after the vector it fills, so it is cut before the vector is
    // destroyed.
    boost::signals2::scoped_connection c = asset->GetAssetAudioChangedSignal().connect(
        [&](boost::intrusive_ptr<hbe::AudioSequence> sequence, int64_t start, int64_t removed, int64_t inserted) {
            EXPECT_EQ(sequence, asset->GetAudioSourceSequence(false));
            changes.emplace_back(start, removed, inserted);
        });
    auto sequence = asset->GetAudioSourceSequence(false);
    // The arguments are a start and an end, while the signal reports a start and a count: removing
    // 100 to 300 arrives as (100, 200, 0). The true closes the gap, so nothing is reported as
    // inserted.
    ASSERT_TRUE(sequence->RemoveAudio(100, 300, true));
    hbe::AudioSelection piece;
    // Copying leaves the sequence as it is and reports nothing, so the list below holds two
    // entries for three calls. The 50 copied samples come back as (0, 0, 50) when they are added.
    ASSERT_TRUE(sequence->CopyAllBlocksInTimeRange(piece, 0, 50));
    ASSERT_TRUE(sequence->AddAudio(piece, false));
    EXPECT_EQ(changes, (std::vector<std::tuple<int64_t, int64_t, int64_t>>{{100, 200, 0}, {0, 0, 50}}));
}

/// Reaches the handler the sequence's audio-changed signal is connected to.
class ProbeAsset : public WaveAsset {
public:
    // The tests build this with new, because WaveAsset::Create would not make this subclass and
    // the handler could not be called from outside.
    ProbeAsset(boost::intrusive_ptr<AssetSpecifier> specifier, hbe::PlioxFileWrapper& file)
        : WaveAsset(std::move(specifier), file, nullptr, true)
    {
    }
    using WaveAsset::OnSequenceAudioChanged;
};

TEST_F(WaveAssetTest, PeaksAreRescannedOnlyOnceAnEditLeftBlocksWithoutThem)
{
    const std::string path = Write("take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 8000);
    struct Row {
        const char* change; // the values reported before the rescan is asked for
        // Each triple is start, removed count and inserted count, in the order the handler takes
        // them.
        std::vector<std::tuple<int64_t, int64_t, int64_t>> reported;
        bool rescans;
    };
    // A rescan is due once some report had a removed or inserted count above zero. The start plays
    // no part: {10, -5, 0} asks for nothing, while {0, 0, 1} does. In the last row the empty
    // report neither triggers a rescan nor prevents the later one.
    const Row rows[] = {
        {"none", {}, false},
        {"nothing removed or inserted", {{0, 0, 0}}, false},
        {"a negative removal", {{10, -5, 0}}, false},
        {"a removal", {{10, 1, 0}}, true},
        {"an insertion", {{0, 0, 1}}, true},
        {"an insertion after a change of nothing", {{0, 0, 0}, {3, 0, 2}}, true},
    };
    for (const Row& row : rows) {
        // Each row opens the file again with a new asset, so a change noted in one row cannot
        // cause a rescan in the next.
        hbe::PlioxFileWrapper wrapper = Open(path, PlioxHost::kNativePlugin_Wave);
        boost::intrusive_ptr<ProbeAsset> asset(new ProbeAsset(new AssetSpecifier(zvcore::UTF8to16(path)), wrapper));
        auto sequence = asset->GetAudioSourceSequence(false);
        int started = 0, finished = 0;
        boost::signals2::scoped_connection s =
            sequence->GetPeakGenerationStartedSignal().connect([&](boost::intrusive_ptr<hbe::AudioSequence>) { ++started; });
        boost::signals2::scoped_connection f =
            sequence->GetPeakGenerationFinishedSignal().connect([&](boost::intrusive_ptr<hbe::AudioSequence>) { ++finished; });
        // The handler is called directly and the sequence is not edited. What is tested is the
        // asset's own record of the reported values, including a negative count that a real edit
        // would not give.
        for (const auto& [start, removed, inserted] : row.reported)
            asset->OnSequenceAudioChanged(sequence, start, removed, inserted);
        asset->RescanPeakBlocks(true);
        // Read before the queue is pumped: the rescan goes on after the call returns, so a
        // sequence that needs one is still generating here.
        EXPECT_EQ(sequence->IsGeneratingPeaks(), row.rescans) << row.change;
        if (row.rescans) {
            // Waits for the end while the counters and the asset are still alive, since the
            // finished signal arrives through the main-thread queue.
            ASSERT_TRUE(assettest::PumpUntil([&] { return finished == 1; })) << row.change;
        }
        // One rescan starts however many changes were reported before it, and none starts when
        // nothing changed.
        EXPECT_EQ(started, row.rescans ? 1 : 0) << row.change;
    }
}

TEST_F(WaveAssetTest, AFormatChangeUpdatesTheSettingsAndTheRackName)
{
    const std::string path = Write("take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 1000);
    auto asset = OpenAsset(path, PlioxHost::kNativePlugin_Wave);
    // A wrong name is planted first, so the check at the end proves that the format change wrote
    // the name again.
    asset->GetEffectsRack()->SetName(u"stale");
    std::vector<std::pair<int, int>> rates;
    boost::signals2::scoped_connection c = asset->GetAssetFormatChangedSignal().connect(
        [&](boost::intrusive_ptr<WaveAsset> from, const hbe::AudioFormat& previous, const hbe::AudioFormat& now) {
            EXPECT_EQ(from, asset);
            rates.emplace_back(previous.GetSampleRate(), now.GetSampleRate());
        });
    const hbe::AudioFormat mono = hbe::AudioFormat::CreateDefaultAudioFormat(1, 96000);
    // The sequence is changed, not the asset. The asset hears of it, passes on both formats and
    // updates its original info, all before this call returns, so no pumping is needed.
    ASSERT_TRUE(asset->GetAudioSourceSequence(false)->SetNewFormat(mono, {}));
    EXPECT_EQ(rates, (std::vector<std::pair<int, int>>{{44100, 96000}}));
    EXPECT_EQ(asset->GetOriginalInfo()->GetSettings()->GetAudioFormat(), mono);
    EXPECT_EQ(asset->GetEffectsRack()->GetName(), u"File: take.wav");
}

TEST_F(WaveAssetTest, SetFullPathRenamesTheRackSilently)
{
    auto asset = NewAsset();
    int names = 0;
    boost::signals2::scoped_connection c =
        asset->GetNameChangedSignal().connect([&](boost::intrusive_ptr<WaveAsset>) { ++names; });
    // Changes the specifier's path and names the rack after the last path component. The
    // name-changed signal stays silent, unlike after a finished save, so a caller that needs
    // listeners told must do that itself.
    asset->SetFullPath(u"/music/mix.wav");
    EXPECT_EQ(asset->GetAssetSpecifier()->GetPath(), u"/music/mix.wav");
    EXPECT_EQ(asset->GetEffectsRack()->GetName(), u"File: mix.wav");
    EXPECT_EQ(names, 0);
}

TEST_F(WaveAssetTest, CanExportAsksTheSourcesHandler)
{
    // A new asset is the native wave handler's, in its own format.
    auto asset = NewAsset(2, 48000);
    hbe::AudioFormat format;
    asset->GetAudioFormat(format);
    const hbe::PlioxHandlerID wave(Native(PlioxHost::kNativePlugin_Wave));
    EXPECT_EQ(asset->CanExport(true), PlioxHost::Instance().CanExportWithoutChangingFormat(wave, format));
    // Comparing with the host's answer would also pass if both were false, so the value itself is
    // checked too.
    EXPECT_TRUE(asset->CanExport(true));
    EXPECT_TRUE(asset->CanExport(false));

    // An MP3's handler writes MP3, never the audio unchanged (the format is lossy).
    boost::intrusive_ptr<GatedReader> reader(new GatedReader(PathOf("take.mp3"), 2, 1000, 1000));
    // The gate is opened before an asset is made from the reader, so that reading is not held
    // back. The two compressed assets and the bare one share this reader and differ in what the
    // wrapper says about the handler.
    reader->gate.Open();
    hbe::PlioxFileWrapper mp3 = WrapperOf(reader, hbe::PlioxHandlerID(Native(PlioxHost::kNativePlugin_Mp3), u"MP3"));
    auto compressed = AsWave(WaveAsset::Create(nullptr, mp3, nullptr));
    // False asks whether the handler can write the file at all, true whether it can do so without
    // changing the format. A handler may pass the first and fail the second, as here.
    EXPECT_TRUE(compressed->CanExport(false));
    EXPECT_FALSE(compressed->CanExport(true));

    // An MP2's handler writes nothing.
    hbe::PlioxFileWrapper mp2 = WrapperOf(reader, hbe::PlioxHandlerID(Native(PlioxHost::kNativePlugin_Mp2), u"MP2"));
    auto layer2 = AsWave(WaveAsset::Create(nullptr, mp2, nullptr));
    EXPECT_FALSE(layer2->CanExport(false));
    EXPECT_FALSE(layer2->CanExport(true));

    // Without import settings nothing can be said.
    hbe::PlioxFileWrapper bare;
    // The wrapper gets a reader but no settings, so there is no handler to ask, and even the
    // lenient question is answered with false.
    bare.SetMediaReader(reader);
    EXPECT_FALSE(AsWave(WaveAsset::Create(nullptr, bare, nullptr))->CanExport(false));
}

TEST_F(WaveAssetTest, ResetAudioFormatDescribesTheNativeWaveFile)
{
    boost::intrusive_ptr<GatedReader> reader(new GatedReader(PathOf("clip.mp4"), 2, 30000, 30000));
    reader->gate.Open();
    hbe::PlioxFileWrapper wrapper = WrapperOf(reader, hbe::PlioxHandlerID(Native(PlioxHost::kNativePlugin_MF), u"MP4"));
    boost::intrusive_ptr<AssetSpecifier> specifier(new AssetSpecifier(zvcore::UTF8to16(PathOf("clip.mp4"))));
    auto asset = AsWave(WaveAsset::Create(specifier, wrapper, nullptr));
    hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000);
    // The sample type shows up in the generated description, which ends in "16-bit Integer".
    format.SetSampleType(pliox::kAudioSampleType_16Bit);
    // An empty description asks for one made from the wave handler and the format; a text, as in
    // the second call below, is used as it is.
    asset->ResetAudioFormat(format, u"");
    const auto settings = asset->GetOriginalInfo()->GetSettings();
    EXPECT_EQ(settings->GetHandlerID(), hbe::PlioxHandlerID(Native(PlioxHost::kNativePlugin_Wave)));
    // The specifier is the test's own object, so the new handler is visible here without asking
    // the asset. Specifier and settings have to name the same handler.
    EXPECT_EQ(specifier->GetPlioxHandlerID(), settings->GetHandlerID());
    EXPECT_EQ(settings->GetAudioFormat(), format);
    // Format and handler are replaced but the length is carried over, so the settings still
    // describe all 30000 samples.
    EXPECT_EQ(settings->GetSampleCount(), 30000);
    EXPECT_EQ(settings->GetConformingSampleCount(), 30000); // still conforming
    EXPECT_EQ(asset->GetOriginalInfo()->GetFormatDescription(), u"Waveform Audio 16-bit Integer");
    asset->ResetAudioFormat(format, u"From the video");
    EXPECT_EQ(asset->GetOriginalInfo()->GetFormatDescription(), u"From the video");
}

class FinishedSave : public WaveAssetTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, as the asset is made on top of what it prepares.
        WaveAssetTest::SetUp();
        asset_ = NewAsset();
        named_ = asset_->GetNameChangedSignal().connect([this](boost::intrusive_ptr<WaveAsset>) { ++names_; });
    }

    /// Runs the export here, its end heard by the asset as the export controller binds it.
    void Finish(const boost::intrusive_ptr<hbe::AsyncOperation>& job)
    {
        // The slot captures a copy of the pointer, so it keeps this asset alive and does not
        // depend on the fixture's member, which a test may replace.
        auto asset = asset_;
        // The group number orders the slots: 50 comes before the 1000 at which a GatedJob notes
        // its delivery.
        ASSERT_TRUE(job->ConnectToProcessingFinishedSignal([asset](hbe::AsyncOperationPtr j) { asset->OnExportFinished(j); }, 50));
        // The job runs inside this call, so its effects on the asset can be checked as soon as
        // Finish returns.
        ASSERT_TRUE(job->ProcessStart(true));
    }

    // Prepares a completed save whose handler, description and title all differ from a new
    // asset's, so that whatever the asset takes over can be recognised. Tests alter single fields
    // before passing it to Finish.
    boost::intrusive_ptr<FakeExport> Save(const std::u16string& path)
    {
        boost::intrusive_ptr<FakeExport> save(new FakeExport);
        save->fileName = path;
        save->settings = new hbe::PlioxAudioFileSettings(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), 0,
                                                         hbe::PlioxHandlerID(Native(PlioxHost::kNativePlugin_Aiff), u"AIFF"));
        save->description = u"AIFF, 24-bit";
        // Tells the asset that a different kind of file was written. When true the original info
        // is replaced; when false it stays and just the path moves on.
        save->newMediaFile = true;
        save->xmp = new hbe::XmpMetadata;
        save->xmp->SetAudioTitle(u"Saved title");
        return save;
    }

    boost::intrusive_ptr<WaveAsset> asset_;
    // Declared after the asset and so destroyed first, which cuts the connection before the asset
    // goes.
    boost::signals2::scoped_connection named_;
    int names_ = 0;
};

TEST_F(FinishedSave, ACompletedSaveOfTheOwnAudioMakesTheFileTheAssets)
{
    // Holding the old info keeps its address in use, so the inequality below cannot fail through a
    // new object landing in the same place.
    const auto infoBefore = asset_->GetOriginalInfo();
    Finish(Save(u"/music/saved.aif"));
    EXPECT_EQ(asset_->GetAssetSpecifier()->GetPath(), u"/music/saved.aif");
    EXPECT_EQ(asset_->GetAssetSpecifier()->GetPlioxHandlerID(),
              hbe::PlioxHandlerID(Native(PlioxHost::kNativePlugin_Aiff), u"AIFF"));
    EXPECT_NE(asset_->GetOriginalInfo(), infoBefore);
    EXPECT_EQ(asset_->GetOriginalInfo()->GetFormatDescription(), u"AIFF, 24-bit");
    std::u16string title;
    ASSERT_TRUE(asset_->GetMetadata()->GetXmpMetadata()->GetAudioTitle(title));
    EXPECT_EQ(title, u"Saved title");
    // Specifier, original info, metadata and rack all change, yet listeners are told once.
    EXPECT_EQ(names_, 1);
    EXPECT_EQ(asset_->GetEffectsRack()->GetName(), u"File: saved.aif");

    // The same file type written again keeps the original info.
    const auto info = asset_->GetOriginalInfo();
    auto again = Save(u"/music/saved2.aif");
    again->newMediaFile = false;
    Finish(again);
    // The same object is still there, while the path checked next has moved on to the second file.
    EXPECT_EQ(asset_->GetOriginalInfo(), info);
    EXPECT_EQ(asset_->GetAssetSpecifier()->GetPath(), u"/music/saved2.aif");
}

TEST_F(FinishedSave, AnythingElseChangesNothing)
{
    auto incomplete = Save(u"/music/a.aif");
    incomplete->complete = false;
    auto otherType = Save(u"/music/b.aif");
    otherType->type = 3;
    // The handler accepts a plain AsyncOperation, so it has to check for itself that the job is an
    // export.
    boost::intrusive_ptr<assettest::GatedJob> notAnExport(new assettest::GatedJob("other"));
    // Finish runs the job on this thread, so the gate must be open beforehand. Otherwise the job
    // would wait in its loop and nothing could open it.
    notAnExport->Open();
    for (const boost::intrusive_ptr<hbe::AsyncOperation>& job :
         std::vector<boost::intrusive_ptr<hbe::AsyncOperation>>{incomplete, otherType, notAnExport})
        Finish(job);
    // All three jobs ended on the same asset, so a trace left by any one of them would show in the
    // checks below.
    EXPECT_EQ(asset_->GetAssetSpecifier()->GetPath(), u"");
    EXPECT_EQ(asset_->GetOriginalInfo()->GetSettings()->GetHandlerID(),
              hbe::PlioxHandlerID(Native(PlioxHost::kNativePlugin_Wave)));
    std::u16string title;
    EXPECT_FALSE(asset_->GetMetadata()->GetXmpMetadata()->GetAudioTitle(title));
    EXPECT_EQ(names_, 0);
}

TEST_F(FinishedSave, AnAssetWithoutSpecifierGetsOne)
{
    const std::string path = Write("source.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 100);
    hbe::PlioxFileWrapper wrapper = Open(path, PlioxHost::kNativePlugin_Wave);
    // Replaces the fixture's asset. The name counter stays connected to the old one, so this test
    // does not look at it.
    asset_ = AsWave(WaveAsset::Create(nullptr, wrapper, nullptr));
    ASSERT_FALSE(asset_->GetAssetSpecifier());
    auto save = Save(u"/music/named.aif");
    // The path comes from the export's file name and the handler from its settings. Without
    // settings the new specifier still gets its path, but a nil handler.
    save->settings = nullptr;
    Finish(save);
    ASSERT_TRUE(asset_->GetAssetSpecifier());
    EXPECT_EQ(asset_->GetAssetSpecifier()->GetPath(), u"/music/named.aif");
    EXPECT_TRUE(asset_->GetAssetSpecifier()->GetPlioxHandlerID().handlerID.IsNil());
}

TEST_F(WaveAssetTest, ThePreviewFlagFollowsTheLastPreviewJob)
{
    auto asset = NewAsset();
    // An asset that never had a preview job counts as finished.
    EXPECT_TRUE(asset->IsPreviewSeqenceFinished());
    boost::intrusive_ptr<assettest::GatedJob> cancelled(new assettest::GatedJob("preview"));
    // The job is handed to the asset before it is queued, so its end cannot come before the asset
    // is listening.
    asset->AddNewExternalJob(cancelled, true);
    ASSERT_TRUE(hbe::AsyncQueueManager::Queue(cancelled, hbe::AsyncQueueManager::kQueue_Preview));
    cancelled->Cancel();
    // Delivered is set in the job's last slot, so once it is true the asset has already dealt with
    // the end of the job.
    ASSERT_TRUE(assettest::PumpUntil([&] { return cancelled->delivered.load(); }));
    // A cancelled preview leaves the flag false. It stays so until a later preview runs to
    // completion, as the second job does.
    EXPECT_FALSE(asset->IsPreviewSeqenceFinished());

    boost::intrusive_ptr<assettest::GatedJob> completed(new assettest::GatedJob("preview"));
    asset->AddNewExternalJob(completed, true);
    ASSERT_TRUE(hbe::AsyncQueueManager::Queue(completed, hbe::AsyncQueueManager::kQueue_Preview));
    completed->Open();
    ASSERT_TRUE(assettest::PumpUntil([&] { return completed->delivered.load(); }));
    EXPECT_TRUE(asset->IsPreviewSeqenceFinished());
}

TEST_F(WaveAssetTest, ActivationRaisesTheSequence)
{
    auto asset = NewAsset();
    EXPECT_FALSE(asset->GetAudioSourceSequence(false)->IsHighPriority());
    asset->Activate();
    EXPECT_TRUE(asset->GetAudioSourceSequence(false)->IsHighPriority());
}

TEST_F(WaveAssetTest, GoingAwayTakesTheSequenceOffline)
{
    // The temporary asset is destroyed at the end of this statement, while the sequence lives on
    // through the returned pointer.
    auto sequence = NewAsset()->GetAudioSourceSequence(false);
    EXPECT_TRUE(sequence->IsOffline());
}

} // namespace

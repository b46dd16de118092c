// Mixdowns of a session to new waveform documents: the mixed audio, names and their numbers, the
// ranges of each style, the metadata carried over, the sample type, the player left alone when
// nothing starts, and a mixdown written to a file in its own pass.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sndfile.h>

#include <gtest/gtest.h>

#include "AsyncTestOperations.h"
#include "MediaTestFiles.h"
#include "RenderTestSupport.h"
#include "SessionTestSupport.h"
#include "Asset/WaveAsset.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Document/DocumentManager.h"
#include "Metadata/Metadata.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Preferences/ApplicationSettings.h"
#include "Transport/Transport.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "hbe/MultitrackMixdownOperation.h"
#include "hbe/XmpMetadata.h"
#include "hbe/afs/AudioFileSystem.h"
#include "TempFolders.h"
#include "zvcore/UTF16String.h"
#include "zvplayer/Player.h"

namespace {

using namespace sessiontest;
using asynctest::PumpUntil;
using WavePtr = boost::intrusive_ptr<app::WaveDocument>;
using Planes = std::vector<std::vector<float>>;

// One second in samples at the session's 48 kHz rate. Positions and lengths in these tests are
// sample counts, so 10 * kSecond is 480000.
constexpr int64_t kSecond = 48000;

// A stereo sine at 48 kHz with a peak of 0.25. The channel index is added to the phase in radians,
// so channel 0 starts at 0 and channel 1 at about 0.21. The channels therefore differ, and a mix
// that swaps or doubles one of them doesn't compare equal.
boost::intrusive_ptr<hbe::AudioSourceSequence> Tone(int64_t length, double hz)
{
    return rendertest::Generated(2, length, 48000, [hz](int c, int64_t i) {
        return float(0.25 * std::sin(2.0 * M_PI * hz * double(i) / 48000.0 + c));
    });
}

// Reads the whole sequence into one vector per channel. The vectors get their full size before
// their addresses are collected, because GetAudioData writes through those raw pointers and a
// later resize would leave them dangling.
Planes ReadAll(const hbe::AudioSourceSequence& sequence)
{
    Planes samples(size_t(sequence.GetChannelCount()), std::vector<float>(size_t(sequence.GetDuration())));
    std::vector<float*> pointers;
    for (auto& channel : samples)
        pointers.push_back(channel.data());
    sequence.GetAudioData(0, sequence.GetDuration(), sequence.GetChannelCount(), pointers.data(), false);
    return samples;
}

// The settings belong to the application, not to the fixture, so a value set here outlasts the
// test that set it. SetUp therefore writes both mixdown preferences again before each test.
void SetDataPreference(const zvcore::UTF16String& key, bool value)
{
    app::ApplicationSettings::Get().SetValue<bool>(app::kSection_RootPrefsData, key, value, nullptr,
                                                 app::ApplicationSettings::ApplicationSettingsFile);
}

/// A session saved as Song.hvsx: two tracks to the master, a tone over [10 s, 20 s) and another
/// over [30 s, 35 s), a cue marker at 12 s and one at 40 s.
class MultitrackDocumentMixdown : public ::testing::Test {
protected:
    // Builds the session in dependency order: tracks and clips, then the metadata with its
    // markers, then registration with the document manager. The last clip ends at 35 s, which is
    // the length the tests expect of a mixdown of the entire session.
    void SetUp() override
    {
        SetDataPreference(app::kPref_Data_IncludeMetadataInMixdown, true);
        SetDataPreference(app::kPref_Data_EmbedEditOriginalInMixdown, true);
        session = NewSession(50 * kSecond, u"Song.hvsx");
        first = AddClip(session, AddTrack(session), 10 * kSecond, 20 * kSecond, Tone(10 * kSecond, 440));
        second = AddClip(session, AddTrack(session), 30 * kSecond, 35 * kSecond, Tone(5 * kSecond, 1000));
        metadata = new app::Metadata;
        // A failed assertion here skips the test body, but TearDown still runs and has to cope
        // with a session that was never registered.
        ASSERT_TRUE(metadata->Initialize({}, true));
        // The marker at 12 s lies inside the clips' range of 10 s to 35 s and the one at 40 s
        // outside it, so a mixdown of the selected clips has one to keep and one to drop.
        metadata->GetMarkerContainer()->AddMarkers(
            {new hbe::Marker(hbe::kMarkerType_Cue, u"in", 12 * kSecond), new hbe::Marker(hbe::kMarkerType_Cue, u"out", 40 * kSecond)});
        session->GetAsset()->SetMetadata(metadata);
        app::DocumentManager::Get().AddDocuments({session});
        // Finish takes the active document as the result, so the session has to be active before a
        // mixdown starts. If nothing is made, the session is still active and Finish gives null.
        app::DocumentManager::Get().SetActiveDocument(session);
    }
    // Waits for queued jobs first, since a running mixdown may still use the documents closed
    // below. The wait is an EXPECT, so a timeout is reported and the cleanup still goes on.
    void TearDown() override
    {
        EXPECT_TRUE(PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        asynctest::MainQueue().RunUntilIdle();
        app::DocumentManager& manager = app::DocumentManager::Get();
        // Removal changes the list, so the loop asks for its beginning again each time instead of
        // advancing an iterator. The local pointer is a counted one and keeps the document alive
        // between its removal and the closing call.
        while (manager.DocumentBegin() != manager.DocumentEnd()) {
            const auto document = *manager.DocumentBegin();
            manager.RemoveDocument(document);
            document->SetDocumentReadyForClose();
        }
        // The transport is a singleton and would otherwise carry a test's player over into the
        // next test.
        app::Transport::Get().SetPlayer(nullptr, nullptr);
    }

    /// The document the mixdown made: the active one once its job ended.
    WavePtr Finish(const app::MultitrackDocument::MixdownPtr& mixdown)
    {
        // The comparison is >= because cancelled and failed jobs also end the wait, not just
        // completed ones. A mixdown that never started, or one that times out, gives null.
        if (!mixdown || !PumpUntil([&] { return mixdown->GetOperationStatus() >= hbe::kAsyncOperationStatus_Completed; }))
            return nullptr;
        PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); });
        // Work the job left for the main queue has to run before the active document is read, or
        // the session could still be the active one.
        asynctest::MainQueue().RunUntilIdle();
        // The cast gives null when the session is still active. An earlier mix would pass the
        // cast, so tests that mix more than once make the session active again before each new
        // mixdown.
        return dynamic_cast<app::WaveDocument*>(app::DocumentManager::Get().GetActiveDocument().get());
    }

    SessionPtr session;
    ClipPtr first, second;
    boost::intrusive_ptr<app::Metadata> metadata;
};

// Compares the document's audio with a mix rendered directly by the back end, then follows the
// numbering through a cancelled mixdown.
TEST_F(MultitrackDocumentMixdown, TheSessionMixesIntoANewDocumentNamedAndNumberedByTheSession)
{
    const WavePtr mix = Finish(session->MixdownAllToNewFile());
    ASSERT_TRUE(mix);
    // The name is the session's file name without its extension, followed by the number: Song.hvsx
    // gives "Song Mixdown 1".
    EXPECT_EQ(mix->GetWaveAsset()->GetDisplayName(false), u"Song Mixdown 1");
    EXPECT_TRUE(mix->IsDirty(app::Document::kDirtyState_Any));

    // The back end's mix of the same session, over the whole content.
    boost::intrusive_ptr<hbe::MultitrackMixdownOperation> reference(
        new hbe::MultitrackMixdownOperation(u"", u"", session->GetMultitrackSequence(), 0, 35 * kSecond, true));
    ASSERT_TRUE(rendertest::RunQueued(reference));
    hbe::AudioSelection audio;
    reference->GetAudioData(audio);
    const Planes made = ReadAll(*mix->GetWaveAsset()->GetAudioSourceSequence(false));
    ASSERT_EQ(made.size(), 2u);
    for (size_t c = 0; c < 2; ++c)
        ASSERT_EQ(made[c], rendertest::Samples(audio.at(c))) << "channel " << c;

    // A cancelled one between takes no number, and the renderer is reset after it.
    const boost::intrusive_ptr<zvplayer::Player> player = session->GetAsset()->CreatePlayer();
    app::DocumentManager::Get().SetActiveDocument(session);
    app::Transport::Get().SetPlayer(player, nullptr);
    // Input monitoring serves as a visible trace on the player. Starting a mixdown switches it
    // off, and the reset after a cancelled one switches it on again.
    player->SetInputMonitoring(true);
    const auto cancelled = session->MixdownAllToNewFile();
    ASSERT_TRUE(cancelled);
    EXPECT_FALSE(player->IsInputMonitoring());
    hbe::AsyncQueueManager::Cancel(cancelled);
    ASSERT_TRUE(PumpUntil([&] { return cancelled->GetOperationStatus() >= hbe::kAsyncOperationStatus_Completed; }));
    // The cancel request races with the job, which may complete first. The restored player and the
    // unchanged active document are therefore checked only when the status says the job really was
    // cancelled.
    if (cancelled->GetOperationStatus() == hbe::kAsyncOperationStatus_Cancelled) {
        EXPECT_TRUE(PumpUntil([&] { return player->IsInputMonitoring(); }));
        EXPECT_EQ(app::DocumentManager::Get().GetActiveDocument(), session);
    }
    app::DocumentManager::Get().SetActiveDocument(session);
    const WavePtr next = Finish(session->MixdownAllToNewFile());
    ASSERT_TRUE(next);
    // Number 1 is taken by the first mix. If the cancel came in time the next mix is number 2; if
    // the job completed first it used up 2, and the next is 3.
    const bool tookNumber = cancelled->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed;
    EXPECT_EQ(next->GetWaveAsset()->GetDisplayName(false), tookNumber ? u"Song Mixdown 3" : u"Song Mixdown 2");
}

// Names in the run's folder, kept as a set so that comparing two snapshots doesn't depend on
// directory order. With the error code given, a folder that can't be opened yields an empty set
// instead of an exception.
std::set<std::string> RunFolderFiles()
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(
             zvcore::UTF16to8(hbe::afs::AudioFileSystem::GetRunFolder()), error))
        names.insert(entry.path().filename().string());
    return names;
}

// The whole file as a string, read in binary mode so that no byte is translated. A file that can't
// be opened gives an empty string.
std::string Bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Covers three outcomes for a file target: a written mix, a target in a folder that doesn't exist,
// and a cancelled mixdown over an existing file.
TEST_F(MultitrackDocumentMixdown, WithAFileTheMixIsWrittenThereInItsPassAndTheDocumentReadsIt)
{
    hvtest::TempDir folder;
    const std::filesystem::path path = folder / "mix.wav";
    // Taken before the mixdown, so that files already in the folder don't count against it.
    const std::set<std::string> before = RunFolderFiles();
    const WavePtr mix = Finish(session->MixdownAllToNewFile(path.string()));
    ASSERT_TRUE(mix);
    EXPECT_EQ(mix->GetWaveAsset()->GetDisplayName(false), u"Song Mixdown 1");
    EXPECT_EQ(mix->GetDuration(), 35 * kSecond);
    // No temporary copy of the mix in the run's folder: the document's audio is the file's.
    EXPECT_EQ(RunFolderFiles(), before);
    const mediatest::SoundFile written = mediatest::ReadSoundFile(path.string());
    ASSERT_EQ(written.channels, 2);
    // A libsndfile format value combines the container with the sample encoding. The mask leaves
    // just the encoding, here 32-bit float.
    EXPECT_EQ(written.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    ASSERT_EQ(written.frames, 35 * kSecond);
    const Planes made = ReadAll(*mix->GetWaveAsset()->GetAudioSourceSequence(false));
    ASSERT_EQ(made.size(), 2u);
    size_t heard = 0;
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < made[c].size(); ++i) {
            // The file's samples are interleaved and the document's are planar. Frame 3 of channel
            // 1, for example, is written.samples[3 * 2 + 1], index 7.
            ASSERT_EQ(made[c][i], written.samples[i * 2 + c]) << "channel " << c << " frame " << i;
            heard += made[c][i] != 0.0f;
        }
    // The tones last 10 s and 5 s, so one channel has at most 720000 tone samples and both
    // together 1440000. The count must exceed 720000, which one sounding channel can't reach,
    // while the few zeros at the sine's crossings do no harm.
    EXPECT_GT(heard, size_t(15 * kSecond)) << "the tones are in it";
    // Nothing but the target in its folder: the safe save's temporary file was renamed over it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);

    // A target that cannot be made fails the mixdown with why, and makes no document.
    app::DocumentManager::Get().SetActiveDocument(session);
    const auto missing = session->MixdownAllToNewFile((folder / "no-such-folder" / "mix.wav").string());
    // The bad target isn't noticed at the call: an operation is still returned, and the failure
    // shows later in its status and error text.
    ASSERT_TRUE(missing);
    ASSERT_TRUE(PumpUntil([&] { return missing->GetOperationStatus() >= hbe::kAsyncOperationStatus_Completed; }));
    EXPECT_NE(missing->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    EXPECT_NE(zvcore::UTF16to8(missing->GetOperationError().GetErrorText()).find("no-such-folder"), std::string::npos);
    PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); });
    asynctest::MainQueue().RunUntilIdle();
    // The session staying active shows that no document was made for the failed mixdown.
    EXPECT_EQ(app::DocumentManager::Get().GetActiveDocument(), session);

    // A cancelled one leaves the file there as it was, and nothing beside it.
    const std::string old = Bytes(path);
    const auto cancelled = session->MixdownAllToNewFile(path.string());
    ASSERT_TRUE(cancelled);
    hbe::AsyncQueueManager::Cancel(cancelled);
    ASSERT_TRUE(PumpUntil([&] { return cancelled->GetOperationStatus() >= hbe::kAsyncOperationStatus_Completed; }));
    PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); });
    asynctest::MainQueue().RunUntilIdle();
    // The old bytes are expected only if the cancel won the race. If the job completed first, the
    // file rightly holds the new mix, but in both cases it must be alone in its folder.
    if (cancelled->GetOperationStatus() == hbe::kAsyncOperationStatus_Cancelled)
        EXPECT_EQ(Bytes(path), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST_F(MultitrackDocumentMixdown, EachStyleMixesItsRange)
{
    // Selected clips: from the first one's start to the last one's end, markers cropped to it.
    session->GetClipSelectionManager()->ReplaceSelection({first, second}, true);
    const auto clips = session->MixdownSelectedClipsToNewFile();
    ASSERT_TRUE(clips);
    EXPECT_EQ(clips->GetStart(), 10 * kSecond);
    // The range spans both clips and the gap between them: 35 s - 10 s = 25 s.
    EXPECT_EQ(clips->GetLength(), 25 * kSecond);
    const WavePtr mix = Finish(clips);
    ASSERT_TRUE(mix);
    EXPECT_EQ(mix->GetDuration(), 25 * kSecond);
    const auto copied = mix->GetWaveAsset()->GetMetadata();
    ASSERT_TRUE(copied);
    const auto markers = copied->GetMarkerContainer()->GetAllMarkers();
    ASSERT_EQ(markers.size(), 1u) << "the marker at 40 s lies past the range";
    // Markers move with the start of the range: the one at 12 s lands at 12 - 10 = 2 s in the new
    // document.
    EXPECT_EQ(markers[0]->GetStart(), 2 * kSecond);
    EXPECT_EQ(metadata->GetMarkerContainer()->GetAllMarkers().size(), 2u) << "the session's own stay";

    // The time selection, even an empty one.
    app::DocumentManager::Get().SetActiveDocument(session);
    // The arguments are a start and a length, so this selects 5 s to 7 s. No clip lies there,
    // since the first starts at 10 s, and the silent range is mixed all the same.
    session->SetTimeSelection(5 * kSecond, 2 * kSecond, app::kCTISync_None, false);
    const auto selection = session->MixdownSelectionToNewFile();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->GetStart(), 5 * kSecond);
    EXPECT_EQ(selection->GetLength(), 2 * kSecond);
    EXPECT_FALSE(selection->GetWholeContent());
    ASSERT_TRUE(Finish(selection));
    app::DocumentManager::Get().SetActiveDocument(session);
    session->SetTimeSelection(5 * kSecond, 0, app::kCTISync_None, false);
    const auto empty = session->MixdownSelectionToNewFile();
    ASSERT_TRUE(empty);
    // An empty selection isn't refused: the mixdown runs with length 0 and still makes a document.
    EXPECT_EQ(empty->GetLength(), 0);
    ASSERT_TRUE(Finish(empty));
}

// A null result means nothing was started. The player must then be untouched, so its monitoring,
// which a started mixdown switches off, has to stay on.
TEST_F(MultitrackDocumentMixdown, ASessionWithNothingToMixStartsNothingAndLeavesThePlayer)
{
    const SessionPtr silent = NewSession(kSecond, u"Silent.hvsx");
    app::DocumentManager::Get().AddDocuments({silent});
    app::DocumentManager::Get().SetActiveDocument(silent);
    const boost::intrusive_ptr<zvplayer::Player> player = silent->GetAsset()->CreatePlayer();
    app::Transport::Get().SetPlayer(player, nullptr);
    player->SetInputMonitoring(true);
    EXPECT_FALSE(silent->MixdownAllToNewFile());
    EXPECT_FALSE(silent->MixdownSelectedClipsToNewFile());
    EXPECT_TRUE(player->IsInputMonitoring());
    EXPECT_EQ(app::DocumentManager::Get().GetActiveDocument(), silent);
}

TEST_F(MultitrackDocumentMixdown, TheSettingsDecideTheMetadataCarriedOver)
{
    // One hour at 48 kHz, 172800000 samples. It should come back as the BWF time offset when the
    // metadata is included.
    session->SetSMPTEStart(3600 * kSecond);
    // The first two fields are the preferences to set. The others say what the mix should have
    // received: metadata at all, the markers, the time stamp and the link back to the session.
    struct Case {
        bool include, embed;
        bool metadata, markers, stamp, link;
    };
    const Case cases[] = {
        {true, true, true, true, true, true},
        {false, true, true, false, false, true}, // only the link
        {false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.include) + std::to_string(c.embed));
        SetDataPreference(app::kPref_Data_IncludeMetadataInMixdown, c.include);
        SetDataPreference(app::kPref_Data_EmbedEditOriginalInMixdown, c.embed);
        app::DocumentManager::Get().SetActiveDocument(session);
        const WavePtr mix = Finish(session->MixdownAllToNewFile());
        ASSERT_TRUE(mix);
        // A new document may have metadata of its own; what matters is what came from the session.
        const auto made = mix->GetWaveAsset()->GetMetadata();
        // Having no metadata is right only in a case that expects none. The same goes for the
        // missing XMP below, where neither a stamp nor a link may be expected.
        if (!made) {
            EXPECT_FALSE(c.metadata);
            continue;
        }
        EXPECT_EQ(made->GetMarkerContainer()->GetAllMarkers().size(), c.markers ? 2u : 0u);
        const auto xmp = made->GetXmpMetadata();
        if (!xmp) {
            EXPECT_FALSE(c.stamp || c.link);
            continue;
        }
        // Starts at a value no case expects, so an offset that was never written can't pass for
        // the right one.
        int64_t offset = -1;
        EXPECT_EQ(xmp->GetBwfTimeOffset(offset), c.stamp);
        if (c.stamp)
            EXPECT_EQ(offset, 3600 * kSecond);
        zvcore::UTF16String app;
        EXPECT_EQ(xmp->GetOriginationApp(app), c.link);
        EXPECT_EQ(xmp->GetEmbeddedProjectPath(), c.link ? SessionPath(u"Song.hvsx") : u"");
    }

    // A session without a path links nothing.
    const SessionPtr unnamed = app::MultitrackDocument::CreateNew(new app::AssetSpecifier(u""), 48000,
                                                                  zvmediatypes::CreateStereoChannelLayout(), false);
    AddClip(unnamed, AddTrack(unnamed), 0, kSecond, Tone(kSecond, 440));
    SetDataPreference(app::kPref_Data_IncludeMetadataInMixdown, false);
    SetDataPreference(app::kPref_Data_EmbedEditOriginalInMixdown, true);
    app::DocumentManager::Get().AddDocuments({unnamed});
    app::DocumentManager::Get().SetActiveDocument(unnamed);
    const WavePtr mix = Finish(unnamed->MixdownAllToNewFile());
    ASSERT_TRUE(mix);
    const auto made = mix->GetWaveAsset()->GetMetadata();
    // Missing metadata, missing XMP and an empty path all count as no link. The order of the tests
    // matters, since each one guards the pointer used by the next.
    EXPECT_TRUE(!made || !made->GetXmpMetadata() || made->GetXmpMetadata()->GetEmbeddedProjectPath().empty());
}

TEST_F(MultitrackDocumentMixdown, ExportMixdownsUseUpNumbersAndHandTheirDocumentToTheCaller)
{
    std::vector<WavePtr> exported;
    for (int i = 0; i < 2; ++i) {
        // This operation passes its document to the callback instead of making it active, so the
        // test collects the results itself and doesn't call Finish.
        const auto operation = session->CreateMixdownMasterOperation(
            [&](WavePtr document) { exported.push_back(document); }, false, false, app::kExportMixdownStyle_EntireSession);
        ASSERT_TRUE(operation);
        ASSERT_TRUE(rendertest::RunQueued(operation));
    }
    // The callbacks may arrive after the operations have ended, so the test pumps until both
    // documents are there.
    ASSERT_TRUE(PumpUntil([&] { return exported.size() == 2; }));
    ASSERT_TRUE(exported[0] && exported[1]);
    EXPECT_EQ(exported[1]->GetWaveAsset()->GetDisplayName(false), u"Song Mixdown 2");
    app::DocumentManager& manager = app::DocumentManager::Get();
    EXPECT_EQ(std::count(manager.DocumentBegin(), manager.DocumentEnd(), exported[0]), 0) << "the caller's to keep";
    // These documents aren't in the manager's list, so the loop in TearDown doesn't reach them and
    // they have to be closed here.
    exported[0]->SetDocumentReadyForClose();
    exported[1]->SetDocumentReadyForClose();

    const WavePtr next = Finish(session->MixdownAllToNewFile());
    ASSERT_TRUE(next);
    // The exports took 1 and 2 from the same counter that ordinary mixdowns use.
    EXPECT_EQ(next->GetWaveAsset()->GetDisplayName(false), u"Song Mixdown 3");
}

TEST_F(MultitrackDocumentMixdown, TheSampleTypeIsTheRecordingsOrTheSessionsOwn)
{
    session->SetBitDepth(pliox::kAudioSampleType_24Bit);
    const WavePtr mix = Finish(session->MixdownAllToNewFile());
    ASSERT_TRUE(mix);
    hbe::AudioFormat format;
    mix->GetWaveAsset()->GetAudioFormat(format);
    EXPECT_EQ(format.GetSampleType(), pliox::kAudioSampleType_24Bit);

    // A session opened from a file has no recording helper: its own depth, 8-bit as float.
    for (const auto& [depth, expected] : {std::pair{pliox::kAudioSampleType_16Bit, pliox::kAudioSampleType_16Bit},
                                          std::pair{pliox::kAudioSampleType_8Bit, pliox::kAudioSampleType_32BitFloat}}) {
        const SessionPtr opened = app::MultitrackDocument::Create(new app::AssetSpecifier(SessionPath(u"Opened.hvsx")));
        ASSERT_FALSE(opened->GetRecordingHelper());
        ASSERT_TRUE(opened->GetMultitrackSequence());
        opened->SetBitDepth(depth);
        // In the session's own rate.
        const int rate = opened->GetMultitrackSequence()->GetSampleRate();
        const auto trackFormat = hbe::AudioFormat::CreateDefaultAudioFormat(2, rate);
        const auto track = hbe::AudioClipTrack::Create(trackFormat, u"Track");
        ASSERT_TRUE(opened->GetMultitrackSequence()->InsertAudioClipTrack(track, 1000, false));
        const auto source = rendertest::Generated(2, rate, rate, [](int, int64_t) { return 0.5f; });
        // One second of a constant 0.5 at the session's rate. The clip is needed because a session
        // with nothing to mix starts no mixdown.
        ASSERT_TRUE(opened->GetMultitrackSequence()->AddAudioSourceSequenceClip(
            hbe::AudioSourceSequenceClip::CreateClip(0, rate, 0, trackFormat, source), track, true, true));
        app::DocumentManager::Get().AddDocuments({opened});
        app::DocumentManager::Get().SetActiveDocument(opened);
        const WavePtr made = Finish(opened->MixdownAllToNewFile());
        ASSERT_TRUE(made);
        made->GetWaveAsset()->GetAudioFormat(format);
        EXPECT_EQ(format.GetSampleType(), expected);
    }
}

TEST_F(MultitrackDocumentMixdown, TheMastersFormatIsTheSessionsWhenThereIsAMaster)
{
    // Starts as mono at 8 kHz, which differs from the session in both values, so a call that left
    // the format untouched would fail the checks.
    hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(1, 8000);
    ASSERT_TRUE(session->GetMasterTrackAudioFormat(format));
    EXPECT_EQ(format.GetChannelCount(), 2);
    EXPECT_EQ(format.GetSampleRate(), 48000);
}

} // namespace

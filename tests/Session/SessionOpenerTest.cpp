// Opening session files: records written to real ".hvsx" files through the native session module
// (installed through the session host from a temporary application folder) and opened as the
// editor opens them, with WAV files the tests write.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "Asset/AssetSpecifier.h"
#include "Asset/MultitrackAsset.h"
#include "Metadata/Metadata.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "NativeSessionFiles.h"
#include "OpenTestSupport.h"
#include "Recovery/CrashRecoveryManager.h"
#include "AutoSaveTestSupport.h"
#include "Constants/ModuleConstants.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Constants/PropertyListKeys.h"
#include "Document/DocumentManager.h"
#include "Session/AutoSave.h"
#include "Session/AutoSaveManager.h"
#include "CD/CDDocument.h"
#include "CD/CDLayoutInfo.h"
#include "CD/CDLayoutSerializer.h"
#include "Preferences/XMLLoader.h"
#include "Session/CDLayoutRecoveryClient.h"
#include "Session/CrashRecoveryClient.h"
#include "Session/MultitrackBackupClient.h"
#include "Session/private/BackgroundRelease.h"
#include "Transport/Transport.h"
#include "zvplayer/Player.h"
#include "Session/SessionOpener.h"
#include "SessionHost/SessionHost.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInfoTree.h"
#include "SessionRecords/SessionInterfaces.h"
#include "SessionRecords/SessionUIState.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioFaderComp.h"
#include "hbe/AudioMuteComp.h"
#include "hbe/AudioOutputComp.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "hbe/Clip.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/afs/RecoveryFileReader.h"
#include "zvcore/proplist/PropList.h"
#include "hbe/MarkerContainer.h"
#include "hbe/MetronomeTrack.h"
#include "hbe/MultitrackSequence.h"

namespace {

using namespace app::session;
using app::session::SessionOpener;
// The count lives in the object itself, so a raw pointer from new can be handed to a function and
// wrapped there without a second, competing count.
template <class T>
using Ptr = boost::intrusive_ptr<T>;

// Holds just a rate and a stereo layout. Opened as it is, it gives no document, because it has
// neither tracks nor files; a test must add at least one.
Ptr<SessionInfo> NewRecord()
{
    Ptr<SessionInfo> info(new SessionInfo);
    info->sampleRate = 48000;
    info->masterChannels = zvmediatypes::CreateStereoChannelLayout();
    return info;
}

// The id is what outputs, sends and clip groups refer to, while the index gives the place among
// the tracks; the two are independent. The returned record is the one in the list, so changes made
// through it count until the record is written.
Ptr<AudioTrackInfo> AddTrack(SessionInfo& info, uint32_t id, TrackType type, uint32_t index, const char16_t* name)
{
    Ptr<AudioTrackInfo> track(new AudioTrackInfo);
    track->id = id;
    track->trackType = type;
    track->index = index;
    track->parameter.name = name;
    track->audio.channelCount = 2;
    info.audioTracks.push_back(track);
    return track;
}

// The id is the number crossfades and groups name, and it needs to be unique only within its
// track: several tests use clip 0 on two tracks. The file number is not checked against the file
// list, which is how clips without an asset are made.
Ptr<ClipInfo> AddClip(AudioTrackInfo& track, uint32_t id, uint32_t file, int64_t start, int64_t duration)
{
    Ptr<ClipInfo> clip(new ClipInfo);
    clip->index = id;
    clip->fileId = file;
    clip->startTime = start;
    clip->duration = duration;
    clip->name = u"clip" + zvcore::UTF8to16(std::to_string(id));
    track.clips.push_back(clip);
    return clip;
}

// Only the record is made. The path need not exist, which the cases with missing files make use
// of.
void AddFile(SessionInfo& info, uint32_t id, const std::string& path)
{
    Ptr<WaveFileInfo> file(new WaveFileInfo);
    file->fileId = id;
    file->path = zvcore::UTF8to16(path);
    info.files.push_back(file);
}

// Public: the cases of a table reach the fixture through a reference.
class SessionOpening : public opentest::OpenTest {
public:
    using OpenTest::PathOf;
    using OpenTest::Wav;

    // The module goes in once the base class is set up. In TearDown it goes last, after the base
    // class, so what the base lets go of there is gone while the module is still installed.
    void SetUp() override
    {
        OpenTest::SetUp();
        module_.emplace();
    }
    void TearDown() override
    {
        // Open keeps a null entry for a file that did not open, hence the check. Documents are
        // marked and released before the folders and the module they came from are taken away.
        for (const auto& document : opened_)
            if (document)
                document->SetDocumentReadyForClose();
        opened_.clear();
        // Set only when the test called UseRecoveryFolder; otherwise the manager was not touched
        // and is left alone.
        if (previousRecoveryFolder_)
            app::CrashRecoveryManager::GetInstance().Initialize(*previousRecoveryFolder_);
        OpenTest::TearDown();
        module_.reset();
    }

    /// The test's "recovery" folder, made and made the crash-recovery folder until the test ends.
    std::filesystem::path UseRecoveryFolder()
    {
        const std::filesystem::path recovery = std::filesystem::path(PathOf("recovery"));
        std::filesystem::create_directories(recovery);
        app::CrashRecoveryManager& manager = app::CrashRecoveryManager::GetInstance();
        // Only the first call notes the folder. A second call would otherwise note the test's own
        // folder as the one to go back to.
        if (!previousRecoveryFolder_)
            previousRecoveryFolder_ = manager.GetRecoveryFolder();
        manager.Initialize(zvcore::filesupport::Dir(zvcore::UTF8to16(recovery.string())));
        return recovery;
    }

    /// "Song.hvsx": one stereo clip of "a.wav" on an audio track, and the master, opened.
    Ptr<app::MultitrackDocument> OpenSong()
    {
        // The smallest session the copy and backup tests need: it has a file on disk, and its
        // name, Song, is what the names of the copies are built from.
        Ptr<SessionInfo> info = NewRecord();
        AddFile(*info, 1, Wav("a.wav", 2, 48000));
        AddClip(*AddTrack(*info, 3, kTrackType_AudioClip, 1, u"One"), 0, 1, 0, 24000);
        AddTrack(*info, 2, kTrackType_Master, 2, u"Master");
        return Open(info, "Song.hvsx");
    }

    /// Writes the record to a file of that name and opens it with a new opener.
    Ptr<app::MultitrackDocument> Open(const Ptr<SessionInfo>& info, const std::string& name = "S.hvsx")
    {
        // Two halves that have to agree: the record is written through the native module and read
        // back through the opener. A second call with the same name writes over the first file,
        // which some tests rely on to act like a save.
        const std::string path = PathOf(name);
        EXPECT_TRUE(nativesession::WriteSession(info, path));
        // Reset for each opening, so Warnings and the error text speak of the last one only, also
        // when a test opens many files in turn.
        error = hbe::ExtendedErrorInfo();
        SessionOpener opener;
        const Ptr<app::MultitrackDocument> document = opener.DoCreateDocument(Spec(path), error, nullptr);
        // Kept until TearDown, also when it is null, so a test need not close what it opened this
        // way. A document opened without this helper has to be closed by the test.
        opened_.push_back(document);
        return document;
    }
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> texts;
        for (size_t i = 0; i < error.GetWarningCount(); ++i)
            texts.push_back(zvcore::UTF16to8(error.GetWarningText(i)));
        return texts;
    }
    /// The audio tracks in group order, by name.
    static std::vector<std::u16string> TrackNames(const Ptr<app::MultitrackDocument>& document)
    {
        // The group holds all kinds, so the metronome, the buses and the master appear here beside
        // the clip tracks.
        std::vector<std::u16string> names;
        const auto group = document->GetMultitrackSequence()->GetAudioTrackGroup();
        for (auto it = group->TrackBegin(); it != group->TrackEnd(); ++it)
            names.push_back((*it)->GetName());
        return names;
    }

    /// The native module and these test modules of the session host's suite.
    void InstallTestModules(const std::vector<std::string>& names)
    {
        std::vector<std::string> paths;
        for (const std::string& name : names)
            paths.push_back(std::string(HV_TEST_SESSION_MODULE_DIR) + "/" + name + ".hses");
        // The old set comes out before the new one goes in. A test that narrows the list to a
        // failing module counts on the earlier modules no longer answering.
        module_.reset();
        module_.emplace(true, paths);
    }

    // Public, as the checks in the table of edge cases read it through the fixture. It describes
    // the last call of Open, unless a test passes it to an opener itself.
    hbe::ExtendedErrorInfo error;

private:
    // Optional, so a test can take the module out and put another set in while it runs.
    std::optional<nativesession::Module> module_;
    std::vector<Ptr<app::MultitrackDocument>> opened_;
    std::optional<zvcore::filesupport::Dir> previousRecoveryFolder_;
};

// Nearly all the numbers in this record differ from one another, so a value that lands in the
// wrong field shows up as a failure rather than as a lucky match.
TEST_F(SessionOpening, ASessionFileOpensWithItsTracksClipsAndState)
{
    Ptr<SessionInfo> info = NewRecord();
    AddFile(*info, 1, Wav("a.wav", 2, 48000));
    AddFile(*info, 2, Wav("b.wav", 2, 48000));
    const auto one = AddTrack(*info, 3, kTrackType_AudioClip, 1, u"One");
    const auto two = AddTrack(*info, 4, kTrackType_AudioClip, 2, u"Two");
    AddTrack(*info, 9, kTrackType_Bus, 3, u"Bus");
    AddTrack(*info, 2, kTrackType_Master, 4, u"Master");
    // Outputs name track ids, not indices: One feeds the master, whose id is 2, and Two feeds the
    // bus, whose id is 9.
    one->audio.outputTrackId = 2;
    two->audio.outputTrackId = 9;
    // The first clip covers 0 to 24000 and the second 20000 to 40000, so they overlap for 4000.
    // The crossfade is recorded from both sides, and the fade-out spans that same stretch.
    const auto first = AddClip(*one, 0, 1, 0, 24000);
    const auto second = AddClip(*one, 1, 2, 20000, 20000);
    first->tailCrossfadeClip = 1;
    second->headCrossfadeClip = 0;
    first->fadeOut = new FadeInfo;
    first->fadeOut->beginOffset = 20000;
    first->fadeOut->endOffset = 24000;
    second->selected = true;
    AddClip(*two, 0, 1, 1000, 4000);
    Ptr<ClipGroupInfo> group(new ClipGroupInfo);
    group->name = u"G";
    group->items = {ClipGroupItem(), ClipGroupItem()};
    // A group member needs both numbers, because clip 0 exists on both tracks.
    group->items[0].trackId = 3, group->items[0].clipIndex = 0;
    group->items[1].trackId = 4, group->items[1].clipIndex = 0;
    info->clipGroups.push_back(group);
    info->markers.push_back(new hbe::Marker(hbe::kMarkerType_Track, u"Track mark", 100, 50));
    info->markers.push_back(new hbe::Marker(hbe::kMarkerType_Cue, u"Cue", 400));
    info->duration = 48000;
    info->state.selectionStart = 1000;
    info->state.selectionLength = 5000;
    info->state.playPosition = 3000;
    info->state.viewStart = 500;
    info->state.viewLength = 90000;
    info->state.trackControlsWidth = 210;
    info->state.verticalScrollOffset = 7;
    info->properties["k"] = "v";

    const Ptr<app::MultitrackDocument> document = Open(info);
    ASSERT_TRUE(document) << zvcore::UTF16to8(error.GetErrorText());
    // The front of the list is read only when the expectation fails, and then the list is not
    // empty.
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
    const auto sequence = document->GetMultitrackSequence();
    const auto groupOfTracks = sequence->GetAudioTrackGroup();
    // The metronome is not among the tracks written here; the document has it all the same, in
    // first place.
    EXPECT_EQ(TrackNames(document), (std::vector<std::u16string>{u"Metronome", u"One", u"Two", u"Bus", u"Master"}));
    const auto trackOne = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(groupOfTracks->GetAudioTrackFromID(3));
    const auto trackTwo = groupOfTracks->GetAudioTrackFromID(4);
    ASSERT_TRUE(trackOne && trackTwo);
    EXPECT_EQ(trackTwo->GetOutputTrackID(), 9);
    EXPECT_EQ(trackOne->GetOutputTrackID(), 2);
    // Asserted, since the second clip is reached below by stepping on from the first.
    ASSERT_EQ(trackOne->Count(), 2u);
    const auto clipA = boost::dynamic_pointer_cast<hbe::AudioClip>(*trackOne->ClipBegin());
    const auto clipB = boost::dynamic_pointer_cast<hbe::AudioClip>(*std::next(trackOne->ClipBegin()));
    EXPECT_EQ(clipA->GetTailCrossfadeClip(), clipB);
    EXPECT_EQ(clipB->GetHeadCrossfadeClip(), clipA);
    EXPECT_EQ(clipA->GetFadeOutParams().endOffset, 24000);
    EXPECT_TRUE(document->GetClipSelectionManager()->IsSelected(clipB));
    EXPECT_FALSE(clipA->IsOffline());
    EXPECT_EQ(document->GetClipGroupManager()->GetSelection().size(), 1u);
    const auto markers = document->GetMultitrackAsset()->GetMetadata()->GetMarkerContainer()->GetAllMarkers();
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0]->GetMarkerType(), hbe::kMarkerType_Track);
    EXPECT_EQ(markers[1]->GetMarkerType(), hbe::kMarkerType_Cue);
    EXPECT_EQ(document->GetSelectionLeft(), 1000);
    EXPECT_EQ(document->GetSelectionLength(), 5000);
    EXPECT_EQ(document->GetPlayPosition(), 3000);
    EXPECT_EQ(document->GetSessionUIState()->GetViewLeft(), 500);
    EXPECT_EQ(document->GetSessionUIState()->GetViewLength(), 90000);
    std::string value;
    EXPECT_TRUE(document->GetProperty("k", value));
    EXPECT_EQ(value, "v");
    // The document remembers the file it was read from.
    EXPECT_EQ(document->GetOriginalFilePath(), zvcore::UTF8to16(PathOf("S.hvsx")));
}

// The opener lets go of each track's record once the track is built: what is set only after every
// track is there (sends to a bus built later, crossfades) still comes from the records, in record
// order, also when the records are built in another order.
TEST_F(SessionOpening, SendsToALaterBusAndCrossfadesAreSetThoughEachTrackRecordIsLetGoOf)
{
    // The records stand in the order of their indices 5, 2, 1, 4, so they are built as First,
    // Late, Bus, Master. Both sends go to the bus, which does not exist yet when their own tracks
    // are built.
    Ptr<SessionInfo> info = NewRecord();
    AddFile(*info, 1, Wav("a.wav", 2, 48000));
    AddTrack(*info, 2, kTrackType_Master, 5, u"Master");
    const auto late = AddTrack(*info, 4, kTrackType_AudioClip, 2, u"Late");
    const auto first = AddTrack(*info, 3, kTrackType_AudioClip, 1, u"First");
    AddTrack(*info, 9, kTrackType_Bus, 4, u"Bus");
    // Different slots and gains for the two tracks, so a send that ended up on the other track
    // would be noticed.
    for (const auto& [track, slot, gain] : {std::tuple(first, 0u, 0.5f), std::tuple(late, 3u, 0.25f)}) {
        track->sendList = new SendListInfo;
        Ptr<AudioSendComponentInfo> send(new AudioSendComponentInfo);
        send->sendIndex = slot;
        send->destinationTrackId = 9;
        send->preFader = true;
        // Parameter 1 is the one read back as kVolume. Both gains are exact in binary, which
        // allows the plain comparison below.
        GetOrCreateParameter(*send, 1)->value = gain;
        track->sendList->sends.push_back(send);
    }
    // The clips cover 0 to 24000 and 20000 to 40000 and name each other, so the link can be made
    // only once both are on the track.
    const auto a = AddClip(*first, 0, 1, 0, 24000);
    const auto b = AddClip(*first, 1, 1, 20000, 20000);
    a->tailCrossfadeClip = 1;
    b->headCrossfadeClip = 0;
    // A partner the track lacks links nothing.
    AddClip(*late, 7, 1, 0, 1000)->headCrossfadeClip = 8;

    const Ptr<app::MultitrackDocument> document = Open(info);
    ASSERT_TRUE(document) << zvcore::UTF16to8(error.GetErrorText());
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
    const auto group = document->GetMultitrackSequence()->GetAudioTrackGroup();
    EXPECT_EQ(TrackNames(document), (std::vector<std::u16string>{u"Metronome", u"First", u"Late", u"Bus", u"Master"}));
    for (const auto& [id, slot, gain] : {std::tuple(3, 0, 0.5f), std::tuple(4, 3, 0.25f)}) {
        const auto send = group->GetAudioTrackFromID(id)->GetAudioSendComp(slot);
        ASSERT_TRUE(send) << "track " << id;
        EXPECT_EQ(send->GetDestinationTrackID(), 9);
        EXPECT_TRUE(send->IsPreFader());
        EXPECT_EQ(send->GetParam(hbe::AudioSendComp::kVolume), gain);
    }
    const auto one = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(group->GetAudioTrackFromID(3));
    ASSERT_EQ(one->Count(), 2u);
    const auto clipA = boost::dynamic_pointer_cast<hbe::AudioClip>(*one->ClipBegin());
    const auto clipB = boost::dynamic_pointer_cast<hbe::AudioClip>(*std::next(one->ClipBegin()));
    EXPECT_EQ(clipA->GetTailCrossfadeClip(), clipB);
    EXPECT_EQ(clipB->GetHeadCrossfadeClip(), clipA);
    // The first clip has a partner at its tail only; nothing may appear at its head.
    EXPECT_FALSE(clipA->GetHeadCrossfadeClip());
    const auto two = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(group->GetAudioTrackFromID(4));
    ASSERT_EQ(two->Count(), 1u);
    EXPECT_FALSE(boost::dynamic_pointer_cast<hbe::AudioClip>(*two->ClipBegin())->GetHeadCrossfadeClip());
}

// A table of small sessions. For each, write shapes an otherwise empty record, the record goes
// through a real file, and check looks at the document that comes out, or at the missing one.
TEST_F(SessionOpening, EdgesOfTheRecord)
{
    struct Case {
        const char* what;
        // The fixture is passed so that a case can write WAV files into the test's folder, and the
        // checks can read the warnings.
        std::function<void(SessionInfo&, SessionOpening&)> write;
        std::function<void(const Ptr<app::MultitrackDocument>&, SessionOpening&)> check;
    };
    const Case cases[] = {
        {"only a file list: an empty document",
         [](SessionInfo& r, SessionOpening& f) { AddFile(r, 1, f.Wav("only.wav")); },
         [](const Ptr<app::MultitrackDocument>& d, SessionOpening&) {
             // A file list is enough for a document: it gets its metronome and master although the
             // record has no track.
             ASSERT_TRUE(d);
             EXPECT_EQ(TrackNames(d), (std::vector<std::u16string>{u"Metronome", u"Master"}));
         }},
        {"nothing at all",
         [](SessionInfo&, SessionOpening&) {},
         [](const Ptr<app::MultitrackDocument>& d, SessionOpening& f) {
             EXPECT_FALSE(d);
             // Without tracks and files there is no document, and the caller is told why.
             EXPECT_EQ(f.error.GetErrorText(), u"Interchange file does not contain any tracks");
         }},
        {"6 channels: 5.1",
         [](SessionInfo& r, SessionOpening&) {
             r.masterChannels = zvmediatypes::CreateBroadcast51ChannelLayout();
             AddTrack(r, 5, kTrackType_Bus, 1, u"B");
         },
         [](const Ptr<app::MultitrackDocument>& d, SessionOpening&) {
             EXPECT_EQ(d->GetMultitrackSequence()->GetChannelCount(), 6);
         }},
        {"4 channels: stereo",
         [](SessionInfo& r, SessionOpening&) {
             r.masterChannels = zvmediatypes::CreateBroadcast51ChannelLayout();
             // Cuts the six entries down to four, a count that is not taken over; the document
             // falls back to stereo.
             r.masterChannels.resize(4);
             AddTrack(r, 5, kTrackType_Bus, 1, u"B");
         },
         [](const Ptr<app::MultitrackDocument>& d, SessionOpening&) {
             EXPECT_EQ(d->GetMultitrackSequence()->GetChannelCount(), 2);
         }},
        {"a track without routing in a native file feeds nothing",
         [](SessionInfo& r, SessionOpening&) { AddTrack(r, 5, kTrackType_AudioClip, 1, u"T"); },
         [](const Ptr<app::MultitrackDocument>& d, SessionOpening&) {
             // An output of -1 means that the track feeds nothing. This holds for files read as
             // native; the test with the extension in capitals shows the other outcome, where the
             // master is put in.
             EXPECT_EQ(d->GetMultitrackSequence()->GetAudioTrackGroup()->GetAudioTrackFromID(5)->GetOutputTrackID(), -1);
         }},
        {"tempo 0 with the defaults off: the default beats, the session's time format",
         [](SessionInfo& r, SessionOpening&) {
             AddTrack(r, 5, kTrackType_Bus, 1, u"B");
             r.state.followsTimeDefaults = false;
             // A tempo of 0 makes the whole beat setting unusable, so the 7 written next to it is
             // dropped too and 120 with 4 beats to the bar comes out. The time format is judged on
             // its own and stays: format 2 with 25.
             r.state.beatTempo = 0.0;
             r.state.beatValue1 = 7;
             r.state.timecodeFormat = zvmediatypes::utility::TimecodeFormat(2);
             r.state.timeValue1 = 25;
         },
         [](const Ptr<app::MultitrackDocument>& d, SessionOpening&) {
             zvmediatypes::utility::TimecodeFormat format{};
             int fps = 0, custom = 0;
             zvmediatypes::utility::BeatInfo beats;
             ASSERT_TRUE(d->GetTimeAndBeatInfo(format, fps, custom, beats));
             EXPECT_EQ(beats.tempo, 120.0);
             EXPECT_EQ(beats.beatsPerBar, 4);
             EXPECT_EQ(int(format), 2);
             EXPECT_EQ(fps, 25);
         }},
        {"a pattern of 6 beats in 4/4 is cut to the bar",
         [](SessionInfo& r, SessionOpening&) {
             AddTrack(r, 5, kTrackType_Bus, 1, u"B");
             // The session sets no beats of its own here, so the bar has 4, and the last two of
             // the six entries go.
             r.metronome.pattern.assign(6, hbe::MetronomeBeatType(1));
         },
         [](const Ptr<app::MultitrackDocument>& d, SessionOpening&) {
             EXPECT_EQ(d->GetMetronomePattern().size(), 4u);
         }},
        {"one of three effects missing",
         [](SessionInfo& r, SessionOpening&) {
             const auto track = AddTrack(r, 5, kTrackType_AudioClip, 1, u"T");
             track->effectsRack = new EffectsRackInfo;
             const char16_t* ids[] = {u"hv.Amplify", u"ext.Missing", u"vst2.hv.AnalogDelay"};
             for (uint32_t i = 0; i < 3; ++i) {
                 boost::intrusive_ptr<EffectSlotInfo> effect(new EffectSlotInfo);
                 effect->component->identifier = ids[i];
                 // All three carry the same shown name, yet the warning lists it once, as only the
                 // middle effect is missing.
                 effect->component->displayName = u"Lost one";
                 effect->slotIndex = i;
                 track->effectsRack->effects.push_back(effect);
             }
         },
         [](const Ptr<app::MultitrackDocument>& d, SessionOpening& f) {
             ASSERT_TRUE(d);
             EXPECT_EQ(f.Warnings(),
                       std::vector<std::string>{"1 of the 3 effects referenced by the file could not be found: Lost one."});
         }},
        {"an unreferenced file among the missing ones",
         [](SessionInfo& r, SessionOpening& f) {
             // Neither file exists and only the first is used by a clip. Both are counted as
             // missing, and the message then speaks of the files panel instead of the files
             // referenced by the session.
             AddFile(r, 1, f.PathOf("gone.wav"));
             AddFile(r, 2, f.PathOf("unused.wav"));
             AddClip(*AddTrack(r, 5, kTrackType_AudioClip, 1, u"T"), 0, 1, 0, 100);
         },
         [](const Ptr<app::MultitrackDocument>& d, SessionOpening& f) {
             ASSERT_TRUE(d);
             ASSERT_FALSE(f.Warnings().empty());
             // Searching backwards from position 0 can match only at the very start, so this asks
             // whether the text begins with these words; what follows them is left open.
             EXPECT_EQ(f.Warnings().back().rfind("2 of the 2 files that were in the files panel", 0), 0u)
                 << f.Warnings().back();
         }},
        {"a master with index 0 among 5 records is built last",
         [](SessionInfo& r, SessionOpening&) {
             // Sorted by index alone, the master would come first and the tracks feeding it after
             // it. It has to come last whatever its index says.
             AddTrack(r, 2, kTrackType_Master, 0, u"Master");
             AddTrack(r, 5, kTrackType_AudioClip, 1, u"A");
             AddTrack(r, 6, kTrackType_AudioClip, 2, u"B");
             AddTrack(r, 7, kTrackType_AudioClip, 3, u"C");
             AddTrack(r, 8, kTrackType_Bus, 4, u"D");
         },
         [](const Ptr<app::MultitrackDocument>& d, SessionOpening&) {
             // The metronome stands first, the master last.
             EXPECT_EQ(TrackNames(d), (std::vector<std::u16string>{u"Metronome", u"A", u"B", u"C", u"D", u"Master"}));
         }},
        {"two records of one index are both built, each with its clips",
         [](SessionInfo& r, SessionOpening& f) {
             AddFile(r, 1, f.Wav("x.wav"));
             // Same index, different ids: neither record may replace the other, and the second
             // lands directly behind the first.
             AddClip(*AddTrack(r, 5, kTrackType_AudioClip, 1, u"First"), 0, 1, 0, 100);
             AddClip(*AddTrack(r, 6, kTrackType_AudioClip, 1, u"Second"), 0, 1, 200, 100);
         },
         [](const Ptr<app::MultitrackDocument>& d, SessionOpening&) {
             const auto group = d->GetMultitrackSequence()->GetAudioTrackGroup();
             const auto first = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(group->GetAudioTrackFromID(5));
             const auto second = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(group->GetAudioTrackFromID(6));
             ASSERT_TRUE(first && second);
             EXPECT_EQ(first->Count(), 1u);
             EXPECT_EQ(second->Count(), 1u);
             EXPECT_EQ(second->GetIndex(), first->GetIndex() + 1);
         }},
        {"a group of one clip is dropped",
         [](SessionInfo& r, SessionOpening& f) {
             AddFile(r, 1, f.Wav("g.wav"));
             AddClip(*AddTrack(r, 5, kTrackType_AudioClip, 1, u"T"), 0, 1, 0, 100);
             Ptr<ClipGroupInfo> group(new ClipGroupInfo);
             group->items.resize(2);
             group->items[0].trackId = 5;
             // No track has the id 77, so one member remains, which does not make a group.
             group->items[1].trackId = 77;
             r.clipGroups.push_back(group);
         },
         [](const Ptr<app::MultitrackDocument>& d, SessionOpening&) {
             EXPECT_TRUE(d->GetClipGroupManager()->GetSelection().empty());
         }},
        {"a selection of length 0 leaves the play position",
         [](SessionInfo& r, SessionOpening&) {
             AddTrack(r, 5, kTrackType_Bus, 1, u"B");
             r.state.selectionStart = 0;
             r.state.selectionLength = 0;
             // The play position is read only together with a real selection; with length 0 the
             // 777 is ignored.
             r.state.playPosition = 777;
         },
         [](const Ptr<app::MultitrackDocument>& d, SessionOpening&) { EXPECT_NE(d->GetPlayPosition(), 777); }},
        {"3 of 10 files missing",
         [](SessionInfo& r, SessionOpening& f) {
             // Files 0 to 2 are not written and 3 to 9 are. Each has a clip of its own, and the
             // clips start 10000 apart with a length of 100, so they do not overlap.
             for (uint32_t i = 0; i < 10; ++i)
                 AddFile(r, i, i < 3 ? f.PathOf("gone" + std::to_string(i) + ".wav")
                                     : f.Wav("f" + std::to_string(i) + ".wav"));
             const auto track = AddTrack(r, 5, kTrackType_AudioClip, 1, u"T");
             for (uint32_t i = 0; i < 10; ++i)
                 AddClip(*track, i, i, int64_t(i) * 10000, 100);
         },
         [](const Ptr<app::MultitrackDocument>& d, SessionOpening& f) {
             ASSERT_TRUE(d);
             ASSERT_FALSE(f.Warnings().empty());
             EXPECT_EQ(f.Warnings().back().rfind("3 of the 10 files referenced by the session could not be found.", 0),
                       0u)
                 << f.Warnings().back();
         }},
        {"a session without metronome track has it first, feeding the master",
         [](SessionInfo& r, SessionOpening&) {
             // The index 0 would claim the first place, which the metronome still has to get.
             AddTrack(r, 5, kTrackType_AudioClip, 0, u"T");
             r.metronome.track = nullptr;
         },
         [](const Ptr<app::MultitrackDocument>& d, SessionOpening&) {
             const auto group = d->GetMultitrackSequence()->GetAudioTrackGroup();
             EXPECT_EQ(group->GetMetronomeTrack()->GetIndex(), 0);
             EXPECT_EQ(group->GetMetronomeTrack()->GetOutputTrackID(), group->GetMasterTrack()->GetID());
         }},
        {"XMP that does not parse",
         [](SessionInfo& r, SessionOpening&) {
             AddTrack(r, 5, kTrackType_Bus, 1, u"B");
             // Broken metadata must cost no more than a warning; the tracks still open.
             r.metadata.xmpPacket = u"<not xmp";
         },
         [](const Ptr<app::MultitrackDocument>& d, SessionOpening& f) {
             ASSERT_TRUE(d);
             EXPECT_EQ(f.Warnings(), std::vector<std::string>{
                                         "Metadata was found in the file but it is corrupted and could not be read."});
         }},
        {"clips without asset",
         [](SessionInfo& r, SessionOpening&) {
             const auto track = AddTrack(r, 5, kTrackType_AudioClip, 1, u"T");
             // The file numbers 50 and 51 stand in no file list. The warning names the clips in
             // the order of the track.
             AddClip(*track, 0, 50, 0, 100)->name = u"x";
             AddClip(*track, 1, 51, 500, 100)->name = u"y";
         },
         [](const Ptr<app::MultitrackDocument>& d, SessionOpening& f) {
             ASSERT_TRUE(d);
             EXPECT_EQ(f.Warnings(), std::vector<std::string>{"2 of the 2 clips have no file asset: x, y."});
         }},
    };
    // All cases share one fixture and one file name, so each writes over the file of the case
    // before, whose document stays open until TearDown. An ASSERT in a check leaves that check
    // only, and the remaining cases still run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ptr<SessionInfo> info = NewRecord();
        c.write(*info, *this);
        c.check(Open(info), *this);
    }
}

TEST_F(SessionOpening, BitDepthsBecomeSampleTypes)
{
    // The second number is the document's sample type. Both 17 and 24 give 30, so a depth just
    // above 16 already takes the next larger type; 0 and 8 share the type 10.
    const std::pair<uint32_t, int> depths[] = {{16, 20}, {17, 30}, {32, 40}, {0, 10}, {8, 10}, {24, 30}};
    for (const auto& [bits, type] : depths) {
        SCOPED_TRACE(bits);
        Ptr<SessionInfo> info = NewRecord();
        info->bitDepth = bits;
        AddTrack(*info, 5, kTrackType_Bus, 1, u"B");
        const Ptr<app::MultitrackDocument> document = Open(info);
        ASSERT_TRUE(document);
        EXPECT_EQ(int(document->GetBitDepth()), type);
    }
}

// Extensions count letter case: "Song.HVSX" is no native file, read with the handler its
// specifier names; its track without routing feeds the master.
TEST_F(SessionOpening, AnExtensionInCapitalsIsNoNativeFile)
{
    // The same file is opened twice: first with nothing but its name to go by, which finds no
    // handler, then with the native handler named in the specifier, which reads it.
    Ptr<SessionInfo> info = NewRecord();
    AddTrack(*info, 5, kTrackType_AudioClip, 1, u"T");
    const std::string path = PathOf("Song.HVSX");
    ASSERT_TRUE(nativesession::WriteSession(info, path));
    SessionOpener opener;
    EXPECT_FALSE(opener.DoCreateDocument(Spec(path), error, nullptr)) << "no handler lists the extension";
    // Finding no handler is not reported as an error; the caller just gets no document.
    EXPECT_FALSE(error.HasError());

    const Ptr<app::AssetSpecifier> specifier = Spec(path);
    hbe::PlioxHandlerID handler;
    handler.handlerID = app::SessionHost::GetNativeHandlerID(app::SessionHost::kNativePluginIndex_Native);
    specifier->SetPlioxHandlerID(handler);
    const Ptr<app::MultitrackDocument> document = opener.DoCreateDocument(specifier, error, nullptr);
    ASSERT_TRUE(document) << zvcore::UTF16to8(error.GetErrorText());
    const auto group = document->GetMultitrackSequence()->GetAudioTrackGroup();
    // The record names no output. A native file would leave that at -1, but this one is treated as
    // foreign, so the track is sent to the master.
    EXPECT_EQ(group->GetAudioTrackFromID(5)->GetOutputTrackID(), group->GetMasterTrack()->GetID());
    // This document did not go through the fixture's Open, so TearDown does not know it and it is
    // closed here.
    document->SetDocumentReadyForClose();
}

// A session written from the records of an opened one opens into the same records.
TEST_F(SessionOpening, SavedAndOpenedAgainTheRecordsStayTheSame)
{
    // Two snapshots are compared, not the snapshot with the hand-made record: the first opening
    // may fill in defaults, but after that nothing may change any more.
    Ptr<SessionInfo> info = NewRecord();
    AddFile(*info, 1, Wav("a.wav", 2, 48000));
    const auto track = AddTrack(*info, 3, kTrackType_AudioClip, 1, u"One");
    AddClip(*track, 0, 1, 0, 24000)->fadeIn = new FadeInfo;
    track->clips[0]->fadeIn->endOffset = 480;
    // A nested value with a capitalised key, which has to come through the file unchanged as text.
    track->clips[0]->properties.serializedProperties = uR"({"Remix":{"On":true}})";
    track->automationMode = 3;
    AddTrack(*info, 9, kTrackType_Bus, 2, u"Bus");
    AddTrack(*info, 2, kTrackType_Master, 3, u"Master");
    info->duration = 48000;
    // Takes the records of a document the way a save does, into a new record, so the two snapshots
    // share nothing.
    const auto snapshot = [](const Ptr<app::MultitrackDocument>& from) {
        Ptr<SessionInfo> records(new SessionInfo);
        from->GetSessionInfo(records, app::CreateEditSession(records, {}), true, true, false);
        return records;
    };
    const Ptr<app::MultitrackDocument> first = Open(info, "First.hvsx");
    ASSERT_TRUE(first);
    const Ptr<SessionInfo> written = snapshot(first);
    // Written over the file the first came from, as a save does.
    const Ptr<app::MultitrackDocument> second = Open(written, "First.hvsx");
    ASSERT_TRUE(second);
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
    Ptr<SessionInfo> reread = snapshot(second);
    // The text form covers what the tree writer writes, so a difference in any such field is found
    // without naming the fields here.
    EXPECT_EQ(WriteSessionInfoTree(*reread), WriteSessionInfoTree(*written));
}

// A track's fader, mute and output stage left as made stay unmade through an open, a save and a
// reopen: the save writes each as the one the track would make (its identity, switch and values),
// and the reopened track keeps them unmade with the same identities.
TEST_F(SessionOpening, UnmadeMixerStagesAreSavedAsTheyWouldBeMadeAndStayUnmadeThroughAReopen)
{
    // Three documents are used. One is never asked to make its stages and is saved, a second has
    // them made with the same identities for comparison, and the third is the first one's save
    // opened again.
    Ptr<SessionInfo> info = NewRecord();
    AddFile(*info, 1, Wav("a.wav", 2, 48000));
    const auto track = AddTrack(*info, 3, kTrackType_AudioClip, 1, u"One");
    AddClip(*track, 0, 1, 0, 24000);
    // One switch and one flag away from their defaults: they must be kept although the stages they
    // belong to do not exist yet.
    track->audio.mute->enabled = false;
    track->sumToMono = true;
    AddTrack(*info, 2, kTrackType_Master, 2, u"Master");
    const auto snapshot = [](const Ptr<app::MultitrackDocument>& from) {
        Ptr<SessionInfo> records(new SessionInfo);
        from->GetSessionInfo(records, app::CreateEditSession(records, {}), true, true, false);
        return records;
    };
    const auto opened = [](const Ptr<app::MultitrackDocument>& document) {
        return document->GetMultitrackSequence()->GetAudioTrackGroup()->GetAudioTrackFromID(3);
    };
    const auto recordOf = [](const SessionInfo& records) {
        for (const auto& t : records.audioTracks)
            if (t->id == 3)
                return t;
        return Ptr<AudioTrackInfo>();
    };

    const Ptr<app::MultitrackDocument> first = Open(info, "First.hvsx");
    ASSERT_TRUE(first);
    const auto built = opened(first);
    ASSERT_TRUE(built);
    // The Peek calls look without making anything, while the Get calls make the stage. So the Peek
    // checks have to stand before the first Get on the same track.
    EXPECT_FALSE(built->PeekFaderComp() || built->PeekMuteComp() || built->PeekOutputComp());
    // Gives a stage whose identity can be read without putting it into the track, which the Peek
    // check after the save confirms. The identity is already settled: the save below writes the
    // same one.
    const zvcore::utility::Guid guids[] = {built->GetMixerStageOrNew(hbe::AudioTrack::kMixerStage_Fader)->GetGuid(),
                                           built->GetMixerStageOrNew(hbe::AudioTrack::kMixerStage_Mute)->GetGuid(),
                                           built->GetMixerStageOrNew(hbe::AudioTrack::kMixerStage_Output)->GetGuid()};
    const Ptr<SessionInfo> written = snapshot(first);
    EXPECT_FALSE(built->PeekFaderComp() || built->PeekMuteComp() || built->PeekOutputComp()) << "a save makes none";
    const Ptr<AudioTrackInfo> record = recordOf(*written);
    ASSERT_TRUE(record);
    const AudioComponentInfo& fader = *record->audio.volume;
    EXPECT_EQ(fader.identifier, u"hbe.Fader");
    EXPECT_EQ(fader.componentGuid, guids[0]);
    EXPECT_TRUE(fader.enabled);
    // The values an untouched fader would have: 1 for the volume and 0 for the second parameter.
    ASSERT_EQ(fader.parameters.size(), 2u);
    EXPECT_EQ(fader.parameters[0]->value, 1.0f);
    EXPECT_EQ(fader.parameters[0]->name, u"Volume");
    EXPECT_EQ(fader.parameters[1]->value, 0.0f);
    EXPECT_EQ(record->audio.mute->componentGuid, guids[1]);
    // The switch comes from the session's record, not from the default of a new stage.
    EXPECT_FALSE(record->audio.mute->enabled);
    EXPECT_EQ(record->audio.output->identifier, u"hbe.Output");
    EXPECT_EQ(record->audio.output->componentGuid, guids[2]);
    EXPECT_TRUE(record->sumToMono);

    // Made, the same stages write the same records.
    const Ptr<app::MultitrackDocument> again = Open(info, "Again.hvsx");
    ASSERT_TRUE(again);
    const auto madeTrack = opened(again);
    // The identities are set before the stages are made, so that these take them over and the two
    // sets of records can be equal.
    madeTrack->SetMixerStageGuid(hbe::AudioTrack::kMixerStage_Fader, guids[0]);
    madeTrack->SetMixerStageGuid(hbe::AudioTrack::kMixerStage_Mute, guids[1]);
    madeTrack->SetMixerStageGuid(hbe::AudioTrack::kMixerStage_Output, guids[2]);
    // Called for their effect alone: each makes its stage in the track.
    madeTrack->GetFaderComp();
    madeTrack->GetMuteComp();
    madeTrack->GetOutputComp();
    const Ptr<AudioTrackInfo> madeRecord = recordOf(*snapshot(again));
    ASSERT_TRUE(madeRecord);
    // A second save of the untouched document gives the same text as the first, so saving does not
    // hand out new identities.
    EXPECT_EQ(WriteSessionInfoTree(*written), WriteSessionInfoTree(*snapshot(first)));
    // Compares two stage records field by field. The count is asserted before the loop indexes
    // both lists, and a failure leaves this helper only, so the remaining stages are still
    // compared.
    const auto same = [](const AudioComponentInfo& a, const AudioComponentInfo& b) {
        EXPECT_EQ(a.identifier, b.identifier);
        EXPECT_EQ(a.displayName, b.displayName);
        EXPECT_EQ(a.componentGuid, b.componentGuid);
        EXPECT_EQ(a.enabled, b.enabled);
        ASSERT_EQ(a.parameters.size(), b.parameters.size()) << zvcore::UTF16to8(a.identifier);
        for (size_t p = 0; p < a.parameters.size(); ++p) {
            EXPECT_EQ(a.parameters[p]->value, b.parameters[p]->value);
            EXPECT_EQ(a.parameters[p]->name, b.parameters[p]->name);
            EXPECT_EQ(a.parameters[p]->safeDuringWrite, b.parameters[p]->safeDuringWrite);
            EXPECT_EQ(a.parameters[p]->keyframes.size(), b.parameters[p]->keyframes.size());
        }
    };
    same(*record->audio.volume, *madeRecord->audio.volume);
    same(*record->audio.mute, *madeRecord->audio.mute);
    same(*record->audio.output, *madeRecord->audio.output);
    EXPECT_EQ(record->sumToMono, madeRecord->sumToMono);

    const Ptr<app::MultitrackDocument> second = Open(written, "First.hvsx");
    ASSERT_TRUE(second);
    const auto reopened = opened(second);
    // First that nothing was made by the reopening, then the Get calls below, which make the
    // stages with the saved identities.
    EXPECT_FALSE(reopened->PeekFaderComp() || reopened->PeekMuteComp() || reopened->PeekOutputComp());
    EXPECT_EQ(reopened->GetFaderComp()->GetGuid(), guids[0]);
    EXPECT_EQ(reopened->GetMuteComp()->GetGuid(), guids[1]);
    // The record's enabled false comes out as bypass true on the finished stage.
    EXPECT_TRUE(reopened->GetMuteComp()->GetBypass());
    EXPECT_EQ(reopened->GetOutputComp()->GetGuid(), guids[2]);
    EXPECT_TRUE(reopened->IsSumToMono());
}

// The handler the specifier names fails after filling a record: the extension's other handler
// reads the file into a record of its own, so nothing of the failed import stays.
TEST_F(SessionOpening, WhenTheNamedHandlerFailsTheOthersAreTriedFromAnEmptyRecord)
{
    // One module that fails after it has already filled in tracks and one that succeeds, both for
    // the same extension.
    InstallTestModules({"FailAfterTracks", "Good"});
    const std::string path = hvtest::WriteFile(std::filesystem::path(PathOf("Mix.txs")),
                                               "rate 48000\ntrack 3 Drums\ntrack 7 Bass\n")
                                 .string();
    const Ptr<app::AssetSpecifier> specifier = Spec(path);
    hbe::PlioxHandlerID handler;
    // This names the failing handler, so it is tried first and has the chance to leave something
    // behind.
    ASSERT_TRUE(zvcore::utility::Guid::StringToGUID(std::u16string_view(u"0b7f1a52-3c1e-4d5e-9f00-5e55105e00cc"),
                                                    handler.handlerID));
    specifier->SetPlioxHandlerID(handler);
    SessionOpener opener;
    const Ptr<app::MultitrackDocument> document = opener.DoCreateDocument(specifier, error, nullptr);
    ASSERT_TRUE(document) << zvcore::UTF16to8(error.GetErrorText());
    const auto group = document->GetMultitrackSequence()->GetAudioTrackGroup();
    EXPECT_TRUE(group->GetAudioTrackFromID(3));
    EXPECT_TRUE(group->GetAudioTrackFromID(7));
    EXPECT_FALSE(group->GetAudioTrackFromID(99)) << "the failed import's track";
    // The opener was given the fixture's error object, so this reads its warnings: there is one
    // from the module that succeeded and none from the failed attempt.
    EXPECT_EQ(Warnings(), std::vector<std::string>{"imported by the test module"});
    document->SetDocumentReadyForClose();

    // When every handler fails, the last one's message is the reason.
    InstallTestModules({"FailAfterTracks"});
    // The warning of the first part would otherwise still be in the object.
    error = hbe::ExtendedErrorInfo();
    // The specifier still names the failing handler, and now no other is installed to take over.
    EXPECT_FALSE(SessionOpener().DoCreateDocument(specifier, error, nullptr));
    EXPECT_EQ(error.GetErrorText(), app::SessionHost::GetReturnCodeMessage(-4));
}

// Unlike a file without a handler, a file its handler cannot read sets an error. Only the
// beginning of the text is compared, so the module may add details after the general message.
TEST_F(SessionOpening, ADamagedFileOpensAsNothingWithTheModulesReason)
{
    const std::string path = Touch("Broken.hvsx");
    SessionOpener opener;
    EXPECT_FALSE(opener.DoCreateDocument(Spec(path), error, nullptr));
    EXPECT_EQ(error.GetErrorText().rfind(app::SessionHost::GetReturnCodeMessage(-4), 0), 0u)
        << zvcore::UTF16to8(error.GetErrorText());
}

// A plain test without the fixture, as that would install the module. The registration of the main
// thread, the module object and the opener are therefore made here.
TEST(SessionOpener, WithoutASessionModuleNothingOpensAndTheErrorIsUntouched)
{
    zvcore::threads::RegisterMainThread();
    const nativesession::Module none(false);
    SessionOpener opener;
    hbe::ExtendedErrorInfo error;
    SessionOpener::FileErrors fileErrors;
    // The path need not exist: without a module the opening ends with no error, no warning and no
    // file error.
    EXPECT_FALSE(opener.DoCreateDocument(new app::AssetSpecifier(u"/s/Mix.hvsx"), error, &fileErrors));
    EXPECT_FALSE(error.HasError());
    EXPECT_EQ(error.GetWarningCount(), 0u);
    EXPECT_TRUE(fileErrors.empty());
}

} // namespace

namespace {

/// The crash-recovery client with its save and its after-save step in reach.
class CopyProbe : public app::CrashRecoveryClient {
public:
    using CrashRecoveryClient::DoDocumentSaved;
    using CrashRecoveryClient::DoSaveDocument;
};

// Drives the client directly instead of through the manager, so each save happens at a known
// moment. It follows one copy through its life: chosen name, repeated save, reading back, and
// replacement after a loss.
TEST_F(SessionOpening, TheCrashRecoveryCopyIsAReadableSessionInTheRecoveryFolderUnderANameThatStays)
{
    namespace fs = std::filesystem;
    const fs::path recovery = UseRecoveryFolder();
    app::CrashRecoveryManager& recoveryManager = app::CrashRecoveryManager::GetInstance();
    // The plain name is taken by a copy of another session.
    std::ofstream(recovery / "~Song_AutoSaved.hvsx") << "other";

    const Ptr<app::MultitrackDocument> document = OpenSong();
    ASSERT_TRUE(document);

    boost::intrusive_ptr<CopyProbe> client(new CopyProbe);
    const Ptr<SessionUIState> view(new SessionUIState);
    // The last argument marks a first save, which writes although the session has no unsaved
    // change.
    ASSERT_TRUE(client->DoSaveDocument(document, view, true));
    const zvcore::filesupport::File copy = document->GetAutoSaveFile();
    // The plain name is "~", the session's name and "_AutoSaved". As that is taken by the file
    // made above, a 2 is added.
    EXPECT_EQ(zvcore::UTF16to8(copy.GetName()), "~Song_AutoSaved_2.hvsx");
    EXPECT_TRUE(recoveryManager.IsInRecoveryFolder(copy));
    std::string other;
    std::ifstream(recovery / "~Song_AutoSaved.hvsx") >> other;
    EXPECT_EQ(other, "other"); // the other session's copy is left alone
    zvcore::UTF16String message;
    // Starts at -1, so the 0 expected below proves that the call set it.
    double seconds = -1;
    client->GetStatusMessage(message, seconds);
    EXPECT_TRUE(message.empty()); // not the active document
    EXPECT_EQ(seconds, 0.0);

    // After the flush nothing has changed: no second copy unless it is a first save; the name stays.
    client->DoDocumentSaved(true, document->GetUniqueDocID());
    EXPECT_FALSE(client->DoSaveDocument(document, view, false));
    // A first save writes again, but into the file already chosen. Without that rule the taken
    // name would lead to a new number at each save.
    ASSERT_TRUE(client->DoSaveDocument(document, view, true));
    EXPECT_EQ(document->GetAutoSaveFile(), copy);

    // The copy opens as the session it copies, and the session itself is left as it was.
    EXPECT_EQ(zvcore::UTF16to8(document->GetAsset()->GetAssetSpecifier()->GetPath()), PathOf("Song.hvsx"));
    // An error object of its own, so the fixture's, which belongs to the opening of the song, is
    // not mixed with this one.
    hbe::ExtendedErrorInfo copyError;
    SessionOpener opener;
    const Ptr<app::MultitrackDocument> reopened = opener.DoCreateDocument(Spec(zvcore::UTF16to8(copy.FullPath())), copyError, nullptr);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(TrackNames(reopened), TrackNames(document));
    reopened->SetDocumentReadyForClose();

    // A copy that disappeared is replaced under a newly chosen name.
    fs::remove(fs::path(copy.NativePath()));
    ASSERT_TRUE(client->DoSaveDocument(document, view, true));
    EXPECT_TRUE(document->GetAutoSaveFile().Exists());

}

/// The dirty state the session's record on disk holds; -1 when there is no such record.
int64_t RecordedDirtyState(const std::filesystem::path& folder, const app::Document& document)
{
    // Goes through the recovery folder and returns the value of the first record whose ID is that
    // of the document. Other file types, unreadable records, records of other sessions and a
    // record without the value are passed over.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".hvrecovery")
            continue;
        const hbe::afs::RecoveryFileReader reader(zvcore::filesupport::File(zvcore::UTF8to16(entry.path().string())));
        const zvcore::proplist::PropList* list = reader.GetRecoveryPropList();
        zvcore::UTF16String id;
        int64_t dirty = -1;
        // The order of the tests matters: the list may be null and is checked first, and the dirty
        // state is read only from a record that belongs to this document.
        if (list && list->GetValue(app::kRecoveryKey_UniqueID, id) && id == document.GetUniqueDocID().AsString() &&
            list->GetValue(app::kRecoveryKey_DirtyState, dirty))
            return dirty;
    }
    return -1;
}

// A crash between the copy's commit and the record's flush must not find a record older than the
// copy: the record is written first.
TEST_F(SessionOpening, TheRecordDescribesTheCopyBeforeTheCopyIsCommitted)
{
    // Compares the record on disk at two moments: after a first save of an untouched session, then
    // after an edit and a normal save, without calling the after-save step in between.
    const std::filesystem::path recovery = UseRecoveryFolder();
    const Ptr<app::MultitrackDocument> document = OpenSong();
    ASSERT_TRUE(document);
    boost::intrusive_ptr<CopyProbe> client(new CopyProbe);
    const Ptr<SessionUIState> view(new SessionUIState);
    ASSERT_TRUE(client->DoSaveDocument(document, view, true));
    ASSERT_EQ(RecordedDirtyState(recovery, *document), 0);

    // An edit, so the session is dirty and a save that is not a first one has a reason to write.
    document->PostStartTimeAction(24000);
    ASSERT_TRUE(document->IsDirty(app::Document::kDirtyState_Any));
    ASSERT_TRUE(client->DoSaveDocument(document, view, false));
    // Written with the copy, before the after-save step.
    EXPECT_EQ(RecordedDirtyState(recovery, *document), 1);
    // Not yet marked as copied: that waits for the after-save step.
    EXPECT_FALSE(document->WasLastFlushAtCurrentUndoStack());
}

/// Records whose destruction waits for the test's word and notes the thread it ran on. Shared, so
/// a test that stops early leaves the release thread nothing destroyed to touch.
struct RecordsGate {
    // The futures are taken here once, because a promise gives its future only a single time. The
    // members have to stay in this order: each promise is initialized before the future drawn from
    // it.
    RecordsGate() : opened(open.get_future().share()), freed(freedOn.get_future()) {}
    std::promise<void> open;
    std::shared_future<void> opened;
    std::promise<std::thread::id> freedOn;
    std::future<std::thread::id> freed;
    // Waits for no time at all, so it only asks and does not block the test.
    bool Freed() const { return freed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
};

// A session record in type, so it can be handed over like the records of a real copy; only its
// destruction behaves differently.
struct GatedRecords : SessionInfo {
    explicit GatedRecords(std::shared_ptr<RecordsGate> gate) : gate(std::move(gate)) {}
    ~GatedRecords() override
    {
        // The wait has a limit, so a test that stops before opening the gate does not hold the
        // release thread for good. In that case the default thread id is reported, which the test
        // tells from a real one.
        const bool opened = gate->opened.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        gate->freedOn.set_value(opened ? std::this_thread::get_id() : std::thread::id());
    }
    // Shares the gate with the test, so whichever of the two ends first leaves it alive for the
    // other.
    std::shared_ptr<RecordsGate> gate;
};

// The gate turns a question of timing into a fixed order: while it is shut nothing behind it can
// be freed, so the state in between can be examined without sleeping.
TEST_F(SessionOpening, ACopysRecordsAreFreedOffTheMainThreadWithoutTheDocumentAndGoneWhenAutoSaveEnds)
{
    UseRecoveryFolder();

    // Held records go first and keep the release thread waiting, so the copy's records queue up
    // behind them.
    const auto gate = std::make_shared<RecordsGate>();
    // The raw pointer is handed over together with its ownership; the test keeps only the gate.
    app::autosave_detail::ReleaseInBackground(new GatedRecords(gate));

    Ptr<app::MultitrackDocument> document = OpenSong();
    ASSERT_TRUE(document);
    // Noted before the save, to show afterwards that the waiting records do not keep the document
    // alive.
    const int32_t references = document->RefCount();
    boost::intrusive_ptr<CopyProbe> client(new CopyProbe);
    EXPECT_TRUE(client->DoSaveDocument(document, new SessionUIState, true));
    EXPECT_TRUE(document->GetAutoSaveFile().Exists());
    // The pending records hold nothing of the document, which closes while they wait.
    EXPECT_EQ(document->RefCount(), references);
    EXPECT_FALSE(gate->Freed());
    document->SetDocumentReadyForClose();
    // Drops this test's reference. The fixture still holds one in its list until TearDown.
    document.reset();
    client.reset();

    // Opened before Terminate, which waits for the releases; the other way round it would sit
    // until the gate's time limit ran out.
    gate->open.set_value();
    app::autosave::Terminate();
    // Both were freed before Terminate returned (the leak checker sees the copy's), on another thread.
    ASSERT_TRUE(gate->Freed());
    // The result of a future can be fetched once, so it is kept for the two comparisons. The first
    // rules out that the gate timed out, the second that the main thread did the work.
    const std::thread::id thread = gate->freed.get();
    EXPECT_NE(thread, std::thread::id());
    EXPECT_NE(thread, std::this_thread::get_id());

    // A hand-over after the end starts the release again, and the next end waits for it too.
    const auto again = std::make_shared<RecordsGate>();
    // Opened in advance, as this part asks only whether the release starts again, not whether it
    // waits.
    again->open.set_value();
    app::autosave_detail::ReleaseInBackground(new GatedRecords(again));
    app::autosave_detail::FinishBackgroundReleases();
    ASSERT_TRUE(again->Freed());
    EXPECT_NE(again->freed.get(), std::this_thread::get_id());

}

TEST_F(SessionOpening, ASessionWithoutAFileGetsNoCrashRecoveryCopy)
{
    boost::intrusive_ptr<CopyProbe> client(new CopyProbe);
    // The specifier has no path, so there is no session file a copy could be named after or
    // offered for.
    const Ptr<app::MultitrackDocument> unsaved = app::MultitrackDocument::Create(new app::AssetSpecifier());
    ASSERT_TRUE(unsaved);
    EXPECT_FALSE(client->DoSaveDocument(unsaved, new SessionUIState, true));
    EXPECT_TRUE(unsaved->GetAutoSaveFile().IsEmpty());
    unsaved->SetDocumentReadyForClose();
}

// The order is part of the contract: the copy that protects against a crash is tried before the
// backup, and the layouts' client comes last. Terminate has to take all three out again.
TEST_F(SessionOpening, AutoSaveStartsTheCrashRecoveryClientFirstAndTheBackupClientSecond)
{
    app::AutoSaveManager& manager = app::AutoSaveManager::GetInstance();
    app::autosave::Initialize();
    ASSERT_EQ(manager.GetClientCount(), 3u);
    EXPECT_TRUE(dynamic_cast<app::CrashRecoveryClient*>(manager.GetClient(0).get()));
    // A dynamic_cast also succeeds for a derived class, so this makes sure that the first client
    // is not the one for layouts.
    EXPECT_FALSE(dynamic_cast<app::CDLayoutRecoveryClient*>(manager.GetClient(0).get()));
    EXPECT_TRUE(dynamic_cast<app::MultitrackBackupClient*>(manager.GetClient(1).get()));
    // The layouts' copies come after the sessions' two clients.
    EXPECT_TRUE(dynamic_cast<app::CDLayoutRecoveryClient*>(manager.GetClient(2).get()));
    // An index past the last client gives null instead of failing.
    EXPECT_FALSE(manager.GetClient(3));
    app::autosave::Terminate();
    EXPECT_EQ(manager.GetClientCount(), 0u);
}

/// Makes the folder take no new file (its permissions, or for a user they do not stop, the
/// immutable flag), or gives that back; false when the folder cannot be made to refuse one.
bool LockFolder(const std::filesystem::path& folder, bool lock)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    // The root user may write in spite of the permission bits, so for that user the folder needs a
    // flag of the file system instead.
    if (::geteuid() != 0) {
        // Read and execute stay, so the folder can still be listed and its files opened, but
        // without the write bit no entry can be added. An error is not thrown; the probe below
        // finds out whether the lock holds.
        fs::permissions(folder, lock ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all, ignored);
    } else {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        // The flags are read first and only one bit is changed, so other flags of the folder are
        // kept. If reading fails, the chain stops before anything is set, and a file system
        // without such flags ends here with false.
        const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                         (flags = lock ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL,
                          ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        ::close(fd);
        if (!set)
            return false;
    }
    // Unlocking is not probed; only a lock has to prove itself.
    if (!lock)
        return true;
    // Tries to do what the lock must prevent. If the file can be made, it is removed again and the
    // caller learns that the folder does not refuse files, whereupon the tests skip.
    const fs::path probe = folder / "probe";
    if (std::ofstream(probe)) {
        fs::remove(probe, ignored);
        return false;
    }
    return true;
}

std::string Contents(const zvcore::filesupport::File& file)
{
    // The whole file, byte for byte. A file that cannot be opened gives an empty string.
    std::ifstream in(file.NativePath(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Walks through the reasons for which an attempt writes nothing: the transport plays, the setting
// is off, the folder refuses. After each one an interval passes, and the edit that was held up
// must be copied then.
TEST_F(SessionOpening, TheManagedCopyWaitsForTheTransportFollowsTheSettingAndRetriesAFailedWrite)
{
    namespace fs = std::filesystem;
    using namespace std::chrono_literals;
    using Settings = app::ApplicationSettings;
    const fs::path recovery = UseRecoveryFolder();
    // Generic, so the interval is stored as a double and the switch as a bool, each with its own
    // type.
    auto set = [](const zvcore::UTF16String& key, auto value) {
        ASSERT_TRUE(Settings::Get().SetValue(app::kSection_RootPrefsMultitrack, key, value, nullptr,
                                             Settings::ApplicationSettingsFile));
    };
    set(app::kPref_Multitrack_AutoSaveInterval, 0.02); // minutes: 1200 ms
    set(app::kPref_Multitrack_AutoSaveEnabled, true);
    // Must stay in step with the preference above: 0.02 times 60 seconds is 1.2 seconds.
    constexpr auto kInterval = 1200ms;

    const Ptr<app::MultitrackDocument> document = OpenSong();
    ASSERT_TRUE(document);

    // Declared before the restoring object, so it is destroyed after it: the manager has ended
    // before the test's time source goes away.
    autosavetest::ManualTime time;
    app::AutoSaveManager& manager = app::AutoSaveManager::GetInstance();
    manager.Initialize();
    manager.AddClient(app::AutoSaveClientPtr(new app::CrashRecoveryClient));
    const boost::intrusive_ptr<zvplayer::Player> player = zvplayer::Player::Create();
    app::Transport::Get().SetPlayer(player, nullptr);
    // Takes the player out of the transport and ends the manager on every way out, including a
    // failed ASSERT and the skip further down.
    struct Restore {
        ~Restore()
        {
            app::Transport::Get().SetPlayer(nullptr, nullptr);
            app::AutoSaveManager::GetInstance().Terminate();
        }
    } restore;

    // An edit, then the first attempt comes while the transport plays: skipped, and the history
    // is not marked as copied; the next one, an interval later, writes the edit.
    document->PostStartTimeAction(24000);
    player->SetState(zvplayer::Player::kState_Playing);
    // From here on the document is one that the managed saves look at.
    app::DocumentManager::Get().AddDocuments({document});
    time.Pump();
    EXPECT_TRUE(document->GetAutoSaveFile().IsEmpty());
    player->SetState(zvplayer::Player::kState_Stopped);
    time.RunFor(kInterval);
    // Taken once and used to the end, as the copy keeps its name while its contents are replaced.
    const zvcore::filesupport::File copy = document->GetAutoSaveFile();
    ASSERT_TRUE(copy.Exists());
    EXPECT_TRUE(document->WasLastFlushAtCurrentUndoStack());
    std::string written = Contents(copy);

    // Off: an edit is not copied; on again: the next attempt copies it.
    set(app::kPref_Multitrack_AutoSaveEnabled, false);
    // Each edit sets a different start time, 24000, 48000, then 96000, so each really changes what
    // is written.
    document->PostStartTimeAction(48000);
    time.RunFor(kInterval);
    EXPECT_EQ(Contents(copy), written);
    set(app::kPref_Multitrack_AutoSaveEnabled, true);
    time.RunFor(kInterval);
    EXPECT_NE(Contents(copy), written);
    EXPECT_TRUE(document->WasLastFlushAtCurrentUndoStack());
    // The new basis for the comparisons around the failed write.
    written = Contents(copy);

    // A write that fails leaves the copy and the history unmarked, and is tried again an interval later.
    document->PostStartTimeAction(96000);
    if (!LockFolder(recovery, true))
        GTEST_SKIP() << "the recovery folder cannot be made to refuse a file here";
    time.RunFor(kInterval);
    // Given back before the next interval, so the retry can succeed. The checks that follow read
    // the state the failed attempt left behind.
    EXPECT_TRUE(LockFolder(recovery, false));
    EXPECT_EQ(Contents(copy), written);
    // If the failed write had been marked as done, the next attempt would see nothing new and the
    // edit would stay without a copy.
    EXPECT_FALSE(document->WasLastFlushAtCurrentUndoStack());
    time.RunFor(kInterval);
    EXPECT_NE(Contents(copy), written);
    EXPECT_TRUE(document->WasLastFlushAtCurrentUndoStack());
}

// Milliseconds. The preference stores the plain count, 5000, and the tests move their time by the
// same constant, so the two cannot drift apart.
constexpr std::chrono::milliseconds kBackupInterval{5000};

/// Session backups on, every kBackupInterval, in a Backup folder beside the session.
void UseBackupsInTheSessionFolder()
{
    using Settings = app::ApplicationSettings;
    auto set = [](const zvcore::UTF16String& key, auto value) {
        ASSERT_TRUE(Settings::Get().SetValue(app::kSection_RootPrefsMultitrack, key, value, nullptr,
                                             Settings::ApplicationSettingsFile));
    };
    set(app::kPref_Multitrack_BackupEnabled, true);
    set(app::kPref_Multitrack_BackupInterval, int(kBackupInterval.count()));
    set(app::kPref_Multitrack_BackupLocation, app::kMultitrackBackupLocationSessionFolder);
}

/// The backups of the song in `folder` (none when it does not exist).
size_t BackupsIn(const std::filesystem::path& folder)
{
    // A missing folder makes the iterator with the error code an end iterator, so the loop does
    // not run and the result is 0. Each name that begins with "Song_" adds 1.
    size_t n = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        n += entry.path().filename().string().rfind("Song_", 0) == 0;
    return n;
}

// The session is edited once and then left alone, so a later backup can only come from the client
// trying again by itself.
TEST_F(SessionOpening, AFailedBackupWriteIsRetriedOneIntervalLaterWithoutADirtyStateChange)
{
    namespace fs = std::filesystem;
    UseBackupsInTheSessionFolder();
    constexpr auto kInterval = kBackupInterval;

    const Ptr<app::MultitrackDocument> document = OpenSong();
    ASSERT_TRUE(document);
    const fs::path backups = fs::path(PathOf("Backup"));
    // Made beforehand, because a folder has to exist before it can be locked.
    fs::create_directories(backups);
    const auto count = [&backups] { return BackupsIn(backups); };

    autosavetest::ManualTime time;
    app::AutoSaveManager& manager = app::AutoSaveManager::GetInstance();
    manager.Initialize();
    manager.AddClient(app::AutoSaveClientPtr(new app::MultitrackBackupClient));
    // Unlocks the folder as well, so a test that stops while it is locked does not leave behind a
    // folder that cannot be emptied. Unlocking it twice does no harm.
    struct Restore {
        fs::path folder;
        ~Restore()
        {
            LockFolder(folder, false);
            app::AutoSaveManager::GetInstance().Terminate();
        }
    } restore{backups};

    // The first attempt at an edited session comes at once and cannot write; the session stays
    // as it is, so only the client's own retry can bring a backup.
    if (!LockFolder(backups, true))
        GTEST_SKIP() << "the backup folder cannot be made to refuse a file here";
    // The edit comes before the document is added, so the attempt made by the first Pump finds a
    // changed session and fails on the locked folder.
    document->PostStartTimeAction(24000);
    app::DocumentManager::Get().AddDocuments({document});
    time.Pump();
    // The lock goes right after the failure. From here on only the waiting time stands between the
    // session and its backup.
    ASSERT_TRUE(LockFolder(backups, false));
    EXPECT_EQ(count(), 0u);
    // Half the interval is 2500 ms, too early for a retry; the second half completes the 5000 ms
    // and brings it.
    time.RunFor(kInterval / 2);
    EXPECT_EQ(count(), 0u); // not before the interval
    time.RunFor(kInterval / 2);
    EXPECT_EQ(count(), 1u);
    // Written now, the next backup waits for a change of the session.
    time.RunFor(kInterval * 3);
    EXPECT_EQ(count(), 1u);
}

TEST_F(SessionOpening, AnUnchangedSessionGetsNoBackupUntilItChanges)
{
    namespace fs = std::filesystem;
    UseBackupsInTheSessionFolder();
    constexpr auto kInterval = kBackupInterval;

    const Ptr<app::MultitrackDocument> document = OpenSong();
    ASSERT_TRUE(document);
    // The starting point the rest depends on: opening a session does not count as a change.
    ASSERT_FALSE(document->IsDirty(app::Document::kDirtyState_Any));
    // Only named, not made, since the test also checks that an idle session does not cause the
    // folder to appear. Counting works without it.
    const fs::path backups = fs::path(PathOf("Backup"));
    const auto count = [&backups] { return BackupsIn(backups); };

    autosavetest::ManualTime time;
    app::AutoSaveManager& manager = app::AutoSaveManager::GetInstance();
    manager.Initialize();
    manager.AddClient(app::AutoSaveClientPtr(new app::MultitrackBackupClient));
    struct Restore {
        ~Restore() { app::AutoSaveManager::GetInstance().Terminate(); }
    } restore;

    // Opened and left alone, the session is its own file: no backup, however long it stays open,
    // and no folder made for one.
    app::DocumentManager::Get().AddDocuments({document});
    time.Pump();
    // Three intervals, so several attempts come by and each has to leave the unchanged session
    // alone.
    time.RunFor(kInterval * 3);
    EXPECT_EQ(count(), 0u);
    EXPECT_FALSE(fs::exists(backups));
    // Its first change brings one.
    document->PostStartTimeAction(24000);
    // One interval is enough after the change; the folder is made along with the first backup.
    time.RunFor(kInterval);
    EXPECT_EQ(count(), 1u);
}

/// The CD layout client with its save and its after-save step in reach.
class LayoutCopyProbe : public app::CDLayoutRecoveryClient {
public:
    using CDLayoutRecoveryClient::DoDocumentSaved;
    using CDLayoutRecoveryClient::DoSaveDocument;
};

// The counterpart for CD layouts of the session copy test. It follows the same steps: name,
// folder, reading back, and a repeated save under the same name.
TEST_F(SessionOpening, ASavedCDLayoutGetsACopyInTheRecoveryFolderThatReadsBackItsTracks)
{
    namespace fs = std::filesystem;
    const fs::path recovery = UseRecoveryFolder();
    app::CrashRecoveryManager& recoveryManager = app::CrashRecoveryManager::GetInstance();

    ASSERT_TRUE(app::XMLLoader::Load()); // as start-up loads it for the layout writer
    // Unloads on every way out, so a failed ASSERT does not leave the loaded state to the next
    // test.
    struct Unload {
        ~Unload() { app::XMLLoader::Unload(); }
    } unload;
    const auto source = OpenOne(Wav("a.wav", 2, 48000));
    ASSERT_TRUE(source);
    const auto layout = app::CDDocument::Create(Spec(PathOf("Album.hvcd")));
    ASSERT_TRUE(layout);
    // The same document twice gives two tracks, which is the number expected when the copy is
    // read.
    layout->AddCDTracksFromDocuments({source, source}, -1, true);
    boost::intrusive_ptr<LayoutCopyProbe> client(new LayoutCopyProbe);
    // The manager's clients are told apart by document type, so this one must name that of
    // layouts.
    EXPECT_EQ(client->GetDocumentType(), layout->GetType());
    // A layout has no session view to save, so none is passed.
    ASSERT_TRUE(client->DoSaveDocument(layout, nullptr, true));
    const zvcore::filesupport::File copy = layout->GetAutoSaveFile();
    EXPECT_EQ(zvcore::UTF16to8(copy.GetName()), "~Album_AutoSaved.hvcd");
    EXPECT_TRUE(recoveryManager.IsInRecoveryFolder(copy));
    // A copy, not a save: the layout keeps its own file and is still unsaved there.
    EXPECT_EQ(zvcore::UTF16to8(layout->GetAsset()->GetAssetSpecifier()->GetPath()), PathOf("Album.hvcd"));
    // The layout's own path must still be empty: only the copy was written.
    EXPECT_FALSE(fs::exists(PathOf("Album.hvcd")));
    const boost::intrusive_ptr<app::cdlayout::CDLayoutInfo> read(new app::cdlayout::CDLayoutInfo);
    hbe::ExtendedErrorInfo readError;
    ASSERT_EQ(app::CDLayoutSerializer::Instance().ImportFile(copy.FullPath(), read, readError, {}, {}), 0);
    EXPECT_EQ(read->tracks.size(), 2u);

    // Unchanged since: only a first save writes again, under the same name.
    client->DoDocumentSaved(true, layout->GetUniqueDocID());
    EXPECT_FALSE(client->DoSaveDocument(layout, nullptr, false));
    ASSERT_TRUE(client->DoSaveDocument(layout, nullptr, true));
    EXPECT_EQ(layout->GetAutoSaveFile(), copy);

    // A layout never saved gets one too, named after its title: a crash would lose all of it.
    const auto unsaved = app::CDDocument::CreateNew();
    EXPECT_TRUE(client->DoSaveDocument(unsaved, nullptr, true));
    ASSERT_FALSE(unsaved->GetAutoSaveFile().IsEmpty());
    EXPECT_TRUE(unsaved->GetAutoSaveFile().Exists());
    // Asks whether the path begins with the folder of the first copy, as the file name itself
    // depends on the title and is left open.
    EXPECT_EQ(unsaved->GetAutoSaveFile().FullPath().rfind(copy.Parent().FullPath(), 0), 0u);
    unsaved->SetDocumentReadyForClose();
    layout->SetDocumentReadyForClose();
}

} // namespace

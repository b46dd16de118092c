// The session describing itself into the session records: files in referenced order with one
// record per missing file, tracks in fixed order, looping clips' in-points and keyframes, sends, racks, markers, groups, metronome, device
// identifiers and properties; a second snapshot gives the same records and the session is left
// as it was.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "InsertTestSupport.h"
#include "Metadata/Metadata.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInfoTree.h"
#include "SessionRecords/SessionInterfaces.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/VideoClipTrack.h"
#include "hbe/VideoTrackGroup.h"
#include "zvaudiodevice/AudioDevice.h"

namespace {

using namespace inserttest;
using SessionInfoPtr = boost::intrusive_ptr<app::session::SessionInfo>;
using TrackPtr = boost::intrusive_ptr<hbe::AudioClipTrack>;
using ClipPtr = boost::intrusive_ptr<hbe::AudioSourceSequenceClip>;

// Takes one snapshot through the real entry point into a fresh record object. fileIds is filled by
// the call, and a caller may hand in the same map again to see whether numbers stay stable. The
// two trailing flags are fixed, so tests that use this helper vary only keepDocumentIds.
SessionInfoPtr Snapshot(app::MultitrackDocument& session, std::map<zvcore::utility::Guid, unsigned>& fileIds,
                        bool keepDocumentIds = false)
{
    SessionInfoPtr info(new app::session::SessionInfo);
    session.GetSessionInfo(info, app::CreateEditSession(info, {}), fileIds, keepDocumentIds, true, false);
    return info;
}

// For tests that look only at the records: the file numbering starts from an empty map each time
// and is thrown away, so two calls share nothing but the session.
SessionInfoPtr Snapshot(app::MultitrackDocument& session)
{
    std::map<zvcore::utility::Guid, unsigned> fileIds;
    return Snapshot(session, fileIds);
}

// Turns the UTF-16 strings of the records into UTF-8 so that they can be compared with plain
// literals and printed by gtest on a mismatch.
std::string Text(const zvcore::UTF16String& text) { return zvcore::UTF16to8(text); }

// Gives each test an empty session and its sequence. Tests add tracks and clips through the
// helpers, which edit the live session, and then compare what a snapshot says about it.
class SessionSnapshot : public InsertTest {
protected:
    void SetUp() override
    {
        InsertTest::SetUp();
        session = sessiontest::NewSession(0, u"Snapshot.hvsx");
        sequence = session->GetMultitrackSequence();
    }
    // The session is marked ready for close before its reference is dropped, and both happen
    // before the base fixture takes down what it set up.
    void TearDown() override
    {
        session->SetDocumentReadyForClose();
        session.reset();
        InsertTest::TearDown();
    }

    TrackPtr AddTrack() { return sessiontest::AddTrack(session); }
    // Times are in samples on the session's timeline, and inPoint is the offset into the source.
    // Without a wave the clip has no audio source, which is how the tests make clips whose file is
    // missing.
    ClipPtr AddClip(const TrackPtr& track, int64_t start, int64_t end, const WavePtr& wave = nullptr, int64_t inPoint = 0)
    {
        ClipPtr clip = hbe::AudioSourceSequenceClip::CreateClip(
            start, end, inPoint, hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000),
            wave ? wave->GetWaveAsset()->GetAudioSourceSequence(false) : nullptr);
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning
        // void and this one returns the clip.
        EXPECT_TRUE(sequence->AddAudioSourceSequenceClip(clip, track, true, false));
        return clip;
    }

    sessiontest::SessionPtr session;
    boost::intrusive_ptr<hbe::MultitrackSequence> sequence;
};

// The records are written out as text before and after the call, so a change to any field the tree
// writer emits would show, not just to chosen ones.
TEST_F(SessionSnapshot, ADocumentWithoutASequenceLeavesTheRecordsUntouched)
{
    // A rate of 0 makes no sequence.
    const sessiontest::SessionPtr opened = app::MultitrackDocument::CreateNew(
        new app::AssetSpecifier(sessiontest::SessionPath(u"None.hvsx")), 0, zvmediatypes::CreateStereoChannelLayout(), false);
    ASSERT_FALSE(opened->GetMultitrackSequence());
    SessionInfoPtr info(new app::session::SessionInfo);
    const std::string before = app::session::WriteSessionInfoTree(*info);
    // The map starts with one unrelated entry. A size still at 1 afterwards shows that the call
    // neither cleared the map nor added to it.
    std::map<zvcore::utility::Guid, unsigned> fileIds{{zvcore::utility::Guid::Create(), 7}};
    opened->GetSessionInfo(info, app::CreateEditSession(info, {}), fileIds, true, true, true);
    EXPECT_EQ(app::session::WriteSessionInfoTree(*info), before);
    EXPECT_EQ(fileIds.size(), 1u);
    opened->SetDocumentReadyForClose();
}

// Builds one session that has every kind of record in it, takes a single snapshot and compares it
// row by row. The build order matters: clip indices, file numbers and group numbers in the
// expected values follow from the order in which things are added here.
TEST_F(SessionSnapshot, ABuiltSessionGivesItsRecordsFieldByField)
{
    const WavePtr a = OpenWave(Wav("a.wav", 2, 48000, 48000));
    // Half as long as a.wav, so the two files cannot be mistaken for each other by duration. Only
    // a's length of 48000 enters the loop arithmetic below.
    const WavePtr b = OpenWave(Wav("b.wav", 2, 48000, 24000));
    ASSERT_TRUE(a && b);

    // Video reference track with one clip of no file.
    hbe::VideoFormat videoFormat;
    videoFormat.SetFrameRate(30000, 1001);
    videoFormat.SetSize(640, 360);
    const auto videoTrack = hbe::VideoClipTrack::Create(videoFormat, 48000, u"Video");
    ASSERT_TRUE(sequence->InsertVideoClipTrack(videoTrack, 0));
    // The clip has a null source, so its record must carry the "no file" number 4294967295, which
    // is -1 as a 32-bit unsigned value, and must not add to the file list.
    ASSERT_TRUE(sequence->AddVideoClip(hbe::VideoClip::CreateClip(0, 4800, 0, videoFormat, 48000, nullptr), videoTrack));

    // Track 1: a clip of a, a looping clip of a at 2.5 lengths in with volume keyframes,
    // crossfaded with a clip of b; sends 0 and 2; a rack with default settings.
    const TrackPtr first = AddTrack();
    const ClipPtr plain = AddClip(first, 0, 1000, a);
    // The in-point lies beyond the file's end: 120000 = 2 * 48000 + 24000. The snapshot brings it
    // back into the file by dropping the two whole lengths, which leaves a sourceStart of 24000.
    const ClipPtr looping = AddClip(first, 2000, 10000, a, 120000);
    looping->SetLooped(true);
    // Keyframe times are moved by the same two whole file lengths as the in-point, 96000 samples,
    // so they keep their distance to it: 100000 becomes 4000 and 130000 becomes 34000. Wrapping
    // each time on its own would give 34000 for the second too, but the shift has to be the
    // clip's.
    looping->GetVolumeComp()->GetAudioParams()->GetAudioParam(0)->GetKeyframeContainer().SetKeyframes(
        {{0.5f, 100000, true, false}, {0.25f, 130000}});
    const ClipPtr crossfaded = AddClip(first, 9000, 12000, b);
    // Each clip holds its own side of the crossfade, so both links are set. In the records they
    // become indices within the track: clip 1 names 2 as its tail partner and clip 2 names 1 as
    // its head partner.
    looping->SetTailCrossfadeClip(crossfaded);
    crossfaded->SetHeadCrossfadeClip(looping);
    hbe::FadeParams fadeIn;
    fadeIn.beginOffset = 0;
    // As long as the overlap of the two clips, from 9000 to 10000.
    fadeIn.endOffset = 1000;
    fadeIn.logarithmic = false;
    fadeIn.symmetricLink = true;
    fadeIn.shape = 20;
    crossfaded->SetFadeInParams(fadeIn);
    // Selects just the looping clip, which is what the second digit of the "looping flags" row
    // checks.
    session->GetClipSelectionManager()->ReplaceSelection({looping}, true);

    // Track 2: the same missing file three times, and a rack with one effect.
    const TrackPtr second = AddTrack();
    std::vector<ClipPtr> offline;
    for (int64_t start : {0, 2000, 4000}) {
        offline.push_back(AddClip(second, start, start + 1000));
        // Every clip gets its own specifier object with the same path. The single record expected
        // for the three clips therefore depends on comparing paths, not pointers.
        session->AddSpecifierForOfflineClip(offline.back(), new app::AssetSpecifier(u"/missing/Gone.wav"));
    }
    // Slot 3 is filled while the slots before it are left alone, so the one effect record has list
    // position 0 but slotIndex 3. The first track's rack is not touched and must give no record at
    // all.
    ASSERT_TRUE(second->GetAudioHvCompRack()->SetSlotInfo(
        3, hbe::AudioHvCompRack::CreateSlotInfo(u"hv.Amplify", second->GetAudioFormat(), true)));

    // A bus, sends 0 and 2 of track 1, metronome, markers, groups.
    const auto bus = hbe::BusTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"Bus A");
    ASSERT_TRUE(sequence->InsertBusTrack(bus, 1000, false));
    // Identifiers are made at run time, so the expected send destinations are read from the live
    // bus and master instead of being written as literals.
    const int32_t masterID = sequence->GetAudioTrackGroup()->GetMasterTrack()->GetID();
    session->AssignAudioSend(first, 0, bus->GetID(), -1);
    // Send 1 is skipped on purpose: the records hold two sends, and the second must still say
    // index 2, not its place in the list.
    session->AssignAudioSend(first, 2, masterID, -1);
    session->SetMetronomeEnabled(true, false);
    boost::intrusive_ptr<hbe::Marker> cd(new hbe::Marker), other(new hbe::Marker);
    cd->SetMarkerType(hbe::kMarkerType_Track);
    cd->SetStartAndLength(100, 0, false);
    cd->SetName(u"Track 1");
    // A type other than the track marker, to show that it is written as type 1. Its length and
    // description differ from the first marker's, so a mix-up of the two would be seen.
    other->SetMarkerType(hbe::MarkerType(3));
    other->SetStartAndLength(500, 50, false);
    other->SetDescription(u"odd");
    session->GetMarkerContainer()->AddMarkers({cd, other});
    boost::intrusive_ptr<app::ClipGroup> firstGroup(new app::ClipGroup), secondGroup(new app::ClipGroup);
    firstGroup->SetName(u"Group 1");
    firstGroup->SetHue(74.0);
    // Leaves out the looping clip between the two, so the group must name clip indices 0 and 2
    // rather than count its own members.
    firstGroup->AddClips({plain, crossfaded});
    secondGroup->AddClips({offline[0], offline[2]});
    // The order given here is the order of the group records: "Group 1" comes first, and the
    // unnamed group after it gets id 1.
    session->GetClipGroupManager()->ReplaceSelection({firstGroup, secondGroup}, true);

    std::map<zvcore::utility::Guid, unsigned> fileIds;
    const SessionInfoPtr info = Snapshot(*session, fileIds);
    const app::session::SessionInfo& s = *info;
    // These sizes and pointers are fatal checks because the table below indexes into all of them
    // while it is being built. A short list must end the test here, before any row reads past its
    // end.
    ASSERT_EQ(s.files.size(), 3u);
    ASSERT_EQ(s.videoTracks.size(), 1u);
    ASSERT_EQ(s.audioTracks.size(), 4u);
    const auto& t1 = *s.audioTracks[0];
    const auto& t2 = *s.audioTracks[1];
    ASSERT_EQ(t1.clips.size(), 3u);
    ASSERT_TRUE(t1.sendList);
    ASSERT_EQ(t1.sendList->sends.size(), 2u);
    ASSERT_TRUE(t2.effectsRack);
    ASSERT_EQ(t2.effectsRack->effects.size(), 1u);
    ASSERT_EQ(s.markers.size(), 2u);
    ASSERT_EQ(s.clipGroups.size(), 2u);
    const auto& loop = *t1.clips[1];
    ASSERT_EQ(loop.volume.parameters.size(), 2u);
    ASSERT_EQ(loop.volume.parameters[0]->keyframes.size(), 2u);

    // Writes a group member as "track:index", for example "5:2" for the third clip of track 5. A
    // group with too few members yields "none", which fails its row instead of reading out of
    // range.
    const auto item = [](const app::session::ClipGroupInfo& group, size_t i) {
        return i < group.items.size() ? std::to_string(group.items[i].trackId) + ":" + std::to_string(group.items[i].clipIndex)
                                      : std::string("none");
    };
    const std::string id1 = std::to_string(first->GetID()), id2 = std::to_string(second->GetID());
    // Every value is turned into text so that fields of different types fit one table. Flags come
    // out as 0 or 1, and several small numbers are often joined: "012" for the file map means a is
    // 0, b is 1 and the map holds two entries, so the missing file, which has no document, is not
    // in it.
    const struct Row {
        const char* field;
        std::string got;
        std::string want;
    } rows[] = {
        // files: the referenced documents in order, then the missing file once, by path only
        {"file 0 path", Text(s.files[0]->path), a->GetAsset()->GetAssetSpecifier() ? Text(a->GetAsset()->GetAssetSpecifier()->GetPath()) : ""},
        {"file 0 id", std::to_string(s.files[0]->fileId), "0"},
        {"file 0 duration", std::to_string(s.files[0]->duration), "48000"},
        {"file 0 documentId", s.files[0]->documentId.AsStdString(), zvcore::utility::Guid().AsStdString()},
        {"file 1 path", Text(s.files[1]->path), Text(b->GetAsset()->GetAssetSpecifier()->GetPath())},
        {"file 2 path", Text(s.files[2]->path), "/missing/Gone.wav"},
        {"file 2 duration", std::to_string(s.files[2]->duration), "0"},
        {"file ids map", std::to_string(fileIds[a->GetUniqueDocID()]) + std::to_string(fileIds[b->GetUniqueDocID()]) +
                             std::to_string(fileIds.size()), "012"},
        // tracks: video, clip tracks, buses, master
        {"video clip", std::to_string(s.videoTracks[0]->clips.size()) + " " +
                           std::to_string(s.videoTracks[0]->clips[0]->fileId), "1 4294967295"},
        {"video frame rate", std::to_string(s.videoTracks[0]->clips[0]->videoFormat.format.GetFrameRateNumerator()), "30000"},
        {"track order", std::to_string(t1.trackType) + std::to_string(t2.trackType) +
                            std::to_string(s.audioTracks[2]->trackType) + std::to_string(s.audioTracks[3]->trackType),
         "1123"},
        {"track ids", std::to_string(t1.id) + " " + std::to_string(t2.id), id1 + " " + id2},
        {"bus name", Text(s.audioTracks[2]->parameter.name), "Bus A"},
        // sends 0 and 2 only
        {"send indices", std::to_string(t1.sendList->sends[0]->sendIndex) + std::to_string(t1.sendList->sends[1]->sendIndex), "02"},
        {"send destinations", std::to_string(t1.sendList->sends[0]->destinationTrackId) + " " +
                                  std::to_string(t1.sendList->sends[1]->destinationTrackId),
         std::to_string(bus->GetID()) + " " + std::to_string(masterID)},
        {"master sends", s.audioTracks[3]->sendList ? "some" : "none", "none"},
        // clips of track 1
        {"plain clip file", std::to_string(t1.clips[0]->fileId), "0"},
        {"looping sourceStart", std::to_string(loop.sourceStart), "24000"},
        {"looping flags", std::to_string(loop.looping) + std::to_string(loop.selected), "11"},
        {"looping keyframe times", std::to_string(loop.volume.parameters[0]->keyframes[0].time) + " " +
                                       std::to_string(loop.volume.parameters[0]->keyframes[1].time),
         "4000 34000"},
        {"looping keyframe flags", std::to_string(loop.volume.parameters[0]->keyframes[0].flag1), "1"},
        {"crossfade indices", std::to_string(loop.tailCrossfadeClip) + " " + std::to_string(t1.clips[2]->headCrossfadeClip) +
                                  " " + std::to_string(loop.headCrossfadeClip),
         "2 1 4294967295"},
        {"crossfaded file", std::to_string(t1.clips[2]->fileId), "1"},
        {"fade-in", t1.clips[2]->fadeIn ? std::to_string(t1.clips[2]->fadeIn->endOffset) + " " +
                                              std::to_string(t1.clips[2]->fadeIn->logarithmic) +
                                              std::to_string(t1.clips[2]->fadeIn->symmetricLink) + " " +
                                              std::to_string(t1.clips[2]->fadeIn->shape)
                                        : "none",
         "1000 01 20"},
        {"default rack", t1.effectsRack ? "some" : "none", "none"},
        {"clip racks", t1.clips[0]->effectsRack ? "some" : "none", "none"},
        {"channel maps", std::to_string(t1.clips[0]->channelMap.size()), "0"},
        // track 2: the missing file's clips and the rack's one effect
        {"offline clips", std::to_string(t2.clips[0]->fileId) + std::to_string(t2.clips[1]->fileId) +
                              std::to_string(t2.clips[2]->fileId) + " " + std::to_string(t2.clips[0]->offline),
         "222 1"},
        {"effect slot", std::to_string(t2.effectsRack->effects[0]->slotIndex) + " " +
                            std::to_string(t2.effectsRack->effects[0]->enabled), "3 1"},
        {"effect identifier", Text(t2.effectsRack->effects[0]->component->identifier), "hv.Amplify"},
        {"effect preset", std::to_string(!t2.effectsRack->effects[0]->component->presetData.empty()), "1"},
        {"effect channel maps", std::to_string(t2.effectsRack->effects[0]->channelMap0.size() +
                                               t2.effectsRack->effects[0]->channelMap1.size()), "0"},
        // markers: type 2 stays, every other type is 1
        {"marker types", std::to_string(s.markers[0]->GetMarkerType()) + std::to_string(s.markers[1]->GetMarkerType()), "21"},
        {"marker fields", std::to_string(s.markers[1]->GetStart()) + " " + std::to_string(s.markers[1]->GetLength()) + " " +
                              Text(s.markers[1]->GetDescription(false)) + " " + Text(s.markers[0]->GetName()),
         "500 50 odd Track 1"},
        // groups by (track, index)
        {"group 0", Text(s.clipGroups[0]->name) + " " + item(*s.clipGroups[0], 0) + " " + item(*s.clipGroups[0], 1),
         "Group 1 " + id1 + ":0 " + id1 + ":2"},
        {"group 1", std::to_string(s.clipGroups[1]->id) + " " + item(*s.clipGroups[1], 0) + " " + item(*s.clipGroups[1], 1),
         "1 " + id2 + ":0 " + id2 + ":2"},
        // the metronome
        {"metronome", std::to_string(s.metronome.enabled) + " " + (s.metronome.track ? std::to_string(s.metronome.track->trackType) : "none"),
         "1 4"},
        // the session
        {"session", std::to_string(s.sampleRate) + " " + std::to_string(s.bitDepth) + " " + std::to_string(s.masterChannels.size()),
         "48000 32 2"},
        {"pan power", std::to_string(s.state.panPower), "-3.000000"},
    };
    // A non-fatal check for each row, so one run reports all fields that differ, each with its
    // name.
    for (const Row& row : rows)
        EXPECT_EQ(row.got, row.want) << row.field;
}

// Taking a snapshot must work as a read: a second one gives the same text, no rack appears on the
// clip and the dirty state is unchanged. The one allowed change is giving tracks with equal
// identifiers different ones.
TEST_F(SessionSnapshot, SnapshotsRepeatAndLeaveTheSessionAsItWas)
{
    const WavePtr a = OpenWave(Wav("a.wav", 1, 48000, 4800));
    ASSERT_TRUE(a);
    const TrackPtr track = AddTrack(), copy = AddTrack();
    const ClipPtr clip = AddClip(track, 0, 1000, a);
    // Two tracks sharing an identifier: the snapshot mends that, and only that.
    copy->SetID(track->GetID());
    // Read after the identifier was changed and the clip added, so that the later comparison
    // covers the snapshots alone.
    const bool dirty = session->IsDirty(app::Document::DirtyState(3));

    const SessionInfoPtr once = Snapshot(*session);
    const SessionInfoPtr twice = Snapshot(*session);
    // Equal texts also show that the identifiers were mended before the first snapshot wrote them;
    // otherwise the first would hold the shared identifier and the second would not.
    EXPECT_EQ(app::session::WriteSessionInfoTree(*once), app::session::WriteSessionInfoTree(*twice));
    EXPECT_NE(track->GetID(), copy->GetID());
    ASSERT_EQ(once->audioTracks.size(), 3u) << "two clip tracks and the master";
    EXPECT_FALSE(clip->GetAudioHvCompRack()) << "no rack is made for the clip";
    EXPECT_EQ(session->IsDirty(app::Document::DirtyState(3)), dirty);
}

// A track can lack mixer stage objects and still know their identifiers and bypass states. The
// snapshot has to write those as if the stages existed, without making them.
TEST_F(SessionSnapshot, StagesATrackHasNotMadeAreWrittenAsMadeAndStayUnmade)
{
    using Track = hbe::AudioTrack;
    const Track::MixerStage stages[] = {Track::kMixerStage_Fader, Track::kMixerStage_Mute, Track::kMixerStage_Output};
    const TrackPtr plain = AddTrack(), switched = AddTrack();
    for (const auto stage : stages) {
        switched->SetMixerStageGuid(stage, zvcore::utility::Guid::Create());
        // Fader and output are bypassed and mute is not, so stages whose states were swapped or
        // left at one common value would change the text.
        switched->SetMixerStageBypass(stage, stage != Track::kMixerStage_Mute);
    }
    switched->SetSumToMono(true);
    const SessionInfoPtr unmade = Snapshot(*session);
    // Peeking returns a stage only if it has been made, so this check does not itself cause what
    // it tests for. It has to come before the GetMixerStage calls below.
    for (const TrackPtr& track : {plain, switched})
        for (const auto stage : stages)
            EXPECT_FALSE(track->PeekMixerStage(stage)) << stage;

    // Asking with GetMixerStage makes the stages. The next snapshot therefore reads real stage
    // objects, and its text must match the one taken from the stored settings.
    for (const TrackPtr& track : {plain, switched})
        for (const auto stage : stages)
            ASSERT_TRUE(track->GetMixerStage(stage));
    EXPECT_EQ(app::session::WriteSessionInfoTree(*unmade), app::session::WriteSessionInfoTree(*Snapshot(*session)));
    // Guards against both texts agreeing merely because they leave the stage out: the output
    // stage's identifier has to be in there.
    const std::string text = app::session::WriteSessionInfoTree(*unmade);
    EXPECT_NE(text.find(Text(switched->GetMixerStageGuid(Track::kMixerStage_Output).AsText().data())), std::string::npos);
}

TEST_F(SessionSnapshot, DocumentIdentifiersStayOnlyWhenKept)
{
    const WavePtr a = OpenWave(Wav("a.wav", 1, 48000, 4800));
    AddClip(AddTrack(), 0, 1000, a);
    std::map<zvcore::utility::Guid, unsigned> fileIds;
    // The same map serves both rounds. The first adds the document as file 0, and the second,
    // finding it already there, must keep that number.
    for (const bool keep : {false, true}) {
        const SessionInfoPtr info = Snapshot(*session, fileIds, keep);
        ASSERT_EQ(info->files.size(), 1u);
        EXPECT_EQ(info->files[0]->documentId, keep ? a->GetUniqueDocID() : zvcore::utility::Guid()) << keep;
        EXPECT_EQ(fileIds.at(a->GetUniqueDocID()), 0u);
    }
}

// Compares the installed device with a remembered one that is absent. The remembered one replaces
// both identifiers as a pair; nothing is filled in from the live device.
TEST_F(SessionSnapshot, DeviceIdentifiersComeFromTheAbsentDeviceWhileOneIsRemembered)
{
    zvaudiodevice::DeviceDescription device = zvaudiodevice::DefaultDeviceDescription();
    device.inputID = u"live-in";
    device.outputID = u"live-out";
    zvaudiodevice::InstallDevice(&device);
    app::MultitrackDocument::NullDeviceInfo absent;
    // Only the output side is set. The empty input is what would let "live-in" slip through if
    // each side were chosen separately.
    absent.outputDeviceID = u"saved-out";
    const struct {
        bool remembered;
        const char* input;
        const char* output;
    } rows[] = {
        {false, "live-in", "live-out"},
        {true, "", "saved-out"}, // an empty side of the remembered device stays empty
    };
    for (const auto& row : rows) {
        // A default-made NullDeviceInfo stands for nothing remembered, so the first row falls back
        // to the live device.
        session->SetNullDeviceInfo(row.remembered ? absent : app::MultitrackDocument::NullDeviceInfo());
        const SessionInfoPtr info = Snapshot(*session);
        EXPECT_EQ(Text(info->device.inputDeviceId), row.input) << row.remembered;
        EXPECT_EQ(Text(info->device.outputDeviceId), row.output) << row.remembered;
    }
    // Puts a default description back in place of the live-in and live-out one.
    const zvaudiodevice::DeviceDescription fallback = zvaudiodevice::DefaultDeviceDescription();
    zvaudiodevice::InstallDevice(&fallback);
}

// Properties are bytes: a NUL would end the text early.
TEST_F(SessionSnapshot, PropertiesThatAreNotUTF8GetReplacementCharacters)
{
    // The length is given because the literal would otherwise stop at the NUL: the five bytes are
    // v, a, NUL, l and 0xC3. 0xFF can never occur in UTF-8, and 0xC3 opens a two-byte sequence
    // that has no second byte.
    session->SetProperty("key\xff", std::string("va\0l\xc3", 5));
    session->SetProperty("plain", "text");
    const SessionInfoPtr info = Snapshot(*session);
    // EF BF BD is the replacement character U+FFFD in UTF-8. Each bad byte, and the NUL, becomes
    // one of them, in keys as well as values, while valid text passes unchanged.
    const app::session::SessionInfo::PropertyMap want{{"key\xEF\xBF\xBD", "va\xEF\xBF\xBDl\xEF\xBF\xBD"},
                                                                {"plain", "text"}};
    EXPECT_EQ(info->properties, want);
}

} // namespace

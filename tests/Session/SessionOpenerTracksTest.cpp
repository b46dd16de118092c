// The opener's builders of audio tracks, buses and clips, over sessions written through the edit
// interfaces, with WAV files the tests write opened as the editor opens them.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "OpenTestSupport.h"
#include "Session/SessionOpener.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInfoTree.h"
#include "SessionRecords/SessionInterfaces.h"
#include "SessionRecords/TrackRecords.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioFaderComp.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioMuteComp.h"
#include "hbe/AudioOutputComp.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "hbe/Clip.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/MetronomeTrack.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/PropertyList.h"
#include "zvaudiodevice/AudioDevice.h"
#include "zvaudiodevice/DevicePort.h"
#include "zvaudiodsp/Fade.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace {

using namespace app::session;
using zvcore::UTF16String;
// Shared ownership through a count held in the object itself, used for what outlives a call:
// session records, documents, tracks and clips.
template <class T>
using Ptr = boost::intrusive_ptr<T>;
// Smart pointer over the session interfaces. Despite its name it also wraps the query interfaces,
// which Build reads through.
template <class T>
using Edit = hsdk::InterfacePtr<T>;

// All 32 bits set. As a port it stands for unset and reads back as -1 from a built track; as a
// track ID it is the highest value there is.
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr auto kFile = app::ApplicationSettings::ApplicationSettingsFile;

/// A session record written through the edit interfaces, at 48000 Hz.
struct Record {
    // Runs after the member initialisers below, so the edit session already exists here.
    Record() { edit->SetSampleRate(48000); }

    // Returns the track's edit interface so that a case can go on setting fields on the same
    // record. Nothing is built until Build runs, so later changes still count.
    Edit<hses::IEditAudioTrack> Track(uint32_t id, uint32_t type, const char16_t* name = u"T", uint32_t index = 1)
    {
        Edit<hses::IEditAudioTrack> track(edit->AddAudioTrack(id));
        track->SetTrackType(type);
        track->SetName(name);
        track->SetIndex(index);
        return track;
    }
    // The clip names its media only by file ID. The ID need not belong to a file of the record,
    // which is how a clip without an asset is written. Start and duration add up to the end: 500
    // and 2000 give 2500.
    Edit<hses::IEditAudioClip> Clip(hses::IEditAudioTrack& track, uint32_t id, uint32_t fileID, int64_t start = 0,
                                    int64_t duration = 1000)
    {
        Edit<hses::IEditAudioClip> clip(track.AddClip(id));
        clip->SetFileID(fileID);
        clip->SetStartTime(start);
        clip->SetDuration(duration);
        return clip;
    }
    // Records an ID and a path without touching the disk, so a path to a file that does not exist
    // can be recorded too.
    void File(uint32_t id, const std::string& path)
    {
        const Edit<hses::IEditFileInfo> file(edit->AddFile(id));
        file->SetPath(zvcore::UTF8to16(path).c_str());
    }

    // Must stay declared before the edit session: members are initialised in declaration order,
    // and the edit session is created over this object.
    Ptr<SessionInfo> info{new SessionInfo};
    Edit<hses::IEditSession> edit = app::CreateEditSession(info, {});
};

// Public: the cases of a table reach the fixture through a reference.
class SessionOpenerTracks : public opentest::OpenTest {
public:
    // Also called by hand between the cases of a table, so it has to replace whatever a case may
    // have changed in the document, the opener and the warnings.
    void SetUp() override
    {
        OpenTest::SetUp();
        document = app::MultitrackDocument::CreateNew(nullptr, 48000, zvmediatypes::CreateStereoChannelLayout(), false);
        sequence = document->GetMultitrackSequence();
        // A new opener drops the track and clip maps, the clip count and the native flag of the
        // case before. Anything set on the opener must therefore be set after this.
        opener = SessionOpener();
        opener.SetSequence(sequence);
        warnings = hbe::ExtendedErrorInfo();
    }
    // Runs between the cases of a table as well as at the end of a test, so it must leave the
    // fixture ready for another SetUp.
    void TearDown() override
    {
        // The media documents that Build collected are released first, then the session's own
        // document.
        for (const auto& made : documents)
            made->SetDocumentReadyForClose();
        documents.clear();
        document->SetDocumentReadyForClose();
        // The installed device and its ports are global rather than part of the fixture. They go
        // back to the default description with no ports, so that a device put in by one case does
        // not decide the ports of the next.
        const zvaudiodevice::DeviceDescription standard = zvaudiodevice::DefaultDeviceDescription();
        zvaudiodevice::InstallDevice(&standard);
        zvaudiodevice::SetDevicePorts(true, {});
        zvaudiodevice::SetDevicePorts(false, {});
        OpenTest::TearDown();
    }
    static void SetSetting(const UTF16String& section, const UTF16String& key, bool value)
    {
        app::ApplicationSettings::Get().SetValue<bool>(section, key, value, nullptr, kFile);
    }

    /// Opens the record's files, then builds every audio track in record order, the metronome, and
    /// the sends, as opening a session does.
    void Build(const Ptr<SessionInfo>& info, const Ptr<app::MultitrackDocument>& into = nullptr)
    {
        // The opener must already hold the sequence of the document passed in: this only picks the
        // document, and SetSequence is the caller's job.
        const Ptr<app::MultitrackDocument> target = into ? into : document;
        const SessionOpener::SessionQuery session = app::CreateQuerySession(info, {});
        std::set<uint32_t> audio, video;
        // Fills both sets of file IDs, which ImportAssets then takes to know what kind of media
        // each file is opened as.
        SessionOpener::GetAssetImportTypes(session, audio, video);
        SessionOpener::DocumentMap opened;
        opener.ImportAssets(session, audio, video, zvcore::filesupport::File(zvcore::UTF8to16(PathOf("S.hvsx"))), opened,
                            nullptr);
        // Has to come before any track is added, because building a track also builds its clips,
        // and those find their media documents by file ID.
        opener.SetDocumentsByFileID(opened);
        // Kept in the fixture so that TearDown can close them. A second Build in one test adds to
        // the list.
        for (const auto& [id, made] : opened)
            documents.push_back(made);
        for (uint32_t t = 0; t < session->GetAudioTrackCount(); ++t) {
            const Edit<hses::IQueryAudioTrack> track(session->GetAudioTrack(t));
            opener.AddAudioTrackToSequence(target, session, track, track->GetIndex(), warnings);
        }
        // A session may have no metronome info, or info without a track, so each step is checked
        // before the next is asked for.
        if (const Edit<hses::IQueryMetronomeInfo> metronome(session->GetMetronomeInfo()); metronome)
            if (const Edit<hses::IQueryAudioTrack> track(metronome->GetMetronomeTrack()); track)
                opener.AddAudioTrackToSequence(target, session, track, 0, warnings);
        // Sends need a second pass: a send may feed a bus recorded after its own track, and that
        // bus exists only once the first loop is done.
        for (uint32_t t = 0; t < session->GetAudioTrackCount(); ++t) {
            const Edit<hses::IQueryAudioTrack> track(session->GetAudioTrack(t));
            // Tracks that were refused or skipped are not in the key map and get no sends.
            if (const auto built = opener.GetTrackKeyMap().find(track->GetID()); built != opener.GetTrackKeyMap().end())
                opener.SetupSendsForTrack(track, boost::dynamic_pointer_cast<hbe::AudioTrack>(built->second));
        }
    }
    // Looks up by the ID in the record, which need not be the built track's own ID, as the
    // metronome case shows. Null means the track was not built, or is not an audio track.
    Ptr<hbe::AudioTrack> Built(uint32_t id) const
    {
        const auto found = opener.GetTrackKeyMap().find(id);
        return found == opener.GetTrackKeyMap().end() ? nullptr
                                                      : boost::dynamic_pointer_cast<hbe::AudioTrack>(found->second);
    }
    // The clip maps are keyed first by track pointer and then by the clip's ID in the record. Null
    // covers an unbuilt track, an unbuilt clip and a clip of another class.
    Ptr<hbe::AudioSourceSequenceClip> BuiltClip(uint32_t trackID, uint32_t clipID) const
    {
        const Ptr<hbe::AudioTrack> track = Built(trackID);
        const auto maps = opener.GetClipMaps().find(track);
        if (maps == opener.GetClipMaps().end() || !maps->second.count(clipID))
            return nullptr;
        return boost::dynamic_pointer_cast<hbe::AudioSourceSequenceClip>(maps->second.at(clipID));
    }
    // Texts in the order they were raised, so the tests can compare the whole list and catch an
    // extra warning as well as an absent one.
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> texts;
        for (size_t i = 0; i < warnings.GetWarningCount(); ++i)
            texts.push_back(zvcore::UTF16to8(warnings.GetWarningText(i)));
        return texts;
    }

    Ptr<app::MultitrackDocument> document;
    Ptr<hbe::MultitrackSequence> sequence;
    SessionOpener opener;
    hbe::ExtendedErrorInfo warnings;
    std::vector<opentest::DocumentPtr> documents;
    // Carries a value from a case's write step to its check step. SetUp does not reset it, so a
    // case must write it before reading it.
    uint32_t nextBefore = 0;
};

// Each case writes a record, Build turns it into tracks, and the check looks at the result. The
// write step also gets the fixture, because some cases must prepare the opener or the sequence
// before building.
TEST_F(SessionOpenerTracks, BuildsEachKindAsTheRecordSays)
{
    struct Case {
        const char* what;
        std::function<void(Record&, SessionOpenerTracks&)> write;
        std::function<void(SessionOpenerTracks&)> check;
    };
    // Read once from the first document but used in cases that each get a new one. This relies on
    // every new sequence giving its master track the same ID.
    const uint32_t masterID = uint32_t(sequence->GetAudioTrackGroup()->GetMasterTrack()->GetID());
    const Case cases[] = {
        {"empty names: a bus is untitled, the master named, a track keeps it",
         [](Record& r, auto&) {
             r.Track(20, kTrackType_Bus, u"");
             r.Track(21, kTrackType_Master, u"");
             r.Track(22, kTrackType_AudioClip, u"");
         },
         [](SessionOpenerTracks& f) {
             EXPECT_EQ(f.Built(20)->GetName(), u"Untitled Bus");
             EXPECT_EQ(f.Built(21)->GetName(), u"Master");
             // A master record sets up the track that the sequence already has; no second master
             // is made.
             EXPECT_EQ(f.Built(21), f.sequence->GetAudioTrackGroup()->GetMasterTrack());
             EXPECT_EQ(f.Built(22)->GetName(), u"");
         }},
        {"channel counts 1, 6 and 4",
         [](Record& r, auto&) {
             r.Track(20, kTrackType_AudioClip)->SetChannelCount(1);
             // An unset type still builds a track; only an unknown type builds nothing, as the
             // last case shows.
             r.Track(21, kTrackType_Unset)->SetChannelCount(6);
             r.Track(22, kTrackType_Bus)->SetChannelCount(4);
         },
         [](SessionOpenerTracks& f) {
             EXPECT_EQ(f.Built(20)->GetAudioFormat().GetChannelLayout(), zvmediatypes::CreateMonoChannelLayout());
             EXPECT_EQ(f.Built(21)->GetAudioFormat().GetChannelLayout(), zvmediatypes::CreateBroadcast51ChannelLayout());
             // Four channels match neither the mono nor the 5.1 layout, and the track ends up
             // stereo.
             EXPECT_EQ(f.Built(22)->GetAudioFormat().GetChannelLayout(), zvmediatypes::CreateStereoChannelLayout());
         }},
        {"a track with the master's ID, and a second bus of one ID",
         [masterID](Record& r, auto&) {
             // The master exists before any record is built, so its ID is already taken when this
             // track comes up, although the record itself holds the ID only once.
             r.Track(masterID, kTrackType_AudioClip, u"Clash");
             r.Track(30, kTrackType_Bus, u"B1");
             // The edit interface takes one record per ID: the second is put in as a file could hold it.
             Ptr<AudioTrackInfo> twin(new AudioTrackInfo);
             twin->id = 30;
             twin->trackType = kTrackType_Bus;
             twin->parameter.name = u"B2";
             r.info->audioTracks.push_back(twin);
         },
         [](SessionOpenerTracks& f) {
             // The two clashes end differently: the track is skipped with a warning, while the
             // second bus is dropped without one and the first, B1, stays.
             EXPECT_EQ(f.Warnings(), std::vector<std::string>{
                                         "The track labeled 'Clash' has a duplicate track ID and will be skipped."});
             EXPECT_EQ(f.Built(30)->GetName(), u"B1");
             // A sequence with nothing built into it counts 2, as the unknown kind below shows, so
             // 3 means that just one bus was added.
             EXPECT_EQ(f.sequence->GetAudioTrackGroup()->GetNumTracks(), 3);
         }},
        {"the sequence refuses a track and a bus",
         [](Record& r, SessionOpenerTracks& f) {
             // The clip is there to show that a refused track takes its clips with it: they are
             // neither built nor counted.
             r.Clip(*r.Track(20, kTrackType_AudioClip, u"Refused track"), 1, 1);
             r.Track(21, kTrackType_Bus, u"Refused bus");
             // The refusal is asked about tracks and clips alike, with null for the one not
             // concerned. Testing the track refuses both the track and the bus.
             f.sequence->SetInsertionRefusalForTesting(
                 [](const hbe::Track* track, const hbe::Clip*) { return track != nullptr; });
         },
         [](SessionOpenerTracks& f) {
             EXPECT_EQ(f.Warnings(), (std::vector<std::string>{"The audio track 'Refused track' could not be imported.",
                                                               "The bus track 'Refused bus' could not be inserted."}));
             EXPECT_FALSE(f.Built(20));
             EXPECT_EQ(f.opener.GetClipCount(), 0u);
         }},
        {"two selected tracks: the later one stays selected",
         [](Record& r, auto&) {
             r.Track(20, kTrackType_AudioClip)->SetSelected(true);
             r.Track(21, kTrackType_AudioClip)->SetSelected(true);
         },
         [](SessionOpenerTracks& f) {
             // Selecting a track replaces the selection, so with several selected records the last
             // one built wins.
             EXPECT_FALSE(f.document->GetTrackSelectionManager()->IsSelected(f.Built(20)));
             EXPECT_TRUE(f.document->GetTrackSelectionManager()->IsSelected(f.Built(21)));
         }},
        {"IDs 7 then 5 with the next ID at 3",
         [](Record& r, SessionOpenerTracks& f) {
             // The next ID has to end above every ID taken from the record. Track 7 lifts it from
             // 3 to 8; track 5 lies below that and must not pull it back to 6.
             f.sequence->SetNextAudioTrackID(3);
             r.Track(7, kTrackType_AudioClip);
             r.Track(5, kTrackType_AudioClip);
         },
         [](SessionOpenerTracks& f) {
             EXPECT_EQ(f.sequence->GetNextAudioTrackID(), 8u);
             EXPECT_EQ(f.Built(7)->GetID(), 7);
             EXPECT_EQ(f.Built(5)->GetID(), 5);
         }},
        {"an ID of all ones has no next ID",
         [](Record& r, SessionOpenerTracks& f) {
             // One more than this ID would wrap round to 0, so the sequence's next ID must stay as
             // it was. The value is noted here, before Build can change it.
             f.nextBefore = f.sequence->GetNextAudioTrackID();
             r.Track(kNone, kTrackType_AudioClip);
         },
         [](SessionOpenerTracks& f) {
             EXPECT_TRUE(f.Built(kNone));
             EXPECT_EQ(f.sequence->GetNextAudioTrackID(), f.nextBefore);
         }},
        {"the metronome keeps the sequence's ID",
         [](Record& r, auto&) { r.Track(9, kTrackType_Metronome); },
         [](SessionOpenerTracks& f) {
             // The record's ID 9 is only the key in the opener's map. The track found there is the
             // sequence's own metronome, with the ID it had before.
             EXPECT_EQ(f.Built(9), f.sequence->GetAudioTrackGroup()->GetMetronomeTrack());
             EXPECT_NE(f.Built(9)->GetID(), 9);
         }},
        {"a foreign session's track without routing feeds the master",
         [](Record& r, auto&) { r.Track(20, kTrackType_AudioClip); },
         [masterID](SessionOpenerTracks& f) { EXPECT_EQ(f.Built(20)->GetOutputTrackID(), int32_t(masterID)); }},
        {"a native session's track without routing feeds nothing",
         [](Record& r, SessionOpenerTracks& f) {
             // Belongs in the write step: the flag decides how absent routing is read while the
             // track is being built, so setting it after Build would be too late.
             f.opener.SetNativeSession(true);
             r.Track(20, kTrackType_AudioClip);
         },
         [](SessionOpenerTracks& f) { EXPECT_EQ(f.Built(20)->GetOutputTrackID(), -1); }},
        {"an armed track without monitoring monitors for its meters",
         [](Record& r, auto&) { r.Track(20, kTrackType_AudioClip)->SetArmedForRecord(true); },
         [](SessionOpenerTracks& f) {
             // Arming alone is recorded, yet the track comes out monitoring its input, limited to
             // the meters.
             const auto track = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(f.Built(20));
             EXPECT_TRUE(track->IsArmedForRecord());
             EXPECT_TRUE(track->IsInputMonitoringForMetersOnly());
         }},
        {"an output component the factory cannot make leaves the default",
         [](Record& r, SessionOpenerTracks& f) {
             const Edit<hses::IEditAudioComponent> output(r.Track(20, kTrackType_AudioClip)->GetOutputComponent());
             // The name matches no component that can be made. The track must still end with a
             // working output component, so the default one stays.
             output->SetComponentID(u"ext.Unknown");
         },
         [](SessionOpenerTracks& f) { EXPECT_EQ(f.Built(20)->GetOutputComp()->GetIdentifier(), u"hbe.Output"); }},
        {"a fader, mute and output the session leaves as made are not made (identity and switches kept); "
         "ones it changes are",
         [](Record& r, SessionOpenerTracks&) {
             r.Track(20, kTrackType_AudioClip); // a bare record: no values, every stage on
             const Edit<hses::IEditAudioTrack> saved(r.Track(21, kTrackType_AudioClip));
             const Edit<hses::IEditAudioComponent> fader(saved->GetFaderComponent());
             fader->SetComponentID(u"hbe.Fader");
             // Volume 1 and parameter 1 at 0 are what an untouched fader holds, so these explicit
             // values do not count as a change.
             fader->SetParameterValue(0, 1.0f); // as a save writes an untouched one
             fader->SetParameterValue(1, 0.0f);
             fader->SetComponentGuid(u"{10000000-0000-0000-0000-000000000001}");
             const Edit<hses::IEditAudioComponent> mute(saved->GetMuteComponent());
             mute->SetParameterValue(0, 0.0f);
             // Switched off in the record reads back as bypassed on the component. The switch and
             // the GUID must survive although they do not cause the component to be made.
             mute->SetEnabled(false);
             mute->SetComponentGuid(u"{10000000-0000-0000-0000-000000000002}");
             const Edit<hses::IEditAudioComponent> output(saved->GetOutputComponent());
             output->SetComponentID(u"hbe.Output");
             output->SetEnabled(false);
             output->SetComponentGuid(u"{10000000-0000-0000-0000-000000000003}");
             // Stored on the track, not on the output component, but it has to show on both once
             // the output component exists.
             saved->SetSumToMono(true);
             const Edit<hses::IEditAudioTrack> changed(r.Track(22, kTrackType_AudioClip));
             // A volume of 0.5 differs from the default 1, so this fader must be made while the
             // track is built.
             Edit<hses::IEditAudioComponent>(changed->GetFaderComponent())->SetParameterValue(0, 0.5f);
             // A mute value of 1 means muted, against 0 on the track above, so this mute component
             // is made too.
             Edit<hses::IEditAudioComponent>(changed->GetMuteComponent())->SetParameterValue(0, 1.0f);
             const Edit<hses::IEditAudioComponent> keyed(changed->GetFaderComponent());
             // One keyframe on parameter 1, which otherwise keeps its default. It must be the only
             // keyframe list on the built fader that is not empty.
             Edit<hses::IEditKeyframeList>(keyed->GetParameterKeyframes(1))->AddKeyframe(10.0f, 480, 0, 0);
         },
         [](SessionOpenerTracks& f) {
             const auto bare = f.Built(20), saved = f.Built(21), changed = f.Built(22);
             // The Peek calls must come first: they report a component only if it exists, while
             // the Get calls further down make it on demand.
             for (const auto& track : {bare, saved}) {
                 EXPECT_FALSE(track->PeekFaderComp());
                 EXPECT_FALSE(track->PeekMuteComp());
                 EXPECT_FALSE(track->PeekOutputComp());
             }
             EXPECT_FALSE(bare->IsMuted());
             EXPECT_FALSE(bare->GetMixerStageOrNew(hbe::AudioTrack::kMixerStage_Fader)->GetBypass());
             const auto guid = [](const char* text) { return zvcore::utility::Guid::FromString(text); };
             EXPECT_TRUE(saved->IsSumToMono());
             // Made only now, by this call, and still carrying the GUID from the record. The
             // values kept aside during the build are applied at this point.
             EXPECT_EQ(saved->GetFaderComp()->GetGuid(), guid("{10000000-0000-0000-0000-000000000001}"));
             EXPECT_EQ(saved->GetFaderComp()->GetParam(hbe::AudioFaderComp::kVolume), 1.0f);
             EXPECT_FALSE(saved->GetFaderComp()->GetBypass());
             EXPECT_EQ(saved->GetMuteComp()->GetGuid(), guid("{10000000-0000-0000-0000-000000000002}"));
             EXPECT_TRUE(saved->GetMuteComp()->GetBypass());
             EXPECT_EQ(saved->GetOutputComp()->GetGuid(), guid("{10000000-0000-0000-0000-000000000003}"));
             EXPECT_TRUE(saved->GetOutputComp()->GetBypass());
             EXPECT_TRUE(saved->GetOutputComp()->IsSumToMono());
             // A component made late must take on the track's format as one made during the build
             // would.
             EXPECT_EQ(saved->GetOutputComp()->GetAudioFormat(), saved->GetAudioFormat());
             ASSERT_TRUE(changed->PeekFaderComp());
             EXPECT_EQ(changed->PeekFaderComp()->GetParam(hbe::AudioFaderComp::kVolume), 0.5f);
             EXPECT_EQ(changed->PeekFaderComp()->GetAllNonEmptyKeyframes().size(), 1u);
             ASSERT_TRUE(changed->PeekMuteComp());
             EXPECT_TRUE(changed->IsMuted());
         }},
        {"an EQ editor shown in the session stays hidden unless restored",
         [](Record& r, SessionOpenerTracks&) {
             // With the setting off, the recorded visibility is ignored but the recorded window
             // position is still taken over, so the editor opens in its old place later.
             SetSetting(app::kSection_RootPrefsPanelsEffectsRack, u"RestoreWhenOpeningSessions", false);
             const Edit<hses::IEditAudioComponent> eq(r.Track(20, kTrackType_AudioClip)->GetEQComponent());
             eq->SetEditorVisible(true);
             eq->SetEditorRect(1, 2, 300, 400);
         },
         [](SessionOpenerTracks& f) {
             const auto filter = f.Built(20)->GetEQComp()->GetAudioFilter();
             ASSERT_TRUE(filter);
             EXPECT_FALSE(filter->IsEditorVisible());
             EXPECT_EQ(filter->GetEditorRect(), (zvcore::geom::RectT<int>{1, 2, 300, 400}));
         }},
        {"an EQ the session leaves flat is not made, on or off (its switch kept); one it changes is",
         [](Record& r, SessionOpenerTracks&) {
             r.Track(20, kTrackType_AudioClip); // a record's equaliser starts switched off
             const Edit<hses::IEditAudioComponent> flat(r.Track(21, kTrackType_AudioClip)->GetEQComponent());
             flat->SetEnabled(true);
             // Parameters 0 to 6 get 0, 100, 0, 1000, 1, 0 and 8000. If the equaliser's defaults
             // change, these must change with them, or the track no longer counts as flat.
             for (uint32_t p = 0; p < 7; ++p) // a saved flat one: its values all at their defaults
                 flat->SetParameterValue(p, p == 1 ? 100.0f : p == 3 ? 1000.0f : p == 4 ? 1.0f : p == 6 ? 8000.0f : 0.0f);
             flat->SetComponentGuid(u"{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}");
             const Edit<hses::IEditAudioComponent> raised(r.Track(22, kTrackType_AudioClip)->GetEQComponent());
             raised->SetEnabled(true);
             // Parameter 0 is 0 in the flat set above, so 6 is enough of a change for the
             // equaliser to be made.
             raised->SetParameterValue(0, 6.0f);
             const Edit<hses::IEditAudioComponent> off(r.Track(23, kTrackType_AudioClip)->GetEQComponent());
             off->SetEnabled(false);
         },
         [](SessionOpenerTracks& f) {
             // Peek is asked before GetEQComp, which makes the equaliser. GetEQCompOrFlat stands
             // between them: it can be asked for the switch while no equaliser has been made.
             EXPECT_FALSE(f.Built(20)->PeekEQComp());
             EXPECT_TRUE(f.Built(20)->GetEQCompOrFlat()->GetBypass());
             EXPECT_TRUE(f.Built(20)->GetEQComp()->GetBypass());
             EXPECT_FALSE(f.Built(21)->PeekEQComp());
             EXPECT_FALSE(f.Built(21)->GetEQCompOrFlat()->GetBypass());
             // Track 21's equaliser is made by this call and has to take the recorded GUID, so
             // that saving again keeps its identity.
             EXPECT_EQ(f.Built(21)->GetEQComp()->GetGuid(),
                       zvcore::utility::Guid::FromString("{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}"));
             ASSERT_TRUE(f.Built(22)->PeekEQComp());
             EXPECT_EQ(f.Built(22)->PeekEQComp()->GetParam(0), 6.0f);
             EXPECT_FALSE(f.Built(22)->PeekEQComp()->GetBypass());
             EXPECT_FALSE(f.Built(23)->PeekEQComp());
             EXPECT_TRUE(f.Built(23)->GetEQComp()->GetBypass());
         }},
        {"recorded automation modes 2, 3 and 4",
         [](Record& r, auto&) {
             // The three numbers map to Write, Latch and Touch in that order, and a bus takes its
             // mode the same way as a track.
             r.Track(20, kTrackType_AudioClip)->SetAutomationMode(2);
             r.Track(21, kTrackType_AudioClip)->SetAutomationMode(3);
             r.Track(22, kTrackType_Bus)->SetAutomationMode(4);
         },
         [](SessionOpenerTracks& f) {
             EXPECT_EQ(f.Built(20)->GetAutomationMode(), hbe::kAutomationMode_Write);
             EXPECT_EQ(f.Built(21)->GetAutomationMode(), hbe::kAutomationMode_Latch);
             EXPECT_EQ(f.Built(22)->GetAutomationMode(), hbe::kAutomationMode_Touch);
         }},
        {"an unknown kind builds nothing",
         [](Record& r, auto&) { r.Clip(*r.Track(20, 7), 1, 1); },
         [](SessionOpenerTracks& f) {
             // Type 7 is no known kind: neither the track nor its clip leaves anything in the
             // maps, the sequence or the clip count.
             EXPECT_FALSE(f.Built(20));
             EXPECT_EQ(f.sequence->GetAudioTrackGroup()->GetNumTracks(), 2);
             EXPECT_EQ(f.opener.GetClipCount(), 0u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp once, so that fixture is closed first and every
        // case, the first included, starts from a new document and opener.
        TearDown();
        SetUp();
        Record record;
        // Must precede Build, since a write step may also set the native flag, the next track ID
        // or a refusal that the build has to meet.
        c.write(record, *this);
        Build(record.info);
        c.check(*this);
    }
}

/// The current device: its name per side and its ports.
void InstallDevice(const char16_t* input, const char16_t* output)
{
    // The two names are what the recorded device names are compared with: a session naming the
    // same device uses its ports directly, one naming another device does not.
    zvaudiodevice::DeviceDescription description = zvaudiodevice::DefaultDeviceDescription();
    description.inputID = input;
    description.outputID = output;
    zvaudiodevice::InstallDevice(&description);
    const auto port = [](int32_t id, bool in, int32_t channels) {
        return zvaudiodevice::DevicePortPtr(new zvaudiodevice::DevicePort(id, u"P", in, channels, {}));
    };
    // The port list is chosen to tell the rules apart. Output 4 comes first but has one channel,
    // so the default stereo output must be 6 and not simply the first port. Ports 5 and 9 do not
    // exist on either side.
    zvaudiodevice::SetDevicePorts(true, {port(1, true, 1), port(2, true, 1)});
    zvaudiodevice::SetDevicePorts(false, {port(4, false, 1), port(6, false, 2), port(7, false, 2)});
}

TEST_F(SessionOpenerTracks, PortsFollowTheDeviceTheSessionWasMadeOn)
{
    // Each side of a track has a connected port and a null port. The null port remembers the port
    // the session asked for on another device; it is -1 when there is nothing to remember.
    struct Case {
        const char* what;
        const char16_t* sessionInput;
        const char16_t* sessionOutput;
        bool native;
        uint32_t type, inputPort, outputPort;
        int32_t expectedInput, expectedNullInput;
        const char16_t* inputDescription;
        int32_t expectedOutput, expectedNullOutput;
        const char16_t* outputDescription;
    };
    // In the first row the session asks for input 2 of another device. The current device has a
    // port 2 as well, but it must not be used: the input stays at -1, the null port keeps 2, and
    // the name recorded for it gives "None (Mic 2)". In the second row ports 5 and 9 have no
    // recorded name, so the description is just "None".
    const Case cases[] = {
        {"another device on both sides", u"rec.in", u"rec.out", false, kTrackType_AudioClip, 2, 6, -1, 2,
         u"None (Mic 2)", -1, 6, u"None (Out 6)"},
        {"another device, a port the session did not record", u"rec.in", u"rec.out", false, kTrackType_AudioClip, 5,
         9, -1, 5, u"None", -1, 9, u"None"},
        {"another output device, the master", u"", u"rec.out", false, kTrackType_Master, kNone, 6, -1, -1, u"None", 1,
         6, u"None (Out 6)"},
        {"this device: the ports it has", u"cur.in", u"cur.out", false, kTrackType_AudioClip, 2, 7, 2, -1, u"None", 7,
         -1, u"None"},
        {"this device, a foreign session's unset input takes the first port", u"cur.in", u"cur.out", false,
         kTrackType_AudioClip, kNone, kNone, 1, -1, u"None", -1, -1, u"None"},
        {"this device, a native session's unset input stays unset", u"cur.in", u"cur.out", true, kTrackType_AudioClip,
         kNone, kNone, -1, -1, u"None", -1, -1, u"None"},
        {"this device, a port it lacks stays as made", u"cur.in", u"cur.out", false, kTrackType_AudioClip, 9, 9, -1,
         -1, u"None", -1, -1, u"None"},
        {"no recorded output device: the default stereo port", u"", u"", false, kTrackType_AudioClip, kNone, 4, 1, -1,
         u"None", 6, -1, u"None"},
        {"no recorded output device, the master", u"", u"", false, kTrackType_Master, kNone, 4, -1, -1, u"None", 1, -1,
         u"None"},
        {"no recorded output device, no output port", u"", u"", false, kTrackType_AudioClip, kNone, kNone, 1, -1,
         u"None", -1, -1, u"None"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // Has to follow TearDown, which resets the device, and come before Build, which reads the
        // ports.
        InstallDevice(u"cur.in", u"cur.out");
        // Set after SetUp, because SetUp replaces the opener and the flag with it.
        opener.SetNativeSession(c.native);
        Record record;
        record.edit->SetInputDeviceName(c.sessionInput);
        record.edit->SetOutputDeviceName(c.sessionOutput);
        // Only these two ports have recorded names, which decides whether a null port's
        // description can show one.
        record.edit->SetInputPort(2, u"Mic 2");
        record.edit->SetOutputPort(6, u"Out 6");
        const Edit<hses::IEditAudioTrack> track = record.Track(20, c.type);
        track->SetInputPortID(c.inputPort);
        track->SetOutputPortID(c.outputPort);
        Build(record.info);
        const Ptr<hbe::AudioTrack> built = Built(20);
        ASSERT_TRUE(built);
        // The input side is not compared for the master, so the input values in the master's rows
        // have no effect.
        if (c.type != kTrackType_Master) {
            EXPECT_EQ(built->GetInputPortID(), c.expectedInput);
            EXPECT_EQ(built->GetNullPortID(true), c.expectedNullInput);
            EXPECT_EQ(built->GetNullPortDescription(true), c.inputDescription);
        }
        EXPECT_EQ(built->GetOutputPortID(), c.expectedOutput);
        EXPECT_EQ(built->GetNullPortID(false), c.expectedNullOutput);
        EXPECT_EQ(built->GetNullPortDescription(false), c.outputDescription);
    }
}

// Five clips on one track: one whose file is not on disk, one whose file ID is not in the record,
// one with nearly every field set, and two with properties that cannot be read.
TEST_F(SessionOpenerTracks, BuildsClipsOnlineAndOffline)
{
    Record record;
    record.File(1, Wav("take.wav", 2, 48000, 48000));
    // Recorded at 44100 Hz against the session's 48000, so that the clip's source format shows
    // which of the two rates is used.
    record.File(2, Wav("fast.wav", 1, 4800, 44100));
    // Only the path is formed and no file is written. The clip must come out offline, not dropped.
    record.File(3, PathOf("gone/Missing Take.wav"));
    const Edit<hses::IEditAudioTrack> track = record.Track(20, kTrackType_AudioClip);

    const Edit<hses::IEditAudioClip> offline = record.Clip(*track, 1, 3, 500, 2000);
    offline->SetName(u"");
    // No file has ID 99, so unlike the clip before there is not even a path. The clip is still
    // built, and its name goes into the list of clips without an asset.
    const Edit<hses::IEditAudioClip> unlisted = record.Clip(*track, 2, 99, 9000, 100);
    unlisted->SetName(u"Nowhere");

    const Edit<hses::IEditAudioClip> online = record.Clip(*track, 3, 1, 10000, 4000);
    // An empty name falls back to the file's name without folder or extension, here "take". The
    // offline clip gets "Missing Take" the same way from its recorded path.
    online->SetName(u"");
    online->SetContentInPoint(250);
    online->SetSelected(true);
    // Maps the clip's channel 0 to source channel 1. The clip then lists just {1} as its partial
    // source channels, although the file has two.
    online->SetChannelMapping(0, 1);
    // The signed values have to come back unchanged and in this order from the clip's value list.
    online->AddCrossfadeEntry(-4);
    online->AddCrossfadeEntry(17);
    online->AddPair(3, 9);
    const Edit<hses::IEditFade> fadeIn(online->GetFadeIn());
    fadeIn->SetStartTime(0);
    fadeIn->SetEndTime(480);
    // Curve type 0 comes out as a logarithmic fade, and the shape value goes through a conversion
    // to become the vertical modifier.
    fadeIn->SetCurveType(0);
    fadeIn->SetShape(3);
    const Edit<hses::IEditStretch> stretch(online->GetStretch());
    stretch->SetMode(2);
    stretch->SetType(2);
    stretch->SetRatio(1.25);
    // Recorded only to show that it is not used: with varispeed the pitch follows from the ratio,
    // so 7 is replaced by the adjustment worked out from 1.25.
    stretch->SetPitchAdjustment(7.0);
    const Edit<hses::IEditClipProperties> properties(online->GetClipProperties());
    properties->SetPropertiesText(uR"({"Remix":{"On":true}})");

    const Edit<hses::IEditAudioClip> rated = record.Clip(*track, 4, 2, 20000, 1000);
    rated->SetName(u"Rated");
    const Edit<hses::IEditStretch> unstretched(rated->GetStretch());
    // The same mode as the clip above but with a ratio of 1, so nothing is stretched and the
    // clip's active sequence must not be marked dirty.
    unstretched->SetMode(2);
    unstretched->SetRatio(1.0);
    const Edit<hses::IEditClipProperties> bad(rated->GetClipProperties());
    // Not valid JSON. It costs the clip its properties and raises a warning that quotes the text,
    // but the clip itself is kept.
    bad->SetPropertiesText(u"{not json");

    const Edit<hses::IEditAudioClip> deep = record.Clip(*track, 5, 2, 30000, 1000);
    // Builds well-formed JSON that is nested too deeply: one outer object and 999 inside it make
    // 1000 levels, and the same 1000 closing braces follow the innermost value. It must fail with
    // a warning like broken text does.
    std::u16string deepText = u"{\"k\":";
    for (int i = 0; i < 999; ++i)
        deepText += u"{\"n\":";
    deepText += u"1" + std::u16string(1000, u'}');
    const Edit<hses::IEditClipProperties> deepProperties(deep->GetClipProperties());
    deepProperties->SetPropertiesText(deepText.c_str());

    Build(record.info);

    // Offline clips and those with unreadable properties count as well.
    EXPECT_EQ(opener.GetClipCount(), 5u);
    EXPECT_EQ(opener.GetClipsWithoutAsset(), std::vector<UTF16String>{u"Nowhere"});
    // Clip 4's warning comes before clip 5's because clips are built in record order. The absent
    // file and the unlisted ID raise no warning here.
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"Failed to parse JSON properties: '{not json'.",
                                                    "Failed to parse JSON properties: '" + zvcore::UTF16to8(deepText) +
                                                        "'."}));

    const auto missing = BuiltClip(20, 1);
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->IsOffline());
    EXPECT_EQ(missing->GetStartTime(), 500);
    EXPECT_EQ(missing->GetEndTime(), 2500);
    EXPECT_EQ(missing->GetName(), u"Missing Take");
    EXPECT_EQ(BuiltClip(20, 2)->GetName(), u"Nowhere");

    const auto clip = BuiltClip(20, 3);
    ASSERT_TRUE(clip);
    EXPECT_FALSE(clip->IsOffline());
    EXPECT_EQ(clip->GetName(), u"take");
    EXPECT_EQ(clip->GetContentInPoint(), 250);
    EXPECT_EQ(clip->GetPartialSourceChannels(), std::vector<int64_t>{1});
    EXPECT_EQ(clip->GetValueList(), (std::vector<int64_t>{-4, 17}));
    EXPECT_EQ(clip->GetEditParameters().GetPairs(), (std::vector<std::pair<uint32_t, uint32_t>>{{3, 9}}));
    EXPECT_EQ(clip->GetAutomationMode(), 1);
    EXPECT_TRUE(document->GetClipSelectionManager()->IsSelected(clip));
    EXPECT_TRUE(clip->GetFadeInParams().fadeIn);
    EXPECT_TRUE(clip->GetFadeInParams().logarithmic);
    EXPECT_EQ(clip->GetFadeInParams().endOffset, 480);
    // Shape 3 is compared after the same conversion, so the expectation follows the library's
    // formula and does not fix a number of its own.
    EXPECT_FLOAT_EQ(clip->GetFadeInParams().verticalModifier, dsp::GetLogVerticalModifier(3.0f));
    EXPECT_EQ(clip->GetStretchParameters().stretchType, hbe::StretchParameters::TYPE_VARISPEED);
    EXPECT_DOUBLE_EQ(clip->GetStretchParameters().pitchAdjustment,
                     hbe::StretchParameters::GetVarispeedPitchAdjustmentFromStretchRatio(1.25));
    // Stretching marks the active sequence dirty; the clip with ratio 1 below is the counterpart.
    EXPECT_TRUE(clip->IsActiveAudioSourceSequenceDirty());
    bool on = false;
    EXPECT_TRUE(clip->GetPropertyList()->GetNestedProperty<bool>("Remix", "On", on));
    EXPECT_TRUE(on);
    // The media document is looked up in the opener's map by file ID 1. The map is read only when
    // some document was opened.
    EXPECT_EQ(document->GetDocumentForClip(clip), documents.empty() ? nullptr : opener.GetDocumentsByFileID().at(1));

    const auto rateClip = BuiltClip(20, 4);
    ASSERT_TRUE(rateClip);
    EXPECT_EQ(rateClip->GetSourceAudioFormat().GetSampleRate(), 48000) << "the session's rate, not the file's";
    EXPECT_TRUE(rateClip->GetPartialSourceChannels().empty()) << "every channel in order";
    EXPECT_FALSE(rateClip->IsActiveAudioSourceSequenceDirty());
    // The text that failed to parse leaves an empty list, with nothing taken from its beginning.
    EXPECT_TRUE(rateClip->GetPropertyList()->GetKeys().empty());

    // File 3 is left out because it does not exist on disk, so there is no opened document to
    // refer to.
    for (uint32_t file : {1u, 2u})
        EXPECT_TRUE(document->ReferencesDocument(opener.GetDocumentsByFileID().at(file))) << file;
}

TEST_F(SessionOpenerTracks, ARefusedClipIsInNoMapButItsMediaStaysWithTheSession)
{
    Record record;
    record.File(1, Wav("take.wav"));
    const Edit<hses::IEditAudioTrack> track = record.Track(20, kTrackType_AudioClip);
    const Edit<hses::IEditAudioClip> clip = record.Clip(*track, 1, 1);
    clip->SetName(u"Refused");
    // Selected in the record so that the empty selection below proves that a refused clip is not
    // selected either.
    clip->SetSelected(true);
    // Refuses only when a clip is passed. The track is asked about with a null clip and goes in,
    // so the refusal meets the clip alone.
    sequence->SetInsertionRefusalForTesting([](const hbe::Track*, const hbe::Clip* clip) { return clip != nullptr; });
    Build(record.info);

    EXPECT_EQ(Warnings(), std::vector<std::string>{"The clip 'Refused' could not be imported."});
    EXPECT_FALSE(BuiltClip(20, 1));
    EXPECT_TRUE(document->GetClipSelectionManager()->GetSelection().empty());
    // The media was opened and tied to the session independently of the clip's insertion, so the
    // refusal does not undo it.
    EXPECT_TRUE(document->ReferencesDocument(opener.GetDocumentsByFileID().at(1)));
    // A refused clip on an accepted track still counts, whereas clips of a refused track are never
    // reached and count 0.
    EXPECT_EQ(opener.GetClipCount(), 1u);
}

// Builds a session, saves it to a record, builds that record into a second document and saves
// again. The two saved records must be equal.
TEST_F(SessionOpenerTracks, ASnapshotBuiltAgainGivesTheSameRecords)
{
    Record record;
    record.File(1, Wav("take.wav", 2, 48000));
    const Edit<hses::IEditAudioTrack> track = record.Track(20, kTrackType_AudioClip, u"Latched");
    track->SetAutomationMode(3);
    // Bus 30 is recorded after this track, so the output names a track that does not exist yet
    // when this one is built.
    track->SetOutputTrackID(30);
    record.Track(30, kTrackType_Bus, u"Bus", 2);
    record.Track(2, kTrackType_Master, u"Master", 3);
    const Edit<hses::IEditAudioClip> clip = record.Clip(*track, 1, 1, 100, 4000);
    clip->SetName(u"take");
    const Edit<hses::IEditClipProperties> properties(clip->GetClipProperties());
    properties->SetPropertiesText(uR"({"Remix":{"On":true,"Length":4000},"Align":{"Band":[1,2]}})");
    Build(record.info);
    // The streamed text is evaluated only when the assertion fails, so front() is never called on
    // an empty list.
    ASSERT_TRUE(warnings.GetWarningCount() == 0) << Warnings().front();
    EXPECT_EQ(Built(20)->GetAutomationMode(), hbe::kAutomationMode_Latch);

    // Fills a new record from the live document through an edit session, the same way the tests
    // write theirs. Both snapshots must use the same flags, or the comparison means nothing.
    const auto snapshot = [](const Ptr<app::MultitrackDocument>& from) {
        Ptr<SessionInfo> info(new SessionInfo);
        from->GetSessionInfo(info, app::CreateEditSession(info, {}), true, true, false);
        return info;
    };
    const Ptr<SessionInfo> first = snapshot(document);
    const Ptr<app::MultitrackDocument> again =
        app::MultitrackDocument::CreateNew(nullptr, 48000, zvmediatypes::CreateStereoChannelLayout(), false);
    // A new opener is needed because the old one holds the first document's sequence and maps,
    // with the same IDs as the keys. The warnings are not reset, so the count checked below covers
    // both builds.
    opener = SessionOpener();
    opener.SetSequence(again->GetMultitrackSequence());
    Build(first, again);
    const Ptr<SessionInfo> second = snapshot(again);
    // TearDown knows only the fixture's own document, so this one is closed here, after its
    // snapshot has been taken. The media opened for it is in the fixture's list and is closed
    // there.
    again->SetDocumentReadyForClose();

    EXPECT_EQ(warnings.GetWarningCount(), 0u);
    // Equal trees show that the second round changed nothing, but both could have lost the same
    // value. That is why the mode and the properties are also checked against what was written at
    // the start.
    EXPECT_EQ(WriteSessionInfoTree(*first), WriteSessionInfoTree(*second));
    uint32_t mode = 0;
    UTF16String text;
    // If no track has this name, the mode stays 0 and the text empty, and both checks below fail.
    for (const auto& t : second->audioTracks)
        if (t->parameter.name == u"Latched") {
            mode = t->automationMode;
            if (!t->clips.empty())
                text = t->clips[0]->properties.serializedProperties;
        }
    EXPECT_EQ(mode, 3u);
    // The text must match character for character, so nested objects, arrays, whole numbers and
    // the order of the keys all have to survive two builds.
    EXPECT_EQ(text, uR"({"Remix":{"On":true,"Length":4000},"Align":{"Band":[1,2]}})");
}

} // namespace

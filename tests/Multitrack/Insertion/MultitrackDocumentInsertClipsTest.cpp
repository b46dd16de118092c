// Inserting files, marked ranges and channel groups into a session: the time and track of each new
// clip, tracks appended when none is left, the overlap setting, the time selection and the
// broadcast-wave time, clip names, crossfades with old clips, the video reference clip, and one
// undo entry for everything.

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Constants/TypeIdentifiers.h"
#include "InsertTestSupport.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Insertion/MultitrackInsertionUtilities.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Multitrack/Document/SessionServices.h"
#include "Preferences/ApplicationSettings.h"
#include "Transport/Transport.h"
#include "Undo/MultiUndoer.h"
#include "Wave/AudioChannelGroup.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Marker.h"
#include "zvplayer/Player.h"
#include "zvundo/Action.h"

namespace {

using namespace inserttest;
using namespace sessiontest;
using ClipList = app::MultitrackDocument::ClipList;
using Track = boost::intrusive_ptr<hbe::Track>;

// Fixture with three opened stereo files at 48 kHz and helpers that turn clip positions and undo
// entries into strings to compare. The overlap setting and the transport's player live in
// application-wide objects and would carry over into the next test, so the teardown resets them.
class InsertClips : public InsertTest {
protected:
    void SetUp() override
    {
        InsertTest::SetUp();
        a = OpenWave(Wav("a.wav", 2, 48000, 48000));
        b = OpenWave(Wav("b.wav", 2, 48000, 96000));
        c = OpenWave(Wav("c.wav", 2, 48000, 48000));
        // Opening gives null when no wave document results; a fatal failure here keeps the test
        // body from running on null files.
        ASSERT_TRUE(a && b && c);
    }
    void TearDown() override
    {
        SetOverlapSetting(false);
        app::Transport::Get().SetPlayer(nullptr, nullptr);
        InsertTest::TearDown();
    }
    static void SetOverlapSetting(bool on)
    {
        app::ApplicationSettings::Get().SetValue<bool>(app::kSection_RootPrefsMultitrack,
                                                       app::kPref_Multitrack_CreateNewTrackIfCauseOverlap, on, nullptr,
                                                       app::ApplicationSettings::ApplicationSettingsFile);
    }
    /// A session of `tracks` stereo clip tracks, ten seconds long.
    SessionPtr SessionWithTracks(int tracks)
    {
        const SessionPtr session = Session(480000);
        for (int i = 0; i < tracks; ++i)
            AddTrack(session);
        return session;
    }
    // A copy of the list as it is at the call. Tracks appended by an insertion show up only when
    // it is taken again.
    static std::vector<TrackPtr> ClipTracks(const SessionPtr& session)
    {
        const auto group = session->GetMultitrackSequence()->GetAudioTrackGroup();
        return std::vector<TrackPtr>(group->AudioClipTrackBegin(), group->AudioClipTrackEnd());
    }
    /// "row:start-end" of each clip, rows counted over the clip tracks from 1.
    static std::vector<std::string> Layout(const SessionPtr& session, const ClipList& clips)
    {
        // Taken after the insertion, so appended tracks have a row too. A clip on the second clip
        // track from 1000 to 97000 gives "2:1000-97000"; one whose track is not in the list would
        // get the row after the last.
        const std::vector<TrackPtr> tracks = ClipTracks(session);
        std::vector<std::string> layout;
        for (const auto& clip : clips) {
            const Track track = session->GetMultitrackSequence()->TrackForClip(clip);
            const auto row = std::find(tracks.begin(), tracks.end(), track) - tracks.begin() + 1;
            layout.push_back(std::to_string(row) + ":" + std::to_string(clip->GetStartTime()) + "-" +
                             std::to_string(clip->GetEndTime()));
        }
        return layout;
    }
    // Label and type of the action the next undo would take back, joined by a bar, or an empty
    // string when there is nothing to undo.
    static std::string Newest(const SessionPtr& session)
    {
        const auto action = session->GetUndoer()->CouldUndoAction();
        return action ? zvcore::UTF16to8(action->GetActionString()) + "|" + zvcore::UTF16to8(action->GetActionType())
                      : std::string();
    }

    WavePtr a, b, c;
};

TEST_F(InsertClips, SequentialFilesFollowOneAnotherOnTheTargetTrack)
{
    const SessionPtr session = SessionWithTracks(2);
    ClipList clips;
    // After the target track come the sequential flag, the range used from each file (0 to
    // INT64_MAX takes it whole), the from-selection flag and the broadcast-wave-time flag.
    // Sequential files start where the one before ends: 1000 + 48000 = 49000, then + 96000 =
    // 145000, then + 48000 = 193000.
    session->InsertDocuments({a, b, c}, clips, 1000, ClipTracks(session)[0], true, 0, INT64_MAX, false, false);
    EXPECT_EQ(Layout(session, clips), (std::vector<std::string>{"1:1000-49000", "1:49000-145000", "1:145000-193000"}));
    EXPECT_EQ(Newest(session), "Add Clips|A;Insert");
    EXPECT_EQ(clips[0]->GetName(), u"a");
    EXPECT_EQ(clips[0]->GetHue(), -1.0);
    EXPECT_EQ(session->GetClipSelectionManager()->GetSelection(), clips);
    EXPECT_EQ(session->GetClipsForDocument(b), ClipList{clips[1]});
}

TEST_F(InsertClips, StackedFilesTakeSuccessiveTracksAndNewOnesWhenTheyRunOut)
{
    const SessionPtr session = SessionWithTracks(2);
    ClipList clips;
    // Not sequential, so each file starts at 1000 on a track of its own. Two tracks exist, and the
    // third file needs a new one.
    session->InsertDocuments({a, b, c}, clips, 1000, ClipTracks(session)[0], false, 0, INT64_MAX, false, false);
    EXPECT_EQ(ClipTracks(session).size(), 3u);
    EXPECT_EQ(Layout(session, clips), (std::vector<std::string>{"1:1000-49000", "2:1000-97000", "3:1000-49000"}));
    // One undo takes clips and the new track away, and the earlier selection comes back.
    session->GetUndoer()->Undo();
    EXPECT_EQ(ClipTracks(session).size(), 2u);
    for (const TrackPtr& track : ClipTracks(session))
        EXPECT_TRUE(track->Empty());
    // Nothing was selected before the insertion, so the undo has to bring back an empty selection.
    EXPECT_EQ(session->GetClipSelectionManager()->GetSelectionCount(), 0u);
}

TEST_F(InsertClips, WithoutATrackEveryCallMakesItsTracks)
{
    const SessionPtr session = SessionWithTracks(0);
    ClipList clips;
    session->InsertDocuments({a, b}, clips, 0, nullptr, true, 0, INT64_MAX, false, false);
    EXPECT_EQ(ClipTracks(session).size(), 1u) << "one track for a sequential call";
    EXPECT_EQ(Layout(session, clips), (std::vector<std::string>{"1:0-48000", "1:48000-144000"}));
    clips.clear();
    // The track made by the first call is not reused: without a target track the two clips get new
    // rows 2 and 3.
    session->InsertDocuments({a, b}, clips, 0, nullptr, false, 0, INT64_MAX, false, false);
    EXPECT_EQ(ClipTracks(session).size(), 3u) << "one track per clip otherwise";
    EXPECT_EQ(Layout(session, clips), (std::vector<std::string>{"2:0-48000", "3:0-96000"}));
}

TEST_F(InsertClips, OneFileOnAnExistingTrackIsOneClipAndANewTrackMakesItTwoSteps)
{
    const SessionPtr session = SessionWithTracks(1);
    session->InsertDocuments({a}, 0, ClipTracks(session)[0], true, 0, INT64_MAX, false, false);
    EXPECT_EQ(Newest(session), "Add Clip|A;Insert");
    // The same single file, but without a target track the undo entry also holds the new track, so
    // the label is plural although one clip is added.
    session->InsertDocuments({a}, 0, nullptr, true, 0, INT64_MAX, false, false);
    EXPECT_EQ(Newest(session), "Add Clips|A;Insert");
}

TEST_F(InsertClips, TheOverlapSettingMovesAFromSelectionInsertPastOccupiedTracks)
{
    const SessionPtr session = SessionWithTracks(3);
    const std::vector<TrackPtr> tracks = ClipTracks(session);
    // The first file, 0 to 48000, would fit ahead of this clip, but the second, 48000 to 144000,
    // runs into it. One collision moves the whole run to another track.
    AddClip(session, tracks[0], 100000, 110000);
    SetOverlapSetting(true);
    // The next call names no target track, yet with from-selection set its clips land on an
    // existing row below the selected one, not on a new track.
    session->GetTrackSelectionManager()->SelectItem(tracks[0], true);
    ClipList clips;
    // All three go to the first track lower down that is free for all of them.
    session->InsertDocuments({a, b, c}, clips, 0, nullptr, true, 0, INT64_MAX, true, false);
    EXPECT_EQ(Layout(session, clips), (std::vector<std::string>{"2:0-48000", "2:48000-144000", "2:144000-192000"}));

    // None free: a new track.
    AddClip(session, tracks[2], 0, 10);
    clips.clear();
    // Row 1 holds the old clip, row 2 the first run, and row 3 a clip of ten samples at 0, which
    // is enough to rule it out. The run goes to a new row 4.
    session->InsertDocuments({a, b, c}, clips, 0, tracks[0], true, 0, INT64_MAX, true, false);
    EXPECT_EQ(ClipTracks(session).size(), 4u);
    EXPECT_EQ(Layout(session, clips), (std::vector<std::string>{"4:0-48000", "4:48000-144000", "4:144000-192000"}));

    // Without from selection the setting is not read: the clips go over the old one.
    clips.clear();
    session->InsertDocuments({a, b, c}, clips, 0, tracks[0], true, 0, INT64_MAX, false, false);
    EXPECT_EQ(Layout(session, clips), (std::vector<std::string>{"1:0-48000", "1:48000-144000", "1:144000-192000"}));
}

TEST_F(InsertClips, FromTheTimeSelectionEachFileStartsThereCutToItsLength)
{
    const SessionPtr session = SessionWithTracks(1);
    // Start 20000 and length 10000, so the selection ends at 30000. Both files are longer and get
    // cut to it.
    session->SetTimeSelection(20000, 10000, app::kCTISync_Always, true);
    ClipList clips;
    session->InsertDocuments({a, b}, clips, 0, ClipTracks(session)[0], true, 0, INT64_MAX, true, false);
    // The running time does not move on after a file moved to the selection.
    EXPECT_EQ(Layout(session, clips), (std::vector<std::string>{"1:20000-30000", "1:20000-30000"}));
}

TEST_F(InsertClips, AtTheBroadcastWaveTimeFilesStartAtTheirReference)
{
    const WavePtr late = OpenWave(Wav("late.wav", 2, 48000, 1000, 96000));
    const WavePtr early = OpenWave(Wav("early.wav", 2, 48000, 1000, 1000));
    const SessionPtr session = SessionWithTracks(3);
    session->SetSMPTEStart(48000);
    ClipList clips;
    // The range start of 10 drops ten frames from each file. The late one starts at 96000 - 48000
    // + 10 = 48010 and ends 990 later, at 49000. The early one's reference, 1000, lies before the
    // session start, so it starts at 10. The last has no reference and runs from 500 to 500 +
    // 47990 = 48490.
    session->InsertDocuments({late, early, a}, clips, 500, ClipTracks(session)[0], false, 10, INT64_MAX, false, true);
    // O - S + range start; the range start when S > O; the requested time without a reference.
    EXPECT_EQ(Layout(session, clips), (std::vector<std::string>{"1:48010-49000", "2:10-1000", "3:500-48490"}));
}

TEST_F(InsertClips, AFileAtAnotherRatePlaysOneConformedCopyFromItsScaledReference)
{
    // The session gets the function that makes the conformed document through this static service,
    // which is cleared again at the end of the test.
    app::SessionServices::SetNewWaveDocumentFromWaveDocument(&app::DocumentUtils::CreateNewWaveDocumentFromWaveDocument);
    // Two seconds in at 44.1 kHz: 96000 at 48 kHz.
    const WavePtr slow = OpenWave(Wav("slow.wav", 2, 44100, 44100, 88200));
    const SessionPtr session = SessionWithTracks(2);
    ClipList clips;
    // The reference counts frames at the file's own rate: 88200 / 44100 is two seconds, or 96000
    // in the session. The 44100 frames last one second, so both clips end at 144000.
    session->InsertDocuments({slow, slow}, clips, 500, ClipTracks(session)[0], false, 0, INT64_MAX, false, true);
    EXPECT_EQ(Layout(session, clips), (std::vector<std::string>{"1:96000-144000", "2:96000-144000"}));
    ASSERT_EQ(clips.size(), 2u);
    const auto copy = session->GetDocumentForClip(clips[0]);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, slow);
    EXPECT_EQ(session->GetDocumentForClip(clips[1]), copy) << "one copy for the file listed twice";
    // The copy may still be filling in the background, so its rate and the clips' state are read
    // after the session reports that it can close.
    ASSERT_TRUE(assettest::PumpUntil([&] { return session->CanClose(); }));
    EXPECT_EQ(copy->GetAudioSampleRate(), 48000);
    for (const auto& clip : clips)
        EXPECT_FALSE(clip->IsOffline());
    app::SessionServices::SetNewWaveDocumentFromWaveDocument({});
}

TEST_F(InsertClips, MarkedRangesAreNamedAfterTheFileAndTheMarker)
{
    const WavePtr song = OpenWave(Wav("Song.wav", 2, 48000, 48000));
    const SessionPtr session = SessionWithTracks(1);
    app::MultitrackDocument::MarkedRanges ranges = {
        {song, new hbe::Marker(hbe::kMarkerType_Cue, u"Verse", 1000, 2000, u"")},
        {song, new hbe::Marker(hbe::kMarkerType_Cue, u"", 5000, 500, u"")},
    };
    // A marker's start and length choose the range: 2000 frames from 100 end at 2100, and the next
    // 500 end at 2600. This call returns no clip list, so the clips are read from the selection,
    // which the insertion sets.
    session->InsertMarkeredRanges(ranges, 100, ClipTracks(session)[0], true, false);
    const auto clips = session->GetClipSelectionManager()->GetSelection();
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0]->GetName(), u"Song - Verse");
    EXPECT_EQ(clips[1]->GetName(), u"Song");
    EXPECT_EQ(Layout(session, clips), (std::vector<std::string>{"1:100-2100", "1:2100-2600"}));
    EXPECT_EQ(boost::dynamic_pointer_cast<hbe::AudioClip>(clips[0])->GetContentInPoint(), 1000);
}

TEST_F(InsertClips, TwoChannelGroupsOfOneFileLandOnSuccessiveTracksAtOneTime)
{
    const WavePtr three = OpenWave(Wav("three.wav", 3, 48000, 4800));
    const SessionPtr session = SessionWithTracks(1);
    const app::MultitrackDocument::ChannelGroupList groups = {new app::AudioChannelGroup(three, app::AudioChannelGroup::ChannelList{0, 1}),
                                                              new app::AudioChannelGroup(three, app::AudioChannelGroup::ChannelList{2})};
    ClipList clips;
    // Both groups come from one file, so they share a start instead of following one another: 700
    // + 4800 = 5500 for both. The session has one clip track, so the second group gets a new one.
    session->InsertAudioChannelGroups(groups, clips, 700, ClipTracks(session)[0], true, true, 0, INT64_MAX, false,
                                      false, false);
    EXPECT_EQ(Layout(session, clips), (std::vector<std::string>{"1:700-5500", "2:700-5500"}));
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(boost::dynamic_pointer_cast<hbe::AudioClip>(clips[0])->GetAudioFormat().GetChannelCount(), 2);
    EXPECT_EQ(boost::dynamic_pointer_cast<hbe::AudioClip>(clips[1])->GetAudioFormat().GetChannelCount(), 1);
    EXPECT_EQ(clips[1]->GetName(), groups[1]->GetDisplayName());
}

TEST_F(InsertClips, NewClipsOverlappingOldOnesCrossfadeWithThem)
{
    const SessionPtr session = SessionWithTracks(1);
    const TrackPtr track = ClipTracks(session)[0];
    const ClipPtr old = AddClip(session, track, 0, 10000);
    ClipList clips;
    // The new clip covers 8000 to 56000 and shares 8000 to 10000 with the old one's tail. The two
    // clips must point at each other.
    session->InsertDocuments({a}, clips, 8000, track, true, 0, INT64_MAX, false, false);
    ASSERT_EQ(clips.size(), 1u);
    const auto clip = boost::dynamic_pointer_cast<hbe::AudioClip>(clips[0]);
    EXPECT_EQ(clip->GetHeadCrossfadeClip(), old);
    EXPECT_EQ(old->GetTailCrossfadeClip(), clip);
    // The old clip's link has to go with the same undo; left in place, it would refer to a clip no
    // longer on the track.
    session->GetUndoer()->Undo();
    EXPECT_FALSE(old->GetTailCrossfadeClip());
}

TEST_F(InsertClips, AVideoGoesOnTheReferenceTrackWithThePlayerRestartedAroundIt)
{
    InstallVideoPlugIn();
    const DocumentList video = Open({Touch("v.fmov")});
    // One movie file opens as two documents, the picture and its audio, and both are passed to the
    // insertion below.
    ASSERT_EQ(video.size(), 2u);
    const SessionPtr session = SessionWithTracks(1);
    app::DocumentManager::Get().AddDocuments({session});
    app::DocumentManager::Get().SetActiveDocument(session);
    std::vector<std::string> journal;
    const boost::intrusive_ptr<JournalPlayer> player(new JournalPlayer(&journal));
    player->SetState(zvplayer::Player::kState_Playing);
    app::Transport::Get().SetPlayer(player, nullptr);
    ClipList clips;
    session->InsertDocuments({video[0], video[1]}, clips, 0, ClipTracks(session)[0], true, 0, INT64_MAX, false, false);
    EXPECT_TRUE(session->GetReferenceVideoClip());
    EXPECT_EQ(clips.size(), 1u) << "the video's audio on the clip track";
    // One stop and one restart, in this order, for the whole call, although it takes two
    // documents.
    EXPECT_EQ(journal, (std::vector<std::string>{"stop for restart", "restart"}));
    EXPECT_EQ(Newest(session), "Add Clips|A;Insert");
}

TEST_F(InsertClips, TheUtilitiesInsertOneVideoAndDropMismatchedFiles)
{
    InstallVideoPlugIn();
    const DocumentList v = Open({Touch("v.fmov")});
    const DocumentList w = Open({Touch("w.fmov")});
    const WavePtr slow = OpenWave(Wav("slow.wav", 2, 44100, 100));
    const SessionPtr session = SessionWithTracks(2);
    const Track track = ClipTracks(session)[0];
    // Without a session or a target track the result is empty.
    EXPECT_TRUE(app::utility::InsertDocuments(nullptr, {a}, track, 0, true, 0, INT64_MAX, false, false, false).empty());
    EXPECT_TRUE(app::utility::InsertDocuments(session, {a}, nullptr, 0, true, 0, INT64_MAX, false, false, false).empty());
    app::SessionServices::SetDocumentForVideoClip(&app::DocumentUtils::GetDocumentForVideoClip);
    // Of the two videos the first goes in and the second is passed over. The 44.1 kHz file is left
    // out here, not conformed as in the session's own insertion above. The result holds the
    // documents that went in.
    const auto inserted =
        app::utility::InsertDocuments(session, {v[0], w[0], a, slow}, track, 0, true, 0, INT64_MAX, false, false, false);
    app::SessionServices::SetDocumentForVideoClip({});
    EXPECT_EQ(inserted.size(), 2u) << "the first video and the audio file";
    EXPECT_EQ(inserted.count(v[0]), 1u);
    EXPECT_EQ(inserted.count(a), 1u);
    EXPECT_EQ(inserted.count(slow), 0u);
    EXPECT_TRUE(session->GetReferenceVideoClip());
    EXPECT_EQ(session->GetMultitrackSequence()->GetVideoTrackGroup()->GetVideoClipTrack(0)->Count(), 1u);

    // The rate rule holds for channel groups too: the 48 kHz group goes in, the other is dropped,
    // and the result is looked up by document, not by group.
    const auto groups = app::utility::InsertAudioChannelGroups(
        session, {new app::AudioChannelGroup(b, true), new app::AudioChannelGroup(slow, true)}, track, 0, true, 0,
        INT64_MAX, false, false, false);
    EXPECT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups.count(b), 1u);
}

} // namespace

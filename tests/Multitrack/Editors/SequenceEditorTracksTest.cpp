/*
 * Takes track and clip edits of a multitrack sequence as undoable actions and runs them forward
 * and back on a live session, comparing the track groups after the steps. The editor hands out the
 * actions, and their redo and undo make the changes. An action run through the redo-undo-redo
 * helper stays applied, so the code after it either builds on that state or undoes it once more.
 * The indexes and ids expected later in a test therefore depend on the order of the earlier steps.
 */
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/PlaybackSafeAction.h"
#include "hbe/BusTrack.h"
#include "hbe/MediaReader.h"
#include "hbe/VideoClipTrack.h"
#include "hbe/VideoTrackGroup.h"
#include "zvundo/MultiAction.h"

namespace {

using app::MultitrackSequenceEditor;
using edtest::Session;

hbe::AudioFormat Stereo() { return hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000); }

// The index counts the whole audio group, metronome and master included, so the first clip track
// of a fresh session is 1, not 0.
boost::intrusive_ptr<hbe::Track> At(const Session& s, int index)
{
    return s.sequence->GetAudioTrackGroup()->GetTrackAtIndex(index);
}

// Runs redo, undo, redo, checking the state after each.
void RedoUndoRedo(const boost::intrusive_ptr<zvundo::Action>& action, const std::function<void()>& done,
                  const std::function<void()>& undone)
{
    // The second redo shows that the undo left the action able to run again. The edit is in place
    // on return; a caller that needs the earlier layout undoes once more.
    action->Redo();
    done();
    action->Undo();
    undone();
    action->Redo();
    done();
}

TEST(TrackActions, InsertAppendDuplicateRemove)
{
    // The group: metronome 0, clip tracks 1 and 2, master 3.
    Session s;
    auto editor = MultitrackSequenceEditor::Create(s.sequence);
    ASSERT_EQ(s.sequence->GetAudioTrackGroup()->GetNumTracks(), 4);

    auto inserted = hbe::AudioClipTrack::Create(Stereo(), u"new");
    // Index 2 belongs to track 2, which the insertion pushes to 3 and the undo brings back.
    auto insert = editor->CreateInsertAudioClipTrackAction(inserted, 2);
    EXPECT_EQ(insert->GetActionString(), u"Add Audio Track");
    EXPECT_EQ(insert->GetActionType(), app::kHistoryActionType_InsertAudioClipTrack);
    EXPECT_FALSE(app::IsPlaybackSafe(insert));
    RedoUndoRedo(
        insert, [&] { EXPECT_EQ(At(s, 2), inserted); }, [&] { EXPECT_EQ(At(s, 2), s.track2); });
    insert->Undo();

    // Undo of an append removes the track where the redo put it; a later redo records anew.
    auto appended = hbe::AudioClipTrack::Create(Stereo(), u"appended");
    auto append = editor->CreateAppendAudioClipTrackAction(appended);
    EXPECT_EQ(append->GetActionType(), app::kHistoryActionType_InsertAudioClipTrack);
    // An append goes in before the master: the new track takes index 3 and the master moves to 4.
    append->Redo();
    EXPECT_EQ(appended->GetIndex(), 3);
    append->Undo();
    EXPECT_FALSE(s.sequence->GetAudioTrackGroup()->Contains(appended.get()));
    // While the append is undone, this shifts track 2 to 3 and the master to 4, so the next redo
    // must land at 4. An undo still using the first redo's 3 would take out track 2 and leave the
    // appended track behind.
    s.sequence->InsertAudioClipTrack(hbe::AudioClipTrack::Create(Stereo(), u"above"), 1, true);
    append->Redo();
    EXPECT_EQ(appended->GetIndex(), 4);
    append->Undo();
    EXPECT_FALSE(s.sequence->GetAudioTrackGroup()->Contains(appended.get()));
    EXPECT_EQ(At(s, 3), s.track2) << "the track the first redo's index would have removed stays";

    // A duplicate gets an id of its own; the undo of its removal puts it back with that id.
    auto copy = s.track1->Clone();
    // A clone starts with its source's id. Checking that first gives the later inequality its
    // meaning: the id was replaced on the way into the sequence.
    ASSERT_EQ(copy->GetID(), s.track1->GetID());
    auto duplicate = editor->CreateDuplicateAudioClipTrackAction(copy, 3);
    EXPECT_EQ(duplicate->GetActionString(), u"Duplicate Track");
    duplicate->Redo();
    EXPECT_EQ(At(s, 3), copy);
    // Read after the redo, when the copy has its own id, and compared once the removal is undone.
    const int32_t id = copy->GetID();
    EXPECT_NE(id, s.track1->GetID());
    auto remove = editor->CreateRemoveAudioClipTrackAction(copy);
    EXPECT_EQ(remove->GetActionString(), u"Delete Audio Track");
    EXPECT_EQ(remove->GetActionType(), app::kHistoryActionType_RemoveAudioClipTrack);
    RedoUndoRedo(
        remove, [&] { EXPECT_FALSE(s.sequence->GetAudioTrackGroup()->Contains(copy.get())); },
        [&] {
            EXPECT_EQ(At(s, 3), copy);
            EXPECT_EQ(copy->GetID(), id);
        });

    // The new tracks of a bounce and of a speech alignment are insertions under their own names.
    auto bounced = editor->CreateBounceToTrackAction(hbe::AudioClipTrack::Create(Stereo(), u"b"), 1);
    EXPECT_EQ(bounced->GetActionString(), u"Bounce To Track");
    EXPECT_EQ(bounced->GetActionType(), app::kHistoryActionType_InsertAudioClipTrack);
    auto aligned = editor->CreateAlignClipsWithVoxmatchAction(hbe::AudioClipTrack::Create(Stereo(), u"a"), 1);
    EXPECT_EQ(aligned->GetActionString(), u"Automatic Speech Alignment");
}

TEST(TrackActions, BusesMovesAndOutputs)
{
    Session s;
    auto editor = MultitrackSequenceEditor::Create(s.sequence);
    auto bus = hbe::BusTrack::Create(Stereo(), u"Bus");
    auto insert = editor->CreateInsertBusTrackAction(bus, 3);
    EXPECT_EQ(insert->GetActionString(), u"Add Bus Track");
    EXPECT_EQ(insert->GetActionType(), app::kHistoryActionType_InsertBusTrack);
    insert->Redo();
    ASSERT_EQ(At(s, 3), bus);
    // Kept for two uses: undoing the removal must restore this id, and the routing at the end
    // names the bus by it.
    const int32_t busID = bus->GetID();

    auto remove = editor->CreateRemoveBusTrackAction(bus);
    EXPECT_EQ(remove->GetActionString(), u"Delete Bus Track");
    EXPECT_EQ(remove->GetActionType(), app::kHistoryActionType_RemoveBusTrack);
    RedoUndoRedo(
        remove, [&] { EXPECT_FALSE(s.sequence->GetAudioTrackGroup()->Contains(bus.get())); },
        [&] {
            EXPECT_EQ(At(s, 3), bus) << "back at its old real index";
            EXPECT_EQ(bus->GetID(), busID);
        });
    // The helper left the bus removed; it has to be back before track 1 is routed to it.
    remove->Undo();
    auto duplicateBus = editor->CreateDuplicateBusTrackAction(bus->Clone(), 4);
    EXPECT_EQ(duplicateBus->GetActionString(), u"Duplicate Track");

    // Track 1 to 3 and back.
    auto move = editor->CreateMoveAudioTrackAction(s.track1, 3);
    EXPECT_EQ(move->GetActionString(), u"Move Track");
    EXPECT_EQ(move->GetActionType(), app::kHistoryActionType_MoveTrack);
    EXPECT_TRUE(app::IsPlaybackSafe(move));
    // The target is the index after the move. With track 1 going to 3, track 2 drops to 1 and the
    // bus to 2, and the master stays at 4.
    RedoUndoRedo(
        move, [&] { EXPECT_EQ(s.track1->GetIndex(), 3); }, [&] { EXPECT_EQ(s.track1->GetIndex(), 1); });
    move->Undo();

    // Its output to the bus and back to the master.
    const int32_t master = s.sequence->GetAudioTrackGroup()->GetMasterTrack()->GetID();
    // Outputs are held as track ids, not indexes. This precondition makes the undone check below a
    // real return to the earlier output.
    ASSERT_EQ(s.track1->GetOutputTrackID(), master);
    auto route = editor->CreateAssignAudioTrackOutputAction(s.track1, busID);
    EXPECT_EQ(route->GetActionString(), u"Assign Track Output");
    EXPECT_EQ(route->GetActionType(), app::kHistoryActionType_AssignAudioTrackOutput);
    RedoUndoRedo(
        route, [&] { EXPECT_EQ(s.track1->GetOutputTrackID(), busID); },
        [&] { EXPECT_EQ(s.track1->GetOutputTrackID(), master); });
}

TEST(TrackActions, VideoReferenceTrackAndClip)
{
    Session s;
    auto editor = MultitrackSequenceEditor::Create(s.sequence);
    auto videoTracks = s.sequence->GetVideoTrackGroup();
    auto first = hbe::VideoClipTrack::Create(hbe::VideoFormat(), 48000, u"V1");
    auto second = hbe::VideoClipTrack::Create(hbe::VideoFormat(), 48000, u"V2");

    // The first reference track: its undo only takes it out.
    auto insertFirst = editor->CreateInsertVideoReferenceTrackAction(first);
    EXPECT_EQ(insertFirst->GetActionString(), u"Add Video Track");
    EXPECT_EQ(insertFirst->GetActionType(), app::kHistoryActionType_InsertVideoReferenceTrack);
    // There is no video track at first, so undone means a count of 0. The run ends with the first
    // track in place, for the next insertion to replace.
    RedoUndoRedo(
        insertFirst, [&] { EXPECT_EQ(videoTracks->GetVideoClipTrack(0), first); },
        [&] { EXPECT_EQ(videoTracks->GetNumTracks(), 0u); });

    // Over an existing one: the two swap at index 0 both ways.
    auto insertSecond = editor->CreateInsertVideoReferenceTrackAction(second);
    RedoUndoRedo(
        insertSecond,
        [&] {
            // Index 0 alone could not tell a replacement from an insertion in front of the old
            // track, so the count must stay 1 as well.
            EXPECT_EQ(videoTracks->GetVideoClipTrack(0), second);
            EXPECT_EQ(videoTracks->GetNumTracks(), 1u);
        },
        [&] {
            EXPECT_EQ(videoTracks->GetVideoClipTrack(0), first);
            EXPECT_EQ(videoTracks->GetNumTracks(), 1u);
        });

    auto removeTrack = editor->CreateRemoveVideoReferenceTrackAction(second);
    EXPECT_EQ(removeTrack->GetActionString(), u"Delete Video Track");
    EXPECT_EQ(removeTrack->GetActionType(), app::kHistoryActionType_RemoveVideoReferenceTrack);
    RedoUndoRedo(
        removeTrack, [&] { EXPECT_EQ(videoTracks->GetNumTracks(), 0u); },
        [&] { EXPECT_EQ(videoTracks->GetVideoClipTrack(0), second); });
    // Puts the second track back, so that the clip insertion below has a track to replace.
    removeTrack->Undo();

    // Adding a clip always inserts its track too; undo takes both out and brings back the one
    // it replaced.
    auto third = hbe::VideoClipTrack::Create(hbe::VideoFormat(), 48000, u"V3");
    auto clip = hbe::VideoClip::Create(nullptr);
    clip->SetTimes(0, 48000, 0);
    auto addClip = editor->CreateAddVideoReferenceClipAction(third, clip);
    EXPECT_EQ(addClip->GetActionString(), u"Insert Video");
    EXPECT_EQ(addClip->GetActionType(), app::kHistoryActionType_AddVideoClip);
    // The cast to a reference throws if the action is not a MultiAction, which fails the test. The
    // two steps are the track's insertion and the clip's.
    EXPECT_EQ(dynamic_cast<zvundo::MultiAction&>(*addClip).size(), 2u);
    RedoUndoRedo(
        addClip,
        [&] {
            EXPECT_EQ(videoTracks->GetVideoClipTrack(0), third);
            EXPECT_EQ(s.sequence->TrackForClip(clip), third);
        },
        [&] {
            EXPECT_EQ(videoTracks->GetVideoClipTrack(0), second);
            EXPECT_FALSE(s.sequence->TrackForClip(clip));
        });

    // Also when the track is the reference track already.
    auto again = hbe::VideoClip::Create(nullptr);
    // Here the third track replaces itself. The undo has to take out the new clip and still leave
    // that track at index 0.
    auto sameTrack = editor->CreateAddVideoReferenceClipAction(third, again);
    RedoUndoRedo(
        sameTrack, [&] { EXPECT_EQ(s.sequence->TrackForClip(again), third); },
        [&] {
            EXPECT_EQ(videoTracks->GetVideoClipTrack(0), third);
            EXPECT_FALSE(s.sequence->TrackForClip(again));
        });

    // The clip is still on the third track, because the action that added it was left redone.
    auto removeClip = editor->CreateRemoveVideoReferenceClipAction(third, clip);
    EXPECT_EQ(removeClip->GetActionString(), u"Remove Video Clip");
    EXPECT_EQ(removeClip->GetActionType(), app::kHistoryActionType_RemoveVideoClip);
    RedoUndoRedo(
        removeClip, [&] { EXPECT_FALSE(s.sequence->TrackForClip(clip)); },
        [&] { EXPECT_EQ(s.sequence->TrackForClip(clip), third); });
}

} // namespace

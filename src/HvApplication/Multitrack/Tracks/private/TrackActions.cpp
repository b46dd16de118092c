/*
 * Undoable edits of a session's tracks, sends and video clips, each carried out through the
 * sequence. An action holds references to the sequence and to the track or clip it handles, so a
 * removed object lives on until undo puts it back. RedoSelf makes the edit and UndoSelf reverses
 * it. Most positions are plain indexes, which hold only while actions are undone and redone in
 * strict order, with the session as the action last left it.
 */
#include "Multitrack/Tracks/private/TrackActions.h"

#include <utility>

#include "Undo/HistoryActionTypes.h"
#include "hbe/AudioTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/VideoTrackGroup.h"

namespace app {

namespace {

// Lets the constructors take a null track, for which the index is -1.
int IndexOf(const hbe::Track* track) { return track ? track->GetIndex() : -1; }

} // namespace

// ---- InsertAudioClipTrackAction

InsertAudioClipTrackAction::InsertAudioClipTrackAction(const zvcore::UTF16String& name,
                                                       boost::intrusive_ptr<hbe::AudioClipTrack> track,
                                                       SequencePtr sequence, int index, bool keepID)
    : zvundo::Action(true, false, name),
      mTrack(std::move(track)),
      mSequence(std::move(sequence)),
      mIndex(index),
      mKeepID(keepID)
{
    SetActionType(kHistoryActionType_InsertAudioClipTrack);
}

InsertAudioClipTrackAction::~InsertAudioClipTrackAction() = default;

void InsertAudioClipTrackAction::RedoSelf() { mSequence->InsertAudioClipTrack(mTrack, mIndex, mKeepID); }

// Removes by position, not by track, so mIndex must still be where RedoSelf put the track. Later
// edits have to be undone first.
void InsertAudioClipTrackAction::UndoSelf() { mSequence->RemoveAudioClipTrack(mIndex); }

// ---- AppendAudioClipTrackAction

AppendAudioClipTrackAction::AppendAudioClipTrackAction(const zvcore::UTF16String& name,
                                                       boost::intrusive_ptr<hbe::AudioClipTrack> track,
                                                       SequencePtr sequence)
    : zvundo::Action(true, false, name), mTrack(std::move(track)), mSequence(std::move(sequence))
{
    // Appending is recorded under the same action type as inserting, so code that looks at the
    // type sees no difference.
    SetActionType(kHistoryActionType_InsertAudioClipTrack);
}

AppendAudioClipTrackAction::~AppendAudioClipTrackAction() = default;

// The position is known only once the sequence has placed the track, so it is stored at each run
// for UndoSelf to use.
void AppendAudioClipTrackAction::RedoSelf() { mIndex = mSequence->AppendAudioClipTrack(mTrack); }

void AppendAudioClipTrackAction::UndoSelf() { mSequence->RemoveAudioClipTrack(mIndex); }

// ---- RemoveAudioClipTrackAction

RemoveAudioClipTrackAction::RemoveAudioClipTrackAction(const zvcore::UTF16String& name,
                                                       boost::intrusive_ptr<hbe::AudioClipTrack> track,
                                                       SequencePtr sequence)
    : zvundo::Action(true, false, name),
      mTrack(std::move(track)),
      mSequence(std::move(sequence)),
      mIndex(IndexOf(mTrack.get()))
{
    // The index was read from the track in the initializer list, while the track was still in the
    // sequence. Initializers run in declaration order, so mTrack has to be declared before mIndex.
    SetActionType(kHistoryActionType_RemoveAudioClipTrack);
}

RemoveAudioClipTrackAction::~RemoveAudioClipTrackAction() = default;

void RemoveAudioClipTrackAction::RedoSelf() { mSequence->RemoveAudioClipTrack(mIndex); }

// The final true keeps the track's ID, so whatever refers to the track by ID finds it again after
// undo.
void RemoveAudioClipTrackAction::UndoSelf() { mSequence->InsertAudioClipTrack(mTrack, mIndex, true); }

// ---- InsertBusTrackAction

InsertBusTrackAction::InsertBusTrackAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::BusTrack> bus,
                                           SequencePtr sequence, int index, bool keepID)
    : zvundo::Action(true, false, name),
      mBus(std::move(bus)),
      mSequence(std::move(sequence)),
      mIndex(index),
      mKeepID(keepID)
{
    SetActionType(kHistoryActionType_InsertBusTrack);
}

InsertBusTrackAction::~InsertBusTrackAction() = default;

void InsertBusTrackAction::RedoSelf() { mSequence->InsertBusTrack(mBus, mIndex, mKeepID); }

// A bus leaves through the general RemoveAudioTrack, again by the position it was inserted at.
void InsertBusTrackAction::UndoSelf() { mSequence->RemoveAudioTrack(mIndex); }

// ---- RemoveBusTrackAction

RemoveBusTrackAction::RemoveBusTrackAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::BusTrack> bus,
                                           SequencePtr sequence)
    : zvundo::Action(true, false, name),
      mBus(std::move(bus)),
      mSequence(std::move(sequence)),
      mIndex(IndexOf(mBus.get()))
{
    SetActionType(kHistoryActionType_RemoveBusTrack);
}

RemoveBusTrackAction::~RemoveBusTrackAction() = default;

// Notes who feeds the bus before taking it out. With a bus of ID 7, a track whose output is 7 goes
// into mFeeders, and a track whose send slot 2 targets 7 goes into mSends with that slot number.
// One track can be in both lists, and in mSends once per slot.
void RemoveBusTrackAction::RedoSelf()
{
    // Redo can run again after an undo; without clearing, the lists would collect the same tracks
    // twice.
    mFeeders.clear();
    mSends.clear();
    const int32_t id = mBus->GetID();
    const auto group = mSequence->GetAudioTrackGroup();
    for (auto it = group->TrackBegin(); it != group->TrackEnd(); ++it) {
        boost::intrusive_ptr<hbe::AudioTrack> track = dynamic_cast<hbe::AudioTrack*>(it->get());
        // Entries that are not audio tracks fail the cast and are skipped, as is the bus itself.
        if (!track || track == mBus)
            continue;
        if (track->GetOutputTrackID() == id)
            mFeeders.push_back(track);
        // Slots may be empty, so the send is tested before its destination is read. The send
        // object itself is kept, not just its target, so that undo can put back the same one.
        for (int i = 0; i < hbe::AudioTrack::kMaxSends; ++i)
            if (auto send = track->GetAudioSendComp(i); send && send->GetDestinationTrackID() == id)
                mSends.push_back({track, i, send});
    }
    // Comes last, because the loop above needs the routing as it was while the bus was still
    // there.
    mSequence->RemoveAudioTrack(mIndex);
}

void RemoveBusTrackAction::UndoSelf()
{
    // The bus has to return first, and with its old ID, since the outputs and sends restored below
    // refer to it.
    mSequence->InsertBusTrack(mBus, mIndex, true);
    for (const auto& track : mFeeders)
        mSequence->AssignAudioOutput(track, mBus->GetID(), true, true);
    // Each send goes back into the slot it came from, so the order of a track's sends is
    // unchanged.
    for (const DroppedSend& dropped : mSends)
        mSequence->RestoreAudioSend(dropped.track, dropped.index, dropped.send);
}

// ---- MoveAudioTrackAction

MoveAudioTrackAction::MoveAudioTrackAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioTrack> track,
                                           SequencePtr sequence, int newIndex)
    : PlaybackSafeAction(true, false, name),
      mTrack(std::move(track)),
      mSequence(std::move(sequence)),
      mOldIndex(IndexOf(mTrack.get())),
      mNewIndex(newIndex)
{
    // The old index was read at construction, so the action must be created before the track
    // moves. After a move from 1 to 4, undo sends the track back to 1.
    SetActionType(kHistoryActionType_MoveTrack);
}

MoveAudioTrackAction::~MoveAudioTrackAction() = default;

void MoveAudioTrackAction::RedoSelf() { mSequence->MoveAudioTrack(mTrack, mNewIndex); }

void MoveAudioTrackAction::UndoSelf() { mSequence->MoveAudioTrack(mTrack, mOldIndex); }

// ---- AssignAudioTrackOutputAction

AssignAudioTrackOutputAction::AssignAudioTrackOutputAction(const zvcore::UTF16String& name,
                                                           boost::intrusive_ptr<hbe::AudioTrack> track,
                                                           int outputTrackID, SequencePtr sequence)
    : zvundo::Action(true, false, name),
      mTrack(std::move(track)),
      mNewOutputID(outputTrackID),
      mOldOutputID(mTrack ? mTrack->GetOutputTrackID() : -1),
      mSequence(std::move(sequence))
{
    // Outputs are kept as track IDs, not indexes, so moving tracks does not disturb them. A null
    // track gives -1 as the old output.
    SetActionType(kHistoryActionType_AssignAudioTrackOutput);
}

AssignAudioTrackOutputAction::~AssignAudioTrackOutputAction() = default;

void AssignAudioTrackOutputAction::RedoSelf() { mSequence->AssignAudioOutput(mTrack, mNewOutputID, true, true); }

// Needs the former output to be back in the session under its old ID, which holds when later edits
// are undone first.
void AssignAudioTrackOutputAction::UndoSelf() { mSequence->AssignAudioOutput(mTrack, mOldOutputID, true, true); }

// ---- video reference track

InsertVideoReferenceTrackAction::InsertVideoReferenceTrackAction(const zvcore::UTF16String& name,
                                                                 boost::intrusive_ptr<hbe::VideoClipTrack> track,
                                                                 SequencePtr sequence)
    : zvundo::Action(true, false, name),
      mTrack(std::move(track)),
      mReplaced(sequence->GetVideoTrackGroup()->GetVideoClipTrack(0)),
      mSequence(std::move(sequence))
{
    // The track being replaced was read through the `sequence` parameter, which the next
    // initializer moves from. mReplaced therefore has to be declared before mSequence, or the
    // parameter would already be null.
    SetActionType(kHistoryActionType_InsertVideoReferenceTrack);
}

InsertVideoReferenceTrackAction::~InsertVideoReferenceTrackAction() = default;

void InsertVideoReferenceTrackAction::RedoSelf()
{
    // Slot 0 is emptied first, so the new track takes the old one's place instead of joining it.
    if (mReplaced)
        mSequence->RemoveVideoClipTrack(0);
    mSequence->InsertVideoClipTrack(mTrack, 0);
}

void InsertVideoReferenceTrackAction::UndoSelf()
{
    // Mirrors RedoSelf: the inserted track goes first, then the replaced one returns. If there was
    // none, slot 0 is left without a track.
    mSequence->RemoveVideoClipTrack(0);
    if (mReplaced)
        mSequence->InsertVideoClipTrack(mReplaced, 0);
}

RemoveVideoReferenceTrackAction::RemoveVideoReferenceTrackAction(const zvcore::UTF16String& name,
                                                                 boost::intrusive_ptr<hbe::VideoClipTrack> track,
                                                                 SequencePtr sequence)
    : zvundo::Action(true, false, name), mTrack(std::move(track)), mSequence(std::move(sequence))
{
    SetActionType(kHistoryActionType_RemoveVideoReferenceTrack);
}

RemoveVideoReferenceTrackAction::~RemoveVideoReferenceTrackAction() = default;

// Takes out whatever is in slot 0, so mTrack has to be the track there; undo inserts mTrack and
// not the one that was removed.
void RemoveVideoReferenceTrackAction::RedoSelf() { mSequence->RemoveVideoClipTrack(0); }

void RemoveVideoReferenceTrackAction::UndoSelf() { mSequence->InsertVideoClipTrack(mTrack, 0); }

// ---- video clips

VideoClipAction::VideoClipAction(const zvcore::UTF16String& name, SequencePtr sequence,
                                 boost::intrusive_ptr<hbe::VideoClipTrack> track,
                                 boost::intrusive_ptr<hbe::VideoClip> clip, bool add)
    : zvundo::Action(true, false, name),
      mSequence(std::move(sequence)),
      mTrack(std::move(track)),
      mClip(std::move(clip)),
      mAdd(add)
{
    SetActionType(add ? kHistoryActionType_AddVideoClip : kHistoryActionType_RemoveVideoClip);
}

VideoClipAction::~VideoClipAction() = default;

// Serves both directions: redo passes mAdd and undo its opposite, so adding and removing cannot
// drift apart.
void VideoClipAction::Apply(bool add)
{
    if (add)
        mSequence->AddVideoClip(mClip, mTrack);
    else
        mSequence->RemoveVideoClip(mClip, mTrack);
}

void VideoClipAction::RedoSelf() { Apply(mAdd); }

void VideoClipAction::UndoSelf() { Apply(!mAdd); }

AddVideoClipAction::AddVideoClipAction(const zvcore::UTF16String& name, SequencePtr sequence,
                                       boost::intrusive_ptr<hbe::VideoClipTrack> track,
                                       boost::intrusive_ptr<hbe::VideoClip> clip)
    : VideoClipAction(name, std::move(sequence), std::move(track), std::move(clip), true)
{
}

AddVideoClipAction::~AddVideoClipAction() = default;

// Differs from AddVideoClipAction only in the flag: with false, redo removes the clip and undo
// adds it back to the same track.
RemoveVideoClipAction::RemoveVideoClipAction(const zvcore::UTF16String& name, SequencePtr sequence,
                                             boost::intrusive_ptr<hbe::VideoClipTrack> track,
                                             boost::intrusive_ptr<hbe::VideoClip> clip)
    : VideoClipAction(name, std::move(sequence), std::move(track), std::move(clip), false)
{
}

RemoveVideoClipAction::~RemoveVideoClipAction() = default;

} // namespace app

// MultitrackSequenceEditor: the track list (clip tracks, buses, the order, output routing) and the
// video reference track with its clip.

#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Editors/private/SequenceEditorFrame.h"
#include "Multitrack/Tracks/private/TrackActions.h"
#include "Undo/HistoryActionTypes.h"
#include "zvundo/MultiAction.h"

namespace app {

namespace {

// The names below reach an action only through EditorActionName, so pass a new one the same way
// rather than handing the raw constant to a constructor.
const char* const kAddClipTrackName = "$$$/app/MultitrackSequenceEditor/AddAudioClipTrack=Add Audio Track";
// Shared by the duplication of clip tracks and of buses, so a change to this text shows in both.
const char* const kDuplicateTrackName = "$$$/app/MultitrackSequenceEditor/DuplicateTrack=Duplicate Track";
const char* const kBounceName = "$$$/app/MultitrackSequenceEditor/BounceToTrack=Bounce To Track";
const char* const kAlignName = "$$$/app/MultitrackSequenceEditor/AlignClipsVoxmatch=Automatic Speech Alignment";
const char* const kDeleteClipTrackName = "$$$/app/MultitrackSequenceEditor/DeleteAudioClipTrack=Delete Audio Track";
const char* const kAddBusName = "$$$/app/MultitrackSequenceEditor/AddBusTrack=Add Bus Track";
const char* const kDeleteBusName = "$$$/app/MultitrackSequenceEditor/DeleteBusTrack=Delete Bus Track";
const char* const kMoveTrackName = "$$$/app/MultitrackSequenceEditor/MoveTrack=Move Track";
const char* const kAssignOutputName = "$$$/app/MultitrackSequenceEditor/AssignAudioTrackOutput=Assign Track Output";
const char* const kAddVideoTrackName = "$$$/app/MultitrackSequenceEditor/AddVideoReferenceTrack=Add Video Track";
const char* const kDeleteVideoTrackName =
    "$$$/app/MultitrackSequenceEditor/DeleteVideoReferenceTrack=Delete Video Track";
const char* const kAddVideoClipName = "$$$/app/MultitrackSequenceEditor/AddVideoClip=Add Video Clip";
const char* const kInsertVideoName = "$$$/app/MultitrackSequence/Editors/InsertVideo=Insert Video";
const char* const kRemoveVideoClipName = "$$$/app/MultitrackSequenceEditor/RemoveVideoClip=Remove Video Clip";

} // namespace

// Builds the action and returns it without posting it; the sequence comes from mSequence, so the
// caller supplies only the track and its place. The index is passed on unchecked.
MultitrackSequenceEditor::ActionPtr MultitrackSequenceEditor::CreateInsertAudioClipTrackAction(const ClipTrackPtr& track,
                                                                                              int index)
{
    // The last argument is true for added, bounced and aligned tracks and for new buses, and false
    // for the two duplications. A new caller of these action classes has to choose between the
    // two.
    return new InsertAudioClipTrackAction(EditorActionName(kAddClipTrackName), track, mSequence, index, true);
}

// Takes no index, unlike the insertion above: finding the end of the list is left to the action,
// so the caller need not know the number of tracks.
MultitrackSequenceEditor::ActionPtr MultitrackSequenceEditor::CreateAppendAudioClipTrackAction(const ClipTrackPtr& track)
{
    return new AppendAudioClipTrackAction(EditorActionName(kAddClipTrackName), track, mSequence);
}

// Makes no copy itself. The track handed in is the one that goes into the sequence, so the caller
// passes the finished duplicate, not the track it was copied from.
MultitrackSequenceEditor::ActionPtr
MultitrackSequenceEditor::CreateDuplicateAudioClipTrackAction(const ClipTrackPtr& track, int index)
{
    return new InsertAudioClipTrackAction(EditorActionName(kDuplicateTrackName), track, mSequence, index, false);
}

MultitrackSequenceEditor::ActionPtr MultitrackSequenceEditor::CreateRemoveAudioClipTrackAction(const ClipTrackPtr& track)
{
    return new RemoveAudioClipTrackAction(EditorActionName(kDeleteClipTrackName), track, mSequence);
}

MultitrackSequenceEditor::ActionPtr
MultitrackSequenceEditor::CreateInsertBusTrackAction(const boost::intrusive_ptr<hbe::BusTrack>& bus, int index)
{
    return new InsertBusTrackAction(EditorActionName(kAddBusName), bus, mSequence, index, true);
}

// The bus counterpart of duplicating a clip track: the bus passed in must already be the copy, and
// the flag is again false.
MultitrackSequenceEditor::ActionPtr
MultitrackSequenceEditor::CreateDuplicateBusTrackAction(const boost::intrusive_ptr<hbe::BusTrack>& bus, int index)
{
    return new InsertBusTrackAction(EditorActionName(kDuplicateTrackName), bus, mSequence, index, false);
}

MultitrackSequenceEditor::ActionPtr
MultitrackSequenceEditor::CreateRemoveBusTrackAction(const boost::intrusive_ptr<hbe::BusTrack>& bus)
{
    return new RemoveBusTrackAction(EditorActionName(kDeleteBusName), bus, mSequence);
}

// Accepts the general AudioTrack type, where the insertions above ask for a clip track or a bus.
// The index is handed on as given, with no range check here.
MultitrackSequenceEditor::ActionPtr
MultitrackSequenceEditor::CreateMoveAudioTrackAction(const boost::intrusive_ptr<hbe::AudioTrack>& track, int index)
{
    return new MoveAudioTrackAction(EditorActionName(kMoveTrackName), track, mSequence, index);
}

// The destination is named by its track ID, not by a pointer, and is not looked up here. Note the
// argument order: the ID comes before the sequence.
MultitrackSequenceEditor::ActionPtr
MultitrackSequenceEditor::CreateAssignAudioTrackOutputAction(const boost::intrusive_ptr<hbe::AudioTrack>& track,
                                                             int outputTrackID)
{
    return new AssignAudioTrackOutputAction(EditorActionName(kAssignOutputName), track, outputTrackID, mSequence);
}

// Nothing is rendered here: the action is an ordinary track insertion under another name, so the
// bounced audio has to be on the track already, and the source tracks are left as they are.
MultitrackSequenceEditor::ActionPtr MultitrackSequenceEditor::CreateBounceToTrackAction(const ClipTrackPtr& track,
                                                                                       int index)
{
    return new InsertAudioClipTrackAction(EditorActionName(kBounceName), track, mSequence, index, true);
}

// As with bouncing, only the insertion of a track that already holds the aligned result is
// recorded; no alignment is computed at this point.
MultitrackSequenceEditor::ActionPtr
MultitrackSequenceEditor::CreateAlignClipsWithVoxmatchAction(const ClipTrackPtr& track, int index)
{
    return new InsertAudioClipTrackAction(EditorActionName(kAlignName), track, mSequence, index, true);
}

// No index is taken, since the reference track gets no caller-chosen place among the audio tracks.
MultitrackSequenceEditor::ActionPtr
MultitrackSequenceEditor::CreateInsertVideoReferenceTrackAction(const boost::intrusive_ptr<hbe::VideoClipTrack>& track)
{
    return new InsertVideoReferenceTrackAction(EditorActionName(kAddVideoTrackName), track, mSequence);
}

MultitrackSequenceEditor::ActionPtr
MultitrackSequenceEditor::CreateRemoveVideoReferenceTrackAction(const boost::intrusive_ptr<hbe::VideoClipTrack>& track)
{
    return new RemoveVideoReferenceTrackAction(EditorActionName(kDeleteVideoTrackName), track, mSequence);
}

MultitrackSequenceEditor::ActionPtr
MultitrackSequenceEditor::CreateAddVideoReferenceClipAction(const boost::intrusive_ptr<hbe::VideoClipTrack>& track,
                                                            const boost::intrusive_ptr<hbe::VideoClip>& clip)
{
    // The clip action refers to the same track object that the first action inserts, so both must
    // be given the identical pointer.
    ActionPtr insertTrack = CreateInsertVideoReferenceTrackAction(track);
    ActionPtr addClip = new AddVideoClipAction(EditorActionName(kAddVideoClipName), mSequence, track, clip);
    boost::intrusive_ptr<zvundo::MultiAction> compound(new zvundo::MultiAction(EditorActionName(kInsertVideoName)));
    // The type is set on the compound, which stands for both steps together under the name given
    // to it above.
    compound->SetActionType(kHistoryActionType_AddVideoClip);
    // The track goes in before the clip, because the clip is added to a track that has to be in
    // the sequence by then.
    compound->AddAction(insertTrack);
    compound->AddAction(addClip);
    return compound;
}

// Not the mirror image of the addition above: no track removal is built here. A caller who wants
// the track gone as well also needs CreateRemoveVideoReferenceTrackAction.
MultitrackSequenceEditor::ActionPtr
MultitrackSequenceEditor::CreateRemoveVideoReferenceClipAction(const boost::intrusive_ptr<hbe::VideoClipTrack>& track,
                                                               const boost::intrusive_ptr<hbe::VideoClip>& clip)
{
    return new RemoveVideoClipAction(EditorActionName(kRemoveVideoClipName), mSequence, track, clip);
}

} // namespace app

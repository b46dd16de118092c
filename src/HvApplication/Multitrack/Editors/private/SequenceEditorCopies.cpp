// MultitrackSequenceEditor: copies of clips, clips made unique, and the swap of a clip for its
// unique copy.

#include <utility>

#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Clips/private/ClipSetActions.h"
#include "Multitrack/Clips/private/ConvertToUniqueClipAction.h"
#include "Multitrack/Editors/private/SequenceEditorFrame.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/PlaybackSafeMultiAction.h"
#include "hbe/ClipMove.h"
#include "zvundo/MultiAction.h"

namespace app {

namespace {

// Builds the undoable actions that add copied clips to a sequence, and carries out the exchange of
// one clip for another. CreateCopyClipsAction gives the copies their times at once, then packs
// their addition and their fades into one compound. ConvertToUniqueClipAction looks up the
// replaced clip's track when it is built and fills two maps, which redo and undo use in opposite
// order. Between the removal and the addition, Swap hands over crossfade partners, the fades that
// go with them and the group membership.
const char* const kCopyClipsName = "$$$/app/MultitrackSequenceEditor/CopyClips=Copy Clips";
const char* const kCopyToUniqueName = "$$$/app/MultitrackSequenceEditor/CopyToUniqueClips=Copy Unique Clips";
const char* const kConvertToUniqueName =
    "$$$/app/MultitrackSequenceEditor/ConvertToUniqueClip=Convert to Unique Copy \"@0\"";

} // namespace

// ---- ConvertToUniqueClipAction

ConvertToUniqueClipAction::ConvertToUniqueClipAction(const zvcore::UTF16String& name,
                                                     boost::intrusive_ptr<hbe::MultitrackSequence> sequence,
                                                     AudioClipPtr replaced, AudioClipPtr unique,
                                                     boost::intrusive_ptr<ClipGroup> group)
    : zvundo::Action(true, false, name),
      mSequence(std::move(sequence)),
      mReplaced(std::move(replaced)),
      mUnique(std::move(unique)),
      mGroup(std::move(group))
{
    SetActionType(kHistoryActionType_ConvertToUniqueClip);
    // The track is asked for here, while the replaced clip is still in the sequence, because redo
    // takes it out. If it is not an audio clip track, both maps stay empty and the two passes have
    // nothing to remove or add.
    mTrack = dynamic_cast<hbe::AudioClipTrack*>(mSequence->TrackForClip(mReplaced).get());
    if (mTrack) {
        mRemoveOnRedo.emplace(mReplaced, mTrack);
        mAddOnRedo.emplace(mUnique, mTrack);
    }
}

ConvertToUniqueClipAction::~ConvertToUniqueClipAction() = default;

// Puts `to` in the place `from` had among its neighbours. A crossfade link is stored in both
// clips, so both ends are written. A fade is taken over only together with its crossfade partner:
// on a side without one, `to` keeps its own fade.
void ConvertToUniqueClipAction::Swap(const AudioClipPtr& from, const AudioClipPtr& to)
{
    if (boost::intrusive_ptr<hbe::AudioClip> head = from->GetHeadCrossfadeClip()) {
        head->SetTailCrossfadeClip(to);
        to->SetHeadCrossfadeClip(head);
        to->SetFadeInParams(from->GetFadeInParams());
    }
    if (boost::intrusive_ptr<hbe::AudioClip> tail = from->GetTailCrossfadeClip()) {
        tail->SetHeadCrossfadeClip(to);
        to->SetTailCrossfadeClip(tail);
        to->SetFadeOutParams(from->GetFadeOutParams());
    }
    if (mGroup) {
        mGroup->RemoveClip(from);
        mGroup->AddClip(to);
    }
}

void ConvertToUniqueClipAction::RedoSelf()
{
    if (!mReplaced || !mUnique)
        return;
    RemoveClipsPass(*mSequence, mRemoveOnRedo);
    Swap(mReplaced, mUnique);
    AddClipsPass(*mSequence, mAddOnRedo);
}

void ConvertToUniqueClipAction::UndoSelf()
{
    if (!mReplaced || !mUnique)
        return;
    // The maps change roles: what redo added goes out and what it removed comes back. Swap reads
    // the partners from the unique copy, which received them in RedoSelf.
    RemoveClipsPass(*mSequence, mAddOnRedo);
    Swap(mUnique, mReplaced);
    AddClipsPass(*mSequence, mRemoveOnRedo);
}

// ---- editor members

MultitrackSequenceEditor::ActionPtr MultitrackSequenceEditor::CreateCopyClipsAction(const ClipMoveList& moves,
                                                                                   bool unique)
{
    // Only audio source clips bound for an audio clip track are collected here. Other records
    // still have their times set and their clips refreshed, but add nothing to the sequence.
    ClipTrackMap toAdd;
    for (const auto& move : moves) {
        const ClipPtr& clip = move->clip;
        // The copies are not in the sequence yet: they take their places at once, silently.
        clip->SuspendClipChangedSignal(true);
        clip->SetStartTimeAndContentInPoint(move->newStartTime, move->newContentInPoint);
        clip->SetEndTime(move->newEndTime);
        auto* audio = dynamic_cast<hbe::AudioSourceSequenceClip*>(clip.get());
        auto* track = dynamic_cast<hbe::AudioClipTrack*>(move->newTrack.get());
        if (audio && track)
            toAdd.emplace(audio, track);
        clip->SuspendClipChangedSignal(false);
    }
    // `unique` selects only the label and the action type. The clips in `moves` must already be
    // the copies wanted, unique or not.
    const zvcore::UTF16String name = EditorActionName(unique ? kCopyToUniqueName : kCopyClipsName);
    boost::intrusive_ptr<PlaybackSafeMultiAction> compound(new PlaybackSafeMultiAction(name));
    compound->SetActionType(unique ? kHistoryActionType_CopyToUniqueClips : kHistoryActionType_CopyClips);
    compound->AddAction(new AddAudioSourceSequenceClipsAction(name, mSequence, toAdd, true));
    for (const auto& move : moves) {
        if (dynamic_cast<hbe::AudioSourceSequenceClip*>(move->clip.get()))
            AddFadeActions(*compound, *move);
        move->clip->Refresh();
    }
    return compound;
}

MultitrackSequenceEditor::ActionPtr MultitrackSequenceEditor::CreateCopyToUniqueClipsAction(const ClipTrackMap& clips)
{
    // No clips gives null instead of an empty compound, so callers have to check the result.
    if (clips.empty())
        return nullptr;
    boost::intrusive_ptr<zvundo::MultiAction> compound(new zvundo::MultiAction(EditorActionName(kCopyToUniqueName)));
    compound->SetActionType(kHistoryActionType_CopyToUniqueClips);
    compound->AddAction(CreateAddAudioSourceSequenceClipsAction(clips));
    return compound;
}

MultitrackSequenceEditor::ActionPtr
MultitrackSequenceEditor::CreateConvertToUniqueClipAction(const AudioClipPtr& replaced, const AudioClipPtr& unique,
                                                          const boost::intrusive_ptr<ClipGroup>& group)
{
    // The label quotes the clip being replaced, not its copy. Without a replaced clip the quoted
    // name is empty.
    const zvcore::UTF16String clipName = replaced ? replaced->GetName() : zvcore::UTF16String();
    return new ConvertToUniqueClipAction(EditorActionName(kConvertToUniqueName, clipName), mSequence, replaced, unique,
                                         group);
}

} // namespace app

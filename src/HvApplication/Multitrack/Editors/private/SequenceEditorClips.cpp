// MultitrackSequenceEditor: adding and removing clips, their lock, loop and mute states, and the
// one step of a merge.

#include "Multitrack/Editors/AudioClipEditor.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Clips/private/ClipSetActions.h"
#include "Multitrack/Editors/private/SequenceEditorFrame.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/PlaybackSafeMultiAction.h"
#include "hbe/ClipMove.h"
#include "zvundo/MultiAction.h"

namespace app {

namespace {

// In these strings the part before the equals sign is the lookup key and the part after it is the
// default text. Changing a key cuts the tie to its translations.
const char* const kAddAudioClipsName = "$$$/app/MultitrackSequenceEditor/AddAudioClips=Add Audio Clips";
const char* const kRemoveAudioClipsName = "$$$/app/MultitrackSequenceEditor/RemoveAudioClips=Remove Audio Clips";
const char* const kRemoveClipsName = "$$$/app/MultitrackSequenceEditor/RemoveClips=Remove Clips";
const char* const kLockName = "$$$/app/MultitrackSequenceEditor/LockInTime=Lock Clips in Time";
const char* const kLoopName = "$$$/app/MultitrackSequenceEditor/Loop=Loop Clips";
const char* const kMuteName = "$$$/app/MultitrackSequenceEditor/MuteClips=Mute Clips";
const char* const kMergeName = "$$$/app/MultitrackSequenceEditor/MergeClips=Merge Clips";
const char* const kRecordName = "$$$/app/MultitrackSequenceEditor/Record=Record";

} // namespace

MultitrackSequenceEditor::ActionPtr
MultitrackSequenceEditor::CreateAddAudioSourceSequenceClipsAction(const ClipTrackMap& clips)
{
    return new AddAudioSourceSequenceClipsAction(EditorActionName(kAddAudioClipsName), mSequence, clips, false);
}

MultitrackSequenceEditor::ActionPtr MultitrackSequenceEditor::CreateRecordAction(const ClipTrackMap& recordedClips)
{
    return new RecordAction(EditorActionName(kRecordName), mSequence, recordedClips);
}

MultitrackSequenceEditor::ActionPtr
MultitrackSequenceEditor::CreateRemoveAudioSourceSequenceClipsAction(const ClipTrackMap& clips)
{
    const zvcore::UTF16String name = EditorActionName(kRemoveAudioClipsName);
    // Removing the clips and undoing their crossfade links form one compound, so a single undo
    // brings back both.
    boost::intrusive_ptr<PlaybackSafeMultiAction> compound(new PlaybackSafeMultiAction(name));
    compound->SetActionType(kHistoryActionType_RemoveAudioClips);
    compound->AddAction(new RemoveAudioSourceSequenceClipsAction(name, mSequence, clips));
    for (const auto& [clip, track] : clips) {
        boost::intrusive_ptr<AudioClipEditor> editor = AudioClipEditor::Create(clip);
        // The fade parameters are the same before and after; only the crossfade partner changes,
        // from the neighbour to null. A clip without a partner at its head adds nothing here, and
        // the tail is handled in the same way.
        if (boost::intrusive_ptr<hbe::AudioClip> head = clip->GetHeadCrossfadeClip())
            compound->AddAction(
                editor->CreateSetFadeInAction(clip->GetFadeInParams(), clip->GetFadeInParams(), head, nullptr, false));
        if (boost::intrusive_ptr<hbe::AudioClip> tail = clip->GetTailCrossfadeClip())
            compound->AddAction(editor->CreateSetFadeOutAction(clip->GetFadeOutParams(), clip->GetFadeOutParams(), tail,
                                                               nullptr, false));
    }
    return compound;
}

// Takes clips with their containers, of whatever clip type, and adds no crossfade steps, unlike
// the removal of audio clips above.
MultitrackSequenceEditor::ActionPtr MultitrackSequenceEditor::CreateRemoveClipsAction(const ClipContainerMap& clips)
{
    return new RemoveClipsAction(EditorActionName(kRemoveClipsName), mSequence, clips);
}

MultitrackSequenceEditor::ActionPtr MultitrackSequenceEditor::CreateLockClipsAction(ClipList clips, bool lock)
{
    return new LockClipsAction(EditorActionName(kLockName), clips, lock);
}

MultitrackSequenceEditor::ActionPtr MultitrackSequenceEditor::CreateLoopClipsAction(ClipList clips, bool loop)
{
    const zvcore::UTF16String name = EditorActionName(kLoopName);
    boost::intrusive_ptr<PlaybackSafeMultiAction> compound(new PlaybackSafeMultiAction(name));
    compound->SetActionType(kHistoryActionType_LoopClips);
    // The loop state goes in first, followed by any trims, so that one undo covers both.
    compound->AddAction(new LoopClipsAction(name, clips, loop));
    // Switching looping on changes only the state. Switching it off also sets each audio clip to
    // one pass of its source, as the repeats would otherwise have nothing to play.
    if (!loop) {
        for (const auto& clip : clips) {
            // Other clips lose the loop state but keep their times.
            if (!dynamic_cast<hbe::AudioClip*>(clip.get()))
                continue;
            // Without a known source length the clip would shrink to nothing: it keeps its times.
            const int64_t sourceLength = clip->GetSourceContentDuration();
            if (sourceLength <= 0)
                continue;
            ClipMovePtr move(new hbe::ClipMove(clip, mSequence->TrackForClip(clip)));
            // The content restarts at 0 and the end is set one source length after the start. A
            // clip looped from 1000 to 2200 with a source of 400 ends at 1400. The old end plays
            // no part, so a clip that ended at 1200 grows to 1400 as well.
            move->newContentInPoint = 0;
            move->newEndTime = move->newStartTime + sourceLength;
            // Must come after the new end time is set and before the trim action is made, because
            // the fades are fitted to the new length and travel in the move.
            UpdateTrimmedFades(move, false);
            compound->AddAction(CreateTrimClipsAction({move}, false, true));
        }
    }
    return compound;
}

MultitrackSequenceEditor::ActionPtr MultitrackSequenceEditor::CreateMuteClipsAction(ClipList clips, bool mute)
{
    return new MuteClipsAction(EditorActionName(kMuteName), clips, mute);
}

// Builds the one step of a merge from the clips to add, the clips to remove and further actions of
// the caller's.
MultitrackSequenceEditor::ActionPtr MultitrackSequenceEditor::CreateMergeClipsAction(const ClipTrackMap& add,
                                                                                     const ClipTrackMap& remove,
                                                                                     const ActionList& further)
{
    // Null entries do not count: a list holding only nulls is treated as empty.
    bool anyFurther = false;
    for (const auto& action : further)
        anyFurther = anyFurther || action;
    // With nothing to do the result is null, so callers must test it before posting.
    if (add.empty() && remove.empty() && !anyFurther)
        return nullptr;
    boost::intrusive_ptr<zvundo::MultiAction> compound(new zvundo::MultiAction(EditorActionName(kMergeName)));
    compound->SetActionType(kHistoryActionType_MergeClips);
    // The merged clips are added first and the old ones removed last, so the further actions in
    // between run while both are in the sequence.
    if (!add.empty())
        compound->AddAction(
            new AddAudioSourceSequenceClipsAction(EditorActionName(kAddAudioClipsName), mSequence, add, false));
    for (const auto& action : further)
        compound->AddAction(action);
    // Uses the full removal compound, so the crossfade links of the removed clips are dropped
    // within the same step.
    if (!remove.empty())
        compound->AddAction(CreateRemoveAudioSourceSequenceClipsAction(remove));
    return compound;
}

} // namespace app

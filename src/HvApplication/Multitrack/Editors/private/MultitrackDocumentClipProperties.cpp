// Per-clip properties of a session: lock in time, loop, mute, name and hue, one undo entry each;
// and clearing the clips' warnings, which is not undoable.

#include "Multitrack/Document/MultitrackDocument.h"

#include "Localization/LocString.h"
#include "Multitrack/Editors/AudioComponentEditor.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Undo/HistoryActionTypes.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "zvundo/Action.h"

namespace app {

namespace {

// Null when the session has no sequence; callers take that as nothing to do.
boost::intrusive_ptr<MultitrackSequenceEditor> EditorOf(const MultitrackDocument& session)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = session.GetMultitrackSequence();
    return sequence ? MultitrackSequenceEditor::Create(sequence) : nullptr;
}

} // namespace

void MultitrackDocument::LockClipsInTime(bool lock)
{
    const ClipList clips = mClipSelectionManager->GetSelection();
    // An empty selection gives a null editor too, so the one test below covers both cases and no
    // empty undo entry is posted.
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor = clips.empty() ? nullptr : EditorOf(*this);
    if (!editor)
        return;
    EditPost edit;
    edit.main = editor->CreateLockClipsAction(clips, lock);
    PostEdit(edit);
}

void MultitrackDocument::MuteClips(bool mute)
{
    const ClipList clips = mClipSelectionManager->GetSelection();
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor = clips.empty() ? nullptr : EditorOf(*this);
    if (!editor)
        return;
    EditPost edit;
    edit.main = editor->CreateMuteClipsAction(clips, mute);
    PostEdit(edit);
}

void MultitrackDocument::LoopClips(bool loop)
{
    const ClipList clips = mClipSelectionManager->GetSelection();
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor = clips.empty() ? nullptr : EditorOf(*this);
    if (!editor)
        return;
    // The loop switch is the main action and the keyframe changes are its follow-ups, so one
    // PostEdit call carries them all.
    EditPost edit;
    edit.main = editor->CreateLoopClipsAction(clips, loop);
    edit.playbackSafe = false;
    edit.name = GetLocString("$$$/app/MultitrackSequenceEditor/Loop=Loop Clips");
    edit.actionType = kHistoryActionType_LoopClips;
    // Keyframes past a clip's end would come back into play when it loops; they go in the same entry,
    // whichever way the switch goes.
    for (const ClipPtr& clip : clips) {
        // Clips of other types are still in the main action above; they just have no component
        // keyframes to cut here.
        const auto* audio = dynamic_cast<const hbe::AudioSourceSequenceClip*>(clip.get());
        if (!audio)
            continue;
        for (hbe::ComponentSlot slot : audio->GetComponentSlots()) {
            const boost::intrusive_ptr<hbe::AudioComponent> component = audio->GetComponent(slot);
            const boost::intrusive_ptr<AudioComponentEditor> componentEditor =
                component ? AudioComponentEditor::Create(component) : nullptr;
            if (!componentEditor)
                continue;
            // Each non-empty keyframe container gets an action with its full list as the old state
            // and the keyframes between 0 and the clip's duration as the new one. In a clip of
            // duration 1000 with keyframes at 200 and 1500, both are in the old list and only the
            // one at 200 in the new. The duration is read before PostEdit, so it is the length the
            // clip has before the loop state changes.
            for (const auto& [index, container] : component->GetAllNonEmptyKeyframes())
                edit.followUps.push_back(componentEditor->CreateSetKeyframesAction(
                    kDeleteKeyframesDescription, false, int(index), container.GetKeyframes(),
                    container.GetKeyframesInRange(0, audio->GetDuration())));
        }
    }
    PostEdit(edit);
}

void MultitrackDocument::ChangeClipName(const ClipPtr& clip, const zvcore::UTF16String& name)
{
    // Setting the name a clip already has leaves no entry in the history.
    if (!clip || clip->GetName() == name)
        return;
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor = EditorOf(*this);
    if (!editor)
        return;
    EditPost edit;
    edit.main = editor->CreateSetClipNameAction(clip, name);
    PostEdit(edit);
}

// The clips come from the caller, not from the selection as in the lock, mute and loop commands,
// so a clip need not be selected to be recoloured.
void MultitrackDocument::ChangeClipsHue(const ClipList& clips, double hue)
{
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor = clips.empty() ? nullptr : EditorOf(*this);
    if (!editor)
        return;
    EditPost edit;
    edit.main = editor->CreateSetClipsHueAction(clips, hue);
    PostEdit(edit);
}

void MultitrackDocument::DismissAllClipWarnings()
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!sequence)
        return;
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence->GetAudioTrackGroup();
    // Walks the audio clip tracks only, so clips on a video track keep their alerts. The alert is
    // written straight to the clip without an EditPost.
    for (auto track = group->AudioClipTrackBegin(); track != group->AudioClipTrackEnd(); ++track)
        for (auto clip = (*track)->ClipBegin(); clip != (*track)->ClipEnd(); ++clip)
            (*clip)->SetAlert(0);
}

} // namespace app

// Taking clips out of a session as one undo entry: gaps stay where they were, the clips leave their
// groups and the selection, and the entry is named by what went.

#include "Multitrack/Document/MultitrackDocument.h"

#include <set>

#include "Localization/LocString.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/Track.h"
#include "hbe/VideoClipTrack.h"
#include "zvundo/MultiAction.h"

namespace app {

namespace {

// Names the entry by what goes: two audio clips give "Remove Audio Clips", one audio and one video
// clip give "Remove Clips". The caller makes sure that at least one count is above zero.
zvcore::UTF16String RemovalName(size_t audio, size_t video)
{
    if (video == 0)
        return GetLocString(audio == 1 ? "$$$/app/MultitrackDocument/RemoveAudioClip=Remove Audio Clip"
                                       : "$$$/app/MultitrackSequenceEditor/RemoveAudioClips=Remove Audio Clips");
    if (audio > 0)
        return GetLocString("$$$/app/MultitrackSequenceEditor/RemoveClips=Remove Clips");
    return GetLocString(video == 1 ? "$$$/app/MultitrackSequenceEditor/RemoveVideoClip=Remove Video Clip"
                                   : "$$$/app/MultitrackDocument/RemoveVideoClips=Remove Video Clips");
}

} // namespace

void MultitrackDocument::RemoveSelectedClips() { RemoveClips(mClipSelectionManager->GetSelection(), false); }

// Sorts the clips into audio and video, builds the actions and posts them as one entry. The cut
// flag changes only the entry's name and action type; nothing is copied to the clipboard here, so
// a caller that cuts has to do that itself.
void MultitrackDocument::RemoveClips(const ClipList& clips, bool cut)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor =
        sequence ? MultitrackSequenceEditor::Create(sequence) : nullptr;
    if (!editor)
        return;
    MultitrackSequenceEditor::ClipTrackMap audio;
    std::vector<ActionPtr> videoActions;
    // Only what goes leaves its group: a clip armed for recording stays, and so does its membership.
    ClipList removed;
    ClipList deselect;
    std::set<const hbe::Clip*> seen;
    for (const ClipPtr& clip : clips) {
        // A clip listed twice is handled once; otherwise a video clip would get two remove actions
        // and the entry's name would count it twice.
        if (!seen.insert(clip.get()).second)
            continue;
        bool goes = false;
        if (auto* audioClip = dynamic_cast<hbe::AudioSourceSequenceClip*>(clip.get())) {
            if (audioClip->IsArmedForRecord())
                continue;
            const auto track = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(sequence->TrackForClip(clip));
            // A clip counts as going only if the sequence finds it on an audio clip track. One
            // that is on no track is passed over and keeps its group and its selection.
            goes = track && audio.emplace(audioClip, track).second;
        } else if (auto* videoClip = dynamic_cast<hbe::VideoClip*>(clip.get())) {
            const auto track = boost::dynamic_pointer_cast<hbe::VideoClipTrack>(sequence->TrackForClip(clip));
            const ActionPtr action = track ? editor->CreateRemoveVideoReferenceClipAction(track, videoClip) : nullptr;
            if (action)
                videoActions.push_back(action);
            // Without an action the video clip stays, so it must not be taken out of its group
            // either.
            goes = bool(action);
        }
        if (!goes)
            continue;
        removed.push_back(clip);
        if (mClipSelectionManager->IsSelected(clip))
            deselect.push_back(clip);
    }
    // Nothing can go, for instance when every clip is armed for recording: no entry is posted and
    // the selection stays as it is.
    if (audio.empty() && videoActions.empty())
        return;

    const boost::intrusive_ptr<zvundo::MultiAction> multi(
        new zvundo::MultiAction(cut ? GetLocString("$$$/app/MultitrackDocument/Cut=Cut")
                                    : RemovalName(audio.size(), videoActions.size())));
    multi->SetActionType(cut ? kHistoryActionType_Cut : kHistoryActionType_RemoveClips);
    std::vector<ActionPtr> groupActions;
    std::vector<GroupPtr> dissolved;
    // The group actions come first in the entry, so clips leave their groups while they are still
    // on their tracks. Only the clips that really go are passed on.
    GatherRemoveClipsFromGroupsActions(removed, groupActions, dissolved);
    for (const ActionPtr& action : groupActions)
        multi->AddAction(action);
    if (!audio.empty())
        if (const ActionPtr action = editor->CreateRemoveAudioSourceSequenceClipsAction(audio))
            multi->AddAction(action);
    for (const ActionPtr& action : videoActions)
        multi->AddAction(action);

    const boost::intrusive_ptr<MultitrackDocument> self(this);
    multi->SetBeforeRestorer(new MultitrackDocumentStateRestorer(self));
    if (const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer())
        undoer->PostAction(multi);
    // Only clips that were selected are in this list. Deselecting comes after the post and before
    // the after restorer is created, as the selection is then already without them.
    if (!deselect.empty())
        mClipSelectionManager->DeselectItems(deselect);
    multi->SetAfterRestorer(new MultitrackDocumentStateRestorer(self));
}

} // namespace app

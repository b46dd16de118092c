// The tracks a new session starts with, the first clip track, what a new track takes from the
// selected one, posting a track's removal and keeping a track selected.

#include "Multitrack/MultitrackDocument.h"

#include "Multitrack/ClipGroup.h"
#include "Multitrack/MultitrackDocumentStateRestorer.h"
#include "Multitrack/MultitrackSequenceEditor.h"
#include "Multitrack/SelectionManager.h"
#include "Multitrack/private/MultitrackDocumentTrackSupport.h"
#include "Undo/MultiUndoer.h"
#include "Undo/PlaybackSafeMultiAction.h"
#include "zvundo/MultiAction.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/ClipContainer.h"
#include "hbe/MultitrackSequence.h"
#include "zvmediatypes/AudioChannelLayout.h"
#include "zvundo/Action.h"

namespace app {

void MultitrackDocument::AddDefaultTracks()
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    // Without an undoer, a sequence and an asset the session simply gets no tracks.
    if (!GetUndoer() || !sequence || !mAsset)
        return;
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor = MultitrackSequenceEditor::Create(sequence);
    // The insert index passed below is i + 1, so it runs from 1 to 6.
    for (int i = 0; i < 6; ++i) {
        hbe::AudioFormat format;
        mAsset->GetAudioFormat(format);
        // Tracks get two channels at most: a six-channel asset gives stereo tracks, while a mono
        // one keeps its mono layout.
        if (format.GetChannelCount() > 2)
            format.SetChannelLayout(zvmediatypes::CreateStereoChannelLayout());
        const boost::intrusive_ptr<hbe::AudioClipTrack> track = hbe::AudioClipTrack::Create(format, GetNewClipTrackName());
        if (i > 0)
            ApplyRandomTrackColor(track);
        // Performed outside the history: a new session starts with nothing to undo.
        if (const ActionPtr action = editor->CreateInsertAudioClipTrackAction(track, i + 1))
            action->Redo();
    }
}

int MultitrackDocument::GetDefaultTrackHeight() const
{
    // Without a selected track the general default height of hbe::Track applies.
    const boost::intrusive_ptr<hbe::AudioTrack> selected = GetSelectedTrack();
    return selected ? selected->GetHeight() : hbe::Track::GetDefaultTrackHeight();
}

bool MultitrackDocument::GetDefaultTrackAutomationVisibility() const
{
    const boost::intrusive_ptr<hbe::AudioTrack> selected = GetSelectedTrack();
    return selected && selected->GetAutomationVisibilityState();
}

boost::intrusive_ptr<hbe::AudioClipTrack> MultitrackDocument::GetFirstAudioClipTrack() const
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence ? sequence->GetAudioTrackGroup() : nullptr;
    // An empty range must be caught before begin is dereferenced. Null stands alike for no
    // sequence, no group and no clip track.
    if (!group || group->AudioClipTrackBegin() == group->AudioClipTrackEnd())
        return nullptr;
    return *group->AudioClipTrackBegin();
}

// Posts the removal of a track as one history entry, together with whatever its clips' groups
// need, then settles the selection. A null track or action changes nothing.
void MultitrackDocument::ExecuteRemoveTrackAction(const TrackPtr& track, ActionPtr action)
{
    if (!track || !action)
        return;
    // Gathered ahead of PostAction, so that the deselection further down does not depend on what
    // the track still holds by then.
    ClipList selectedClips;
    if (const auto* container = dynamic_cast<const hbe::ClipContainer*>(track.get()))
        for (auto clip = container->ClipBegin(); clip != container->ClipEnd(); ++clip)
            if (mClipSelectionManager->IsSelected(*clip))
                selectedClips.push_back(*clip);
    // The track's clips leave their groups in the same entry.
    if (const auto* container = dynamic_cast<const hbe::ClipContainer*>(track.get())) {
        ClipList trackClips;
        for (auto clip = container->ClipBegin(); clip != container->ClipEnd(); ++clip)
            trackClips.push_back(*clip);
        std::vector<ActionPtr> groupActions;
        std::vector<GroupPtr> dissolved;
        GatherRemoveClipsFromGroupsActions(trackClips, groupActions, dissolved);
        // When no clip of the track needs a group change, the action is posted as it came, without
        // a wrapper.
        if (!groupActions.empty()) {
            // The wrapper takes over the text and type of the removal, so the history entry reads
            // the same with or without group changes.
            const boost::intrusive_ptr<zvundo::MultiAction> multi(
                new PlaybackSafeMultiAction(action->GetActionString()));
            multi->SetActionType(action->GetActionType());
            multi->AddAction(action);
            for (const ActionPtr& groupAction : groupActions)
                multi->AddAction(groupAction);
            // From here on the name action means the wrapper, so both restorers are attached to
            // the entry that is really posted.
            action = multi;
        }
    }
    const boost::intrusive_ptr<MultitrackDocument> self(this);
    // Made and attached before the action is posted and before the selection changes; its
    // counterpart is made only after both.
    action->SetBeforeRestorer(new MultitrackDocumentStateRestorer(self));
    if (const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer())
        undoer->PostAction(action);
    mClipSelectionManager->DeselectItems(selectedClips);
    // EnsureTrackSelected acts only on an empty selection, so everything is deselected first; the
    // first visible track, if there is one, then becomes the selected one.
    mTrackSelectionManager->DeselectAll();
    EnsureTrackSelected();
    // Must follow the selection changes above, so that it is made with the document as the removal
    // leaves it.
    action->SetAfterRestorer(new MultitrackDocumentStateRestorer(self));
}

// Leaves an existing selection alone. With nothing selected it picks the first visible track, and
// with no visible track the selection stays empty.
void MultitrackDocument::EnsureTrackSelected()
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!sequence || mTrackSelectionManager->GetSelectionCount() != 0)
        return;
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence->GetAudioTrackGroup();
    if (group && group->GetNumVisibleTracks() > 0)
        mTrackSelectionManager->SelectItem(group->GetTrackAtVisibleIndex(0), true);
}

} // namespace app

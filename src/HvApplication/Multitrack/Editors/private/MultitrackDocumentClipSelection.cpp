// Selecting clips: all of them, a track's or the session's around the play position, the next clip
// or group of a track, a track's on and off, whole groups; and what the selection holds. None of
// it is undoable: the selection set's signal tells the document.

#include "Multitrack/Document/MultitrackDocument.h"

#include <set>

#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"
#include "hbe/ClipContainer.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/VideoClipTrack.h"
#include "hbe/VideoTrackGroup.h"

namespace app {

namespace {

using ClipList = MultitrackDocument::ClipList;
using GroupPtr = boost::intrusive_ptr<ClipGroup>;

// Null both for a null track and for a track that holds no clips by type. The result is a plain
// pointer that does not keep the track alive, so the caller or the track's group must hold the
// track while it is used.
const hbe::ClipContainer* ContainerOf(const MultitrackDocument::TrackPtr& track)
{
    return dynamic_cast<const hbe::ClipContainer*>(track.get());
}

void Append(ClipList& clips, const hbe::ClipContainer& container)
{
    clips.insert(clips.end(), container.ClipBegin(), container.ClipEnd());
}

} // namespace

// --- helpers

ClipList MultitrackDocument::ExpandGroups(const ClipList& clips) const
{
    // With grouping switched off the list goes back as it came, and members can be selected
    // singly.
    if (!IsGroupingEnabled())
        return clips;
    ClipList expanded;
    std::vector<GroupPtr> groups;
    // Remembers the groups already met, so a group with several members in the list is added once.
    // For the list B, A, D and a group of B, D and E, the result is A followed by the group's
    // three members: clips without a group come first, then whole groups in the order they were
    // met.
    std::set<const ClipGroup*> met;
    for (const ClipPtr& clip : clips) {
        GroupPtr group;
        if (!GetGroupFromClip(clip, group))
            expanded.push_back(clip);
        else if (met.insert(group.get()).second)
            groups.push_back(group);
    }
    for (const GroupPtr& group : groups)
        for (const ClipPtr& member : group->GetClips())
            expanded.push_back(member);
    return expanded;
}

ClipList MultitrackDocument::GetSelectedClips(const hbe::ClipContainer& container) const
{
    // The result follows the container's order, not the order in which the clips were selected.
    ClipList selected;
    for (auto clip = container.ClipBegin(); clip != container.ClipEnd(); ++clip)
        if (mClipSelectionManager->IsSelected(*clip))
            selected.push_back(*clip);
    return selected;
}

// --- commands

void MultitrackDocument::SelectAll() { mClipSelectionManager->ReplaceSelection(GetSelectableClips(), false); }

void MultitrackDocument::DeselectAll() { mClipSelectionManager->DeselectAll(); }

bool MultitrackDocument::AreAnyClipsSelected() const { return mClipSelectionManager->GetSelectionCount() > 0; }

ClipList MultitrackDocument::GetSelectableClips() const
{
    ClipList clips;
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!sequence)
        return clips;
    // Only the first video track contributes, and its clips come ahead of those of the audio
    // tracks. A session without video, or with an empty video group, goes straight on to the
    // audio.
    if (const boost::intrusive_ptr<hbe::VideoTrackGroup> video = sequence->GetVideoTrackGroup())
        if (video->GetNumTracks() > 0)
            if (const boost::intrusive_ptr<hbe::VideoClipTrack> track = video->GetVideoClipTrack(0))
                Append(clips, *track);
    if (const boost::intrusive_ptr<hbe::AudioTrackGroup> audio = sequence->GetAudioTrackGroup())
        for (auto track = audio->AudioClipTrackBegin(); track != audio->AudioClipTrackEnd(); ++track)
            Append(clips, **track);
    return clips;
}

void MultitrackDocument::SelectClipsInSelectedTrack(bool allClips)
{
    // Cleared before the track is looked up, so the command leaves nothing selected when no track
    // is selected or the track holds no clips by type.
    mClipSelectionManager->DeselectAll();
    const int64_t position = GetPlayPosition();
    // This list also keeps the tracks alive while the container pointer below is in use. Of
    // several selected tracks, the last in the list is the one that counts.
    const std::vector<TrackPtr> tracks = mTrackSelectionManager->GetSelection();
    const hbe::ClipContainer* container = tracks.empty() ? nullptr : ContainerOf(tracks.back());
    if (!container)
        return;
    // Clips overlap, so start order is not end order: every clip's end is tested.
    ClipList clips;
    // Without allClips a clip is taken if its end lies after the play position: at position 500 a
    // clip ending at 500 is left out and one ending at 501 is taken, even if it began long before.
    for (auto clip = container->ClipBegin(); clip != container->ClipEnd(); ++clip)
        if (allClips || (*clip)->GetEndTime() > position)
            clips.push_back(*clip);
    mClipSelectionManager->ReplaceSelection(ExpandGroups(clips), false);
}

void MultitrackDocument::SelectClipsInSession(bool beforePlayPosition)
{
    // The clear happens once, ahead of the loop, because the loop hands over its clips track by
    // track and must not lose those of earlier tracks.
    mClipSelectionManager->DeselectAll();
    const int64_t position = GetPlayPosition();
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence ? sequence->GetAudioTrackGroup() : nullptr;
    if (!group)
        return;
    for (int index = 0; index < group->GetNumTracks(); ++index) {
        const hbe::ClipContainer* container = ContainerOf(group->GetAudioTrackAtIndex(index));
        if (!container)
            continue;
        ClipList clips;
        // A clip under the play position counts on both sides: at position 500, a clip from 100 to
        // 900 starts before it and ends after it. A clip that starts exactly at 500 is not before
        // the position, and one that ends exactly there is not after it.
        for (auto clip = container->ClipBegin(); clip != container->ClipEnd(); ++clip)
            if (beforePlayPosition ? (*clip)->GetStartTime() < position : (*clip)->GetEndTime() > position)
                clips.push_back(*clip);
        mClipSelectionManager->ReplaceSelection(ExpandGroups(clips), false);
    }
}

void MultitrackDocument::SelectNextClipInSelectedTrack()
{
    const std::vector<TrackPtr> tracks = mTrackSelectionManager->GetSelection();
    // No selected track leaves the clip selection as it was, while an empty track, tested below,
    // clears it.
    if (tracks.empty())
        return;
    const TrackPtr& track = tracks.back();
    const hbe::ClipContainer* container = ContainerOf(track);
    if (!container || container->Empty()) {
        mClipSelectionManager->DeselectAll();
        return;
    }
    // A group is one step, taken at its first clip in container order.
    const bool grouping = IsGroupingEnabled();
    ClipList units;
    std::set<const ClipGroup*> met;
    // True once the track holds both selected and unselected clips. If all or none are selected
    // there is no place to step on from, and the walk starts again at the first unit.
    bool mixed = false;
    // Reading the first clip is allowed only because an empty container has already returned.
    const bool firstSelected = mClipSelectionManager->IsSelected(*container->ClipBegin());
    for (auto clip = container->ClipBegin(); clip != container->ClipEnd(); ++clip) {
        mixed = mixed || mClipSelectionManager->IsSelected(*clip) != firstSelected;
        GroupPtr group;
        // The insert fails for a group met earlier in this track, which drops its later members
        // from the steps.
        if (grouping && GetGroupFromClip(*clip, group) && !met.insert(group.get()).second)
            continue;
        units.push_back(*clip);
    }
    // The first unit is the choice unless the search below finds a selected unit with another
    // after it.
    ClipPtr chosen = units.front();
    if (units.size() > 1 && mixed) {
        // The first selected unit sets the place. With units A, B and C and only B selected, C is
        // chosen; with only C selected, the selection is cleared, and the next call begins at A
        // again. A group is tested by its first clip in this track, so a group selected only
        // through a later member is passed over here.
        for (size_t unit = 0; unit < units.size(); ++unit) {
            if (!mClipSelectionManager->IsSelected(units[unit]))
                continue;
            if (unit + 1 == units.size()) {
                mClipSelectionManager->DeselectAll();
                return;
            }
            chosen = units[unit + 1];
            break;
        }
    }
    GroupPtr group;
    // The whole group is selected, including members that lie on other tracks.
    if (grouping && GetGroupFromClip(chosen, group))
        mClipSelectionManager->ReplaceSelection(group->GetClips(), true);
    else
        mClipSelectionManager->SelectItem(chosen, true);
    // Raising the clip is a matter of display, outside the history.
    chosen->SetZOrder(container->GetTopClipZOrder() + 1);
    // Sent after the new order is set, so that listeners read the raised value. It names the
    // track, not the clip.
    if (const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence())
        sequence->GetClipZOrderChangedSignal()(track);
}

void MultitrackDocument::SelectOrDeselectClipsInTrack(const TrackPtr& track, bool exclusive)
{
    // Clearing first means that the toggle below starts from clips that are all unselected;
    // otherwise it starts from their present states.
    if (exclusive)
        mClipSelectionManager->DeselectAll();
    const hbe::ClipContainer* container = ContainerOf(track);
    if (!container)
        return;
    ClipList clips;
    Append(clips, *container);
    // ExpandGroups names the members of a group once, however many of them lie on this track. That
    // matters for a toggle, where a second mention of a clip could undo the first.
    mClipSelectionManager->ToggleItems(ExpandGroups(clips));
}

void MultitrackDocument::FullySelectAnyPartiallySelectedGroups()
{
    // Members are gathered first and the selection is changed only after the walk over it has
    // ended. A group with two of its three clips selected is gathered twice, giving six entries,
    // so this list may repeat clips. The grouping switch is not consulted here.
    ClipList members;
    for (const ClipPtr& clip : mClipSelectionManager->GetSelection()) {
        GroupPtr group;
        if (GetGroupFromClip(clip, group)) {
            const ClipList clips = group->GetClips();
            members.insert(members.end(), clips.begin(), clips.end());
        }
    }
    if (!members.empty())
        mClipSelectionManager->ReplaceSelection(members, false);
}

// --- questions

bool MultitrackDocument::DocumentHasAudioClipSelection() const
{
    for (const ClipPtr& clip : mClipSelectionManager->GetSelection())
        if (dynamic_cast<const hbe::AudioClip*>(clip.get()))
            return true;
    return false;
}

bool MultitrackDocument::DocumentHasNonZeroDurationAudioClipSelection() const
{
    // Only the first selected clip is judged. If that is a video clip the answer is false, even
    // when audio clips are selected as well.
    ClipPtr focus;
    if (!mClipSelectionManager->GetFirstSelected(focus))
        return false;
    return dynamic_cast<const hbe::AudioClip*>(focus.get()) && focus->GetDuration() > 0;
}

bool MultitrackDocument::AudioClipTrackHasAudioClipSelection(const boost::intrusive_ptr<hbe::AudioClipTrack>& track) const
{
    if (!track)
        return false;
    for (auto clip = track->ClipBegin(); clip != track->ClipEnd(); ++clip)
        if (mClipSelectionManager->IsSelected(*clip))
            return true;
    return false;
}

} // namespace app

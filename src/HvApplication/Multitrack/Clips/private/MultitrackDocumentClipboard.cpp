// Copying and cutting clips to the program's one multitrack clipboard: fresh clones cut down to
// the time selection, their crossfades re-linked among the copies and the groups of which more
// than one member was copied remembered; a cut takes the clips out of the session in one entry.

#include "Multitrack/Document/MultitrackDocument.h"

#include <set>

#include "Asset/ClipboardManager.h"
#include "Localization/LocString.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Multitrack/Clips/private/ClipboardSupport.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "zvundo/MultiAction.h"

namespace app {

namespace clipboard {

// The local reference ends with the call and the result is a plain pointer, so it does not keep
// the slot alive. The callers here fetch it anew each time and do not store it.
Slot* GetClipSelectionClipboard()
{
    const boost::intrusive_ptr<Clipboard> clipboard = ClipboardManager::Get().GetMultitrackClipboard();
    return dynamic_cast<Slot*>(clipboard.get());
}

} // namespace clipboard

namespace {

/// Some clip is on a track, an audio source sequence clip, and has something to copy: a length,
/// or a share of the time selection.
bool IsAnyClipCopyable(int64_t start, int64_t length, const MultitrackDocument::ClipList& clips,
                       const hbe::MultitrackSequence& sequence)
{
    const int64_t end = start + length;
    for (const MultitrackDocument::ClipPtr& clip : clips) {
        if (!sequence.TrackForClip(clip) || !dynamic_cast<const hbe::AudioSourceSequenceClip*>(clip.get()))
            continue;
        const int64_t clipStart = clip->GetStartTime(), clipEnd = clip->GetEndTime();
        // With no time selection a non-zero duration is enough. Otherwise the shared part must
        // have a length: for a selection of 100 to 200, a clip from 200 to 300 passes the first
        // two tests, but max(200, 100) is not below min(300, 200), so it does not count.
        if (length == 0 ? clip->GetDuration() != 0
                        : clipStart <= end && start < clipEnd && std::max(clipStart, start) < std::min(clipEnd, end))
            return true;
    }
    return false;
}

} // namespace

bool MultitrackDocument::CanCopy() const
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!sequence || mClipSelectionManager->GetSelectionCount() == 0)
        return false;
    return IsAnyClipCopyable(GetSelectionLeft(), GetSelectionLength(), mClipSelectionManager->GetSelection(), *sequence);
}

bool MultitrackDocument::CanPaste() const
{
    const clipboard::Slot* slot = clipboard::GetClipSelectionClipboard();
    // A filled slot is not enough: at least one track must be selected as well.
    return slot && !slot->Empty() && mTrackSelectionManager->GetSelectionCount() != 0;
}

// One audio clip at another rate decides the answer. With no slot there is nothing to disagree, so
// the result is true, and clips that are not audio clips are passed over.
bool MultitrackDocument::ClipboardClipsMatchSampleRate() const
{
    const clipboard::Slot* slot = clipboard::GetClipSelectionClipboard();
    if (!slot)
        return true;
    const int rate = GetAudioSampleRate();
    for (const auto& [key, clip] : slot->GetItem().mTrackClips)
        if (const auto* audio = dynamic_cast<const hbe::AudioClip*>(clip.get());
            audio && audio->GetAudioFormat().GetSampleRate() != rate)
            return false;
    return true;
}

void MultitrackDocument::Copy() { CopyClipsToClipboard(mClipSelectionManager->GetSelection()); }

// Works in two passes: the loop clones and trims each clip, then links and groups are rebuilt
// among the clones that were kept. Clips that are on no track are skipped.
void MultitrackDocument::CopyClipsToClipboard(ClipList clips)
{
    clipboard::Slot* slot = clipboard::GetClipSelectionClipboard();
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!slot || clips.empty() || !sequence)
        return;
    const int64_t start = GetSelectionLeft(), length = GetSelectionLength(), end = start + length;
    ClipSelectionClipboardInfo payload;
    payload.mSelectionStart = start;
    payload.mSelectionLength = length;
    clipboard::ClipCloneMap copies;
    std::vector<GroupPtr> groups;
    std::multimap<GroupPtr, ClipPtr> groupCopies;
    const auto trackGroup = sequence->GetAudioTrackGroup();
    for (const ClipPtr& clip : clips) {
        const TrackPtr track = sequence->TrackForClip(clip);
        if (!track)
            continue;
        // The payload is keyed by the track's visible index, not by its real index in the
        // sequence.
        const int visible = trackGroup->RealIndexToVisibleIndex(track->GetIndex());
        // The clone is made before any trimming, so the cuts below change the copy and the
        // session's clip keeps its edges.
        const ClipPtr copy = clip->Clone(true);
        if (!dynamic_cast<hbe::AudioSourceSequenceClip*>(copy.get()))
            continue;
        if (length != 0) {
            // For a selection of 100 to 200, a clip from 50 to 250 is trimmed at both edges and
            // leaves 100 to 200. A clip starting exactly at 200 gets past this test, is then
            // trimmed to end where it starts, and is dropped by the duration test below.
            if (end < copy->GetStartTime() || copy->GetEndTime() <= start)
                continue;
            if (copy->GetStartTime() <= start)
                copy->TrimStart(start);
            if (end < copy->GetEndTime())
                copy->TrimEnd(end);
        }
        if (copy->GetDuration() == 0)
            continue;
        // Only clips whose clone is kept get an entry, so a crossfade partner that was skipped
        // cannot be found in this map.
        copies[clip] = copy;
        payload.mTrackClips.emplace(visible, copy);
        GroupPtr group;
        if (GetGroupFromClip(clip, group)) {
            // Tested before the clone is added to groupCopies, so a group enters the list once, at
            // its first copied member.
            if (!groupCopies.count(group))
                groups.push_back(group);
            groupCopies.emplace(group, copy);
        }
    }
    // Has to wait until the loop is done, because a crossfade partner may come later in the list
    // than the clip it belongs to.
    CopyCrossfadesToClones(copies);
    // Groups in identity order, as a set of them would give.
    std::sort(groups.begin(), groups.end());
    for (const GroupPtr& group : groups) {
        std::vector<ClipPtr> list;
        const auto [first, last] = groupCopies.equal_range(group);
        for (auto it = first; it != last; ++it)
            list.push_back(it->second);
        if (list.size() > 1)
            payload.mClipGroups.push_back(std::move(list));
    }
    // When no clip was kept, the slot is not touched and its earlier content can still be pasted.
    if (!payload.mTrackClips.empty())
        slot->SetItem(std::move(payload));
}

void MultitrackDocument::Cut()
{
    // Without a clipboard a cut would only lose the clips.
    clipboard::Slot* slot = clipboard::GetClipSelectionClipboard();
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!slot || !sequence)
        return;
    // A copy of the selection, since the selection itself is changed further down.
    const ClipList selected = mClipSelectionManager->GetSelection();
    const int64_t start = GetSelectionLeft(), length = GetSelectionLength();
    ClipList cut;
    for (const ClipPtr& clip : selected) {
        // Without a time selection the kind of clip decides. With one, the clip must be editable
        // and overlap it: for 100 to 200, a clip ending at 100 is left out because start <
        // GetEndTime() fails.
        if (length == 0 ? dynamic_cast<const hbe::AudioSourceSequenceClip*>(clip.get()) != nullptr
                        : clip->CanEditRegion() && clip->GetStartTime() < start + length && start < clip->GetEndTime())
            cut.push_back(clip);
    }
    if (cut.empty())
        return;
    // Must come before the removal: the copy looks up each clip's track and would skip clips that
    // had already left the sequence.
    CopyClipsToClipboard(cut);
    if (length == 0) {
        // The clips leave gaps; the removal is the cut's entry.
        RemoveClips(cut, true);
        return;
    }
    const zvcore::UTF16String name = GetLocString("$$$/app/MultitrackDocument/Cut=Cut");
    const boost::intrusive_ptr<zvundo::MultiAction> multi(new zvundo::MultiAction(name));
    ClipList remaining, removed;
    // Both lists gather results over all the cut clips; a clip for which no action comes back adds
    // nothing to the entry.
    for (const ClipPtr& clip : cut)
        if (const ActionPtr lift = LiftSelection(clip, remaining, removed))
            multi->AddAction(lift);
    if (multi->empty())
        return;
    multi->SetActionString(name);
    multi->SetActionType(kHistoryActionType_Cut);
    // Clips that vanish entirely also leave their groups, within the same entry, so that one undo
    // brings back both the clips and their grouping.
    if (!removed.empty()) {
        std::vector<ActionPtr> groupActions;
        std::vector<GroupPtr> dissolved;
        GatherRemoveClipsFromGroupsActions(removed, groupActions, dissolved);
        for (const ActionPtr& action : groupActions)
            multi->AddAction(action);
    }
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    if (!undoer)
        return;
    const boost::intrusive_ptr<MultitrackDocument> self(this);
    // The order matters: this restorer is made while the old selection still stands, and the after
    // restorer only once the remaining pieces are selected.
    multi->SetBeforeRestorer(new MultitrackDocumentStateRestorer(self));
    if (!removed.empty())
        mClipSelectionManager->DeselectItems(removed);
    undoer->PostAction(multi);
    mClipSelectionManager->ReplaceSelection(remaining, true);
    multi->SetAfterRestorer(new MultitrackDocumentStateRestorer(self));
}

} // namespace app

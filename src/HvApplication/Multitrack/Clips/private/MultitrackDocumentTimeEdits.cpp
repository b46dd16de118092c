// Edits of a range of session time rather than of whole clips: opening empty time on every clip
// track, lifting a range out of one clip (for ripple edits and cuts), and silencing the clips
// under the time selection through their gain's keyframes.

#include "Multitrack/Document/SessionTimeBounds.h"
#include "Multitrack/Document/MultitrackDocument.h"

#include <algorithm>
#include <map>

#include "Localization/LocString.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Multitrack/Clips/private/RippleSupport.h"
#include "Multitrack/Tracks/private/SessionDurationAction.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"
#include "hbe/ClipContainer.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"
#include "zvundo/MultiAction.h"

namespace app {

// Opens a gap of `length` at `position`. Clips across the position are split, those starting at or
// after it move on, and automation, markers and the session's duration follow. The work is
// gathered as actions first and posted together at the end, so a refusal returns false with
// nothing changed. True does not promise a change: it is also returned when no action was
// gathered.
bool MultitrackDocument::InsertTime(int64_t position, int64_t length)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor =
        sequence ? MultitrackSequenceEditor::Create(sequence) : nullptr;
    if (length == 0 || !editor)
        return false;
    std::vector<TrackPtr> tracks;
    GetClipTracks(tracks, true);
    // Refused when it would take a time of the session past its bound: no clip, curve or marker
    // moved by it can overflow.
    if (length < 0 || length > kFarthestSessionTime || position != ClampedSessionTime(position))
        return false;
    // Takes the latest of the position, the session's duration and every clip's end, so a clip
    // reaching past the duration still counts towards the bound.
    int64_t farthest = std::max<int64_t>(position, sequence->GetDuration());
    for (const TrackPtr& track : tracks)
        if (const auto* container = dynamic_cast<const hbe::ClipContainer*>(track.get()))
            for (const ClipPtr& clip : container->GetClips())
                farthest = std::max(farthest, clip->GetEndTime());
    // Subtracting from the bound cannot overflow, since `length` is known by now to lie between 1
    // and the bound; adding it to `farthest` could. With a bound of 1000 and a length of 300, a
    // farthest time of 700 passes and 701 is refused.
    if (farthest > kFarthestSessionTime - length)
        return false;
    std::vector<ActionPtr> actions;
    ClipList newlySelected;
    // The right piece of each clip cut at the position: a clip moved on that crossfades with the
    // cut clip's tail crossfades with the piece now, which moves with it.
    std::map<const hbe::Clip*, MultitrackSequenceEditor::AudioClipPtr> rightPieces;
    for (const TrackPtr& track : tracks) {
        if (const auto* container = dynamic_cast<const hbe::ClipContainer*>(track.get()))
            for (const ClipPtr& clip : container->GetClips()) {
                const int64_t start = clip->GetStartTime(), end = clip->GetEndTime();
                // Strict at both ends, so no empty piece is cut. A clip from 100 to 200 is split
                // at 150, moves whole when the position is 100, and stays put when it is 200.
                if (start < position && position < end) {
                    MultitrackSequenceEditor::AudioClipPtr piece;
                    const ActionPtr split = editor->CreateSplitClipAction(clip, track, position, length, piece, true, true);
                    // A clip that cannot be split is passed over while the rest of the edit goes
                    // on. It gets no entry in `rightPieces`, so a clip crossfading with its tail
                    // moves through DoRipple instead.
                    if (!split || !piece)
                        continue;
                    actions.push_back(split);
                    // Only clips visited after this one can find the entry, so the lookup below
                    // relies on the container listing a cut clip before the clip that fades in
                    // over its tail.
                    rightPieces[clip.get()] = piece;
                    GroupPtr group;
                    // The join comes after the split in the list because it works on the piece
                    // that the split brings in.
                    if (GetGroupFromClip(clip, group))
                        if (const ActionPtr join = editor->CreateAddClipToGroupAction(group, piece))
                            actions.push_back(join);
                    if (mClipSelectionManager->IsSelected(clip))
                        newlySelected.push_back(piece);
                } else if (start >= position) {
                    const auto* audio = dynamic_cast<const hbe::AudioClip*>(clip.get());
                    const auto piece = audio ? rightPieces.find(audio->PeekHeadCrossfadeClip()) : rightPieces.end();
                    // With a length of 50, a clip from 150 to 400 goes to 200 to 450 and takes the
                    // piece as its head partner in the same move. A clip locked in time is left to
                    // DoRipple, which may give no action.
                    if (piece != rightPieces.end() && !clip->IsLockedInTime()) {
                        const boost::intrusive_ptr<hbe::ClipMove> move(new hbe::ClipMove(clip, track));
                        move->newStartTime = start + length;
                        move->newEndTime = end + length;
                        move->newHeadCrossfadeClip = piece->second;
                        actions.push_back(editor->CreateMoveClipsAction({move}));
                    } else if (const ActionPtr move = DoRipple(clip, length, false)) {
                        actions.push_back(move);
                    }
                }
            }
        DoTrackAutomationRipple(actions, track, position, length, false);
    }
    // An old length of 0 becoming `length` describes pure insertion: an empty range at the
    // position grows and no marker time is taken away.
    if (!ripple::MarkersLockedToTimeLine())
        if (const ActionPtr markers = ripple::MarkerTimeAction(mAsset, position, 0, length, GetAudioSampleRate()))
            actions.push_back(markers);
    // Clips pushed past the end lengthen the session in the same entry.
    if (!actions.empty())
        actions.push_back(new GrowSessionDurationAction(sequence));
    // Undo falls back to this selection; the pieces not yet in the session are left out then.
    if (!newlySelected.empty())
        mClipSelectionManager->ReplaceSelection(newlySelected, false);
    PostRippleAction(actions, GetLocString("$$$/hvi/TrackContainerView/InsertTime=Insert Time"),
                     kHistoryActionType_InsertTime);
    return true;
}

// Builds the action that takes the range out of the clip but does not post it; that is left to the
// caller. What remains of the clip is appended to `pieces`, or the clip itself to `removed`, so
// one pair of lists can gather the results of many calls. Null means nothing was lifted and both
// lists are as they were. The selection, however, may already change here, before the action is
// posted.
MultitrackDocument::ActionPtr MultitrackDocument::LiftRegion(const ClipPtr& clip, ClipList& pieces, ClipList& removed,
                                                             int64_t start, int64_t length, bool ripple)
{
    if (length == 0 || !clip)
        return nullptr;
    if (const auto* audio = dynamic_cast<const hbe::AudioClip*>(clip.get()); audio && audio->IsArmedForRecord())
        return nullptr;
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor =
        sequence ? MultitrackSequenceEditor::Create(sequence) : nullptr;
    if (!editor)
        return nullptr;
    ClipList newClips;
    bool removedWhole = false;
    ActionPtr action = editor->CreateLiftAction(clip, start, length, newClips, removedWhole, ripple);
    if (!action)
        return nullptr;
    // Null entries must go first: the size tests below and the use of back() count on every entry
    // being a real clip.
    newClips.erase(std::remove(newClips.begin(), newClips.end(), ClipPtr()), newClips.end());
    // A single remaining piece needs neither step. With more, the selection of the clip passes to
    // all the pieces, and the last one joins its group.
    if (newClips.size() > 1) {
        if (mClipSelectionManager->IsSelected(clip))
            mClipSelectionManager->ReplaceSelection(newClips, false);
        GroupPtr group;
        if (GetGroupFromClip(clip, group)) {
            // The wrapper borrows the lift's name and type, so the history shows the same entry as
            // for an ungrouped clip. The lift is added before the join, which needs the piece it
            // makes.
            const boost::intrusive_ptr<zvundo::MultiAction> multi(new zvundo::MultiAction(action->GetActionString()));
            multi->SetActionType(action->GetActionType());
            multi->AddAction(action);
            if (const ActionPtr join = editor->CreateAddClipToGroupAction(group, newClips.back()))
                multi->AddAction(join);
            action = multi;
        }
    }
    // An empty list alone is not taken as a removal; the editor must also have reported that the
    // whole clip went.
    if (newClips.empty() && removedWhole)
        removed.push_back(clip);
    pieces.insert(pieces.end(), newClips.begin(), newClips.end());
    return action;
}

// Lifts the time selection without ripple. An empty selection gives null, through the zero length
// check in LiftRegion.
MultitrackDocument::ActionPtr MultitrackDocument::LiftSelection(const ClipPtr& clip, ClipList& pieces,
                                                                ClipList& removed)
{
    return LiftRegion(clip, pieces, removed, GetSelectionLeft(), GetSelectionLength(), false);
}

// Edits the clip gain of each audio clip under the time selection, gathering the changes in one
// multi-action, then syncs the gain parameters of the clips it met. `selectedOnly` narrows the
// edit, not the sync.
void MultitrackDocument::SilenceTimeSelection(bool selectedOnly)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!sequence)
        return;
    const int64_t left = GetSelectionLeft(), right = left + GetSelectionLength();
    const boost::intrusive_ptr<MultitrackDocument> self(this);
    const boost::intrusive_ptr<zvundo::MultiAction> multi(
        new zvundo::MultiAction(GetLocString("$$$/app/MultitrackDocument/SilenceTimeSelection=Silence Clips")));
    // Made before any clip is edited, so that undo returns to the state from before the silencing.
    multi->SetBeforeRestorer(new MultitrackDocumentStateRestorer(self));
    std::vector<boost::intrusive_ptr<hbe::AudioClip>> inside;
    const auto group = sequence->GetAudioTrackGroup();
    for (auto track = group->AudioClipTrackBegin(); track != group->AudioClipTrackEnd(); ++track)
        for (const ClipPtr& clip : (*track)->GetClips()) {
            auto* audio = dynamic_cast<hbe::AudioClip*>(clip.get());
            // A clip touching the range at one edge counts as inside.
            if (!audio || clip->GetEndTime() < left || clip->GetStartTime() > right)
                continue;
            // Kept before the selection test, so unselected clips in the range are synced too. For
            // a range from 100 to 200, a clip ending at exactly 100 is in and one ending at 99 is
            // not.
            inside.emplace_back(audio);
            if (!selectedOnly || mClipSelectionManager->IsSelected(clip))
                ApplyEffectComponentOnClip(audio, left, right, hbe::kComponentSlot_ClipGain, *multi, false);
        }
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    // An edit that gathered nothing leaves no entry in the history. The after-restorer is made
    // only once the action is posted, so it takes the state that the edit left.
    if (!multi->empty() && undoer) {
        multi->SetActionType(kHistoryActionType_Silence);
        undoer->PostAction(multi);
        multi->SetAfterRestorer(new MultitrackDocumentStateRestorer(self));
    }
    // Runs whether or not an entry was posted.
    for (const boost::intrusive_ptr<hbe::AudioClip>& clip : inside)
        SyncParametersOnClip(clip, hbe::kComponentSlot_ClipGain);
}

} // namespace app

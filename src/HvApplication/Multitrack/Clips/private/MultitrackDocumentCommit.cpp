// MultitrackDocument: a finished drag becomes one undo entry. Moves and copies (clips dropped on a
// bus get a new clip track in its place), edge trims, fade handles (a crossfade partner's edge
// follows in the same entry) and the slip of a clip's content.

#include <algorithm>
#include <map>

#include "Localization/LocString.h"
#include "Multitrack/Editors/AudioClipEditor.h"
#include "Multitrack/Clips/ClipCopyType.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Multitrack/Tracks/private/MultitrackDocumentTrackSupport.h"
#include "Multitrack/Tracks/private/SessionDurationAction.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/MultiUndoer.h"
#include "Undo/PlaybackSafeMultiAction.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrack.h"
#include "hbe/Clip.h"
#include "hbe/ClipContainer.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"

namespace app {

namespace {

using ClipMovePtr = boost::intrusive_ptr<hbe::ClipMove>;

// Lets FadeClips leave out the fade action when a handle ends where it began.
bool SameFade(const hbe::FadeParams& a, const hbe::FadeParams& b)
{
    return a.beginOffset == b.beginOffset && a.endOffset == b.endOffset && a.shape == b.shape;
}

} // namespace

// Builds every action first and posts them as one compound entry at the end. The early returns all
// lie before the post, so a step that fails leaves no entry in the history.
void MultitrackDocument::MoveClips(const ClipMoveList& moves, const TrackClipMoves& staying,
                                   std::vector<GroupPtr>& groups, int32_t copyType)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!sequence)
        return;
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor = MultitrackSequenceEditor::Create(sequence);
    const bool copying = IsCopyingClipCopyType(copyType);
    // This copies the list but not the records it points to, so redirecting newTrack below also
    // shows in the caller's records.
    const ClipMoveList records = moves;

    // Clips dropped on a track that holds no clips (a bus, the master) go to a new clip track in
    // its place, one per such track.
    ClipList clips;
    std::map<TrackPtr, boost::intrusive_ptr<hbe::AudioClipTrack>> newTracks;
    std::vector<ActionPtr> insertions;
    for (const ClipMovePtr& move : records) {
        clips.push_back(move->clip);
        // A record without a new track, or whose target already holds clips, needs no track made
        // for it.
        if (!move->newTrack || dynamic_cast<const hbe::ClipContainer*>(move->newTrack.get()))
            continue;
        // The new track takes its audio format from the track the clip was last headed for; if
        // that is not an audio track, the whole move is given up.
        const auto* from = dynamic_cast<const hbe::AudioTrack*>(move->previousDestinationTrack.get());
        if (!from)
            return;
        // Keyed by the track the clips were dropped on. Three clips dropped on one bus make one
        // new track and one insertion, and all three records then point to that track.
        auto made = newTracks.find(move->newTrack);
        if (made == newTracks.end()) {
            const boost::intrusive_ptr<hbe::AudioClipTrack> track =
                hbe::AudioClipTrack::Create(from->GetAudioFormat(), GetNewClipTrackName());
            ApplyRandomTrackColor(track);
            track->SetHeight(GetDefaultTrackHeight());
            track->SetAutomationVisibilityState(GetDefaultTrackAutomationVisibility());
            // Using the index of the track that was dropped on puts the new track in that place.
            const ActionPtr insertion = editor->CreateInsertAudioClipTrackAction(track, move->newTrack->GetIndex());
            if (!insertion)
                return;
            insertions.push_back(insertion);
            made = newTracks.emplace(move->newTrack, track).first;
        }
        move->newTrack = made->second;
    }

    // Created only after the loop, when the records name the tracks the clips will really go to.
    const ActionPtr main = copying ? editor->CreateCopyClipsAction(records, copyType == kClipCopyType_CopyUnique)
                                   : editor->CreateMoveClipsAction(records);
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    if (!undoer || !main)
        return;
    const boost::intrusive_ptr<MultitrackDocument> self(this);
    // For a copy, the selection is cleared before the before restorer is made, and the after
    // restorer follows once the copies are selected. A plain move does not touch the clip
    // selection here. Both restorers belong to the main action, not to the compound.
    if (copying) {
        mClipSelectionManager->DeselectAll();
        main->SetBeforeRestorer(new MultitrackDocumentStateRestorer(self));
    }
    const boost::intrusive_ptr<PlaybackSafeMultiAction> compound(new PlaybackSafeMultiAction(main->GetActionString()));
    compound->SetActionType(main->GetActionType());
    // The insertions go first, because the main action puts clips on tracks that must already be
    // in the sequence.
    for (const ActionPtr& insertion : insertions)
        compound->AddAction(insertion);
    compound->AddAction(main);
    // Crossfade partners that did not move still need fades that fit the new overlap; adding them
    // here makes them undo together with the move.
    AddFadeInActionsForMovedPartners(staying, compound);
    // The groups of the copies were made with them; they enter the session with the entry.
    mClipGroupManager->DeselectItems(groups);
    for (const GroupPtr& group : groups)
        if (const ActionPtr grouping = editor->CreateGroupClipsAction(mClipGroupManager, group))
            compound->AddAction(grouping);
    // Added last, after the actions that give the clips their new places.
    compound->AddAction(new GrowSessionDurationAction(sequence));
    undoer->PostAction(compound);
    if (copying) {
        mClipSelectionManager->ReplaceSelection(clips, true);
        main->SetAfterRestorer(new MultitrackDocumentStateRestorer(self));
        SetUniqueClipsInProcess(clips);
    }
}

// Follows the same pattern as MoveClips, without new tracks, groups or selection changes. The flag
// is handed on unchanged to the trim action.
void MultitrackDocument::TrimClips(const ClipMoveList& moves, const TrackClipMoves& staying, bool flag)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    if (!sequence || !undoer)
        return;
    // The records carry the fades worked out for their new edges.
    const ActionPtr trim = MultitrackSequenceEditor::Create(sequence)->CreateTrimClipsAction(moves, flag, true);
    if (!trim)
        return;
    const boost::intrusive_ptr<PlaybackSafeMultiAction> compound(new PlaybackSafeMultiAction(trim->GetActionString()));
    compound->SetActionType(trim->GetActionType());
    compound->AddAction(trim);
    // The staying partners' fades join the trim's entry, so undoing it does not leave them matched
    // to edges that are gone.
    AddFadeInActionsForMovedPartners(staying, compound);
    compound->AddAction(new GrowSessionDurationAction(sequence));
    undoer->PostAction(compound);
}

// The staying records are not used: a partner's record is built here from the partner clip itself,
// for each handle that was dragged.
void MultitrackDocument::FadeClips(const ClipMoveList& moves, const TrackClipMoves& /*staying*/, bool fadeIn)
{
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    if (!undoer)
        return;
    const boost::intrusive_ptr<PlaybackSafeMultiAction> compound(new PlaybackSafeMultiAction(
        GetLocString(fadeIn ? "$$$/app/AudioClipEditor/AdjustFadeIn=Adjust Fade In"
                            : "$$$/app/AudioClipEditor/AdjustFadeOut=Adjust Fade Out")));
    compound->SetActionType(fadeIn ? kHistoryActionType_ApplyAudioFadeIn : kHistoryActionType_ApplyAudioFadeOut);
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!sequence)
        return;
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor = MultitrackSequenceEditor::Create(sequence);

    for (const ClipMovePtr& move : moves) {
        // Clips of another kind get no fade action and are skipped without ending the loop.
        const boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip =
            dynamic_cast<hbe::AudioSourceSequenceClip*>(move->clip.get());
        const boost::intrusive_ptr<AudioClipEditor> clipEditor = clip ? AudioClipEditor::Create(clip) : nullptr;
        if (!clipEditor)
            continue;
        if (!fadeIn) {
            // Read from the clip before anything is posted; it serves as the old value of the fade
            // action and as the base for the partner's shift.
            const hbe::FadeParams current = clip->GetFadeOutParams();
            const bool changed = !SameFade(current, move->newFadeOut);
            const boost::intrusive_ptr<hbe::AudioClip> partner = clip->GetTailCrossfadeClip();
            if (partner) {
                // The partner's head follows the handle.
                const ClipMovePtr follow(new hbe::ClipMove(partner, sequence->TrackForClip(partner)));
                // Start and content in point move by the same amount, so the partner's audio stays
                // where it was in time and only its edge moves. With a shift of -50, a partner
                // starting at 1000 with in point 300 gets 950 and 250.
                const int64_t shift = move->newFadeOut.beginOffset - current.beginOffset;
                follow->newStartTime += shift;
                follow->newContentInPoint += shift;
                // Needs the shifted start in the record, and must run before the actions below,
                // which take their new fades and links from it.
                editor->UpdateTrimmedFades(follow, true);
                compound->AddAction(editor->CreateTrimClipsAction({follow}, true, false));
                // The trim covers the partner's head; its fade-out and tail link are taken from
                // the same record and set by an action of their own.
                if (const boost::intrusive_ptr<AudioClipEditor> partnerEditor = AudioClipEditor::Create(partner))
                    compound->AddAction(partnerEditor->CreateSetFadeOutAction(follow->oldFadeOut, follow->newFadeOut,
                                                                              follow->oldTailCrossfadeClip,
                                                                              follow->newTailCrossfadeClip, false));
            }
            // The partner is given as both old and new link, so the crossfade link stays and only
            // the fade changes.
            if (changed)
                compound->AddAction(clipEditor->CreateSetFadeOutAction(current, move->newFadeOut, partner, partner, false));
        } else {
            const hbe::FadeParams current = clip->GetFadeInParams();
            const bool changed = !SameFade(current, move->newFadeIn);
            const boost::intrusive_ptr<hbe::AudioClip> partner = clip->GetHeadCrossfadeClip();
            if (partner) {
                // The partner's tail follows the handle.
                const ClipMovePtr follow(new hbe::ClipMove(partner, sequence->TrackForClip(partner)));
                // Only the end moves here; the start and the content in point stay. If the fade's
                // end offset goes from 100 to 140, the partner ends 40 later.
                follow->newEndTime += move->newFadeIn.endOffset - current.endOffset;
                editor->UpdateTrimmedFades(follow, false);
                compound->AddAction(editor->CreateTrimClipsAction({follow}, false, false));
            }
            if (changed)
                compound->AddAction(clipEditor->CreateSetFadeInAction(current, move->newFadeIn, partner, partner, false));
        }
    }
    // Posted after the loop, so several clips faded in one gesture are undone in one step.
    undoer->PostAction(compound);
}

void MultitrackDocument::SlipClip(ClipPtr clip, int64_t offset)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    if (!clip || !sequence || !undoer)
        return;
    // The content slides under the edges, never before its source's start nor, unless the clip
    // loops, past its end.
    int64_t inPoint = clip->GetContentInPoint() + offset;
    const auto* audio = dynamic_cast<const hbe::AudioClip*>(clip.get());
    // The furthest in point that still fills the clip. With a source of 1000 and a clip of 400 the
    // room is 600, so in point 500 slipped by 200 stops at 600, and slipped by -800 stops at 0.
    const int64_t room = clip->GetSourceContentDuration() - clip->GetDuration();
    // A clip longer than its source has negative room, and the upper limit is then not applied.
    if ((!audio || !audio->IsLooped()) && room >= 0)
        inPoint = std::min(inPoint, room);
    inPoint = std::max<int64_t>(inPoint, 0);
    // When no action comes back, nothing is posted.
    if (const ActionPtr slip = MultitrackSequenceEditor::Create(sequence)->CreateSlipClipAction(clip, inPoint))
        undoer->PostAction(slip);
}

} // namespace app

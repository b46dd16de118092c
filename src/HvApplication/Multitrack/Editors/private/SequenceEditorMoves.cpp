// MultitrackSequenceEditor: moving clips, trimming their heads and tails, slipping their content,
// and the fade fields of trim records.

#include <algorithm>
#include <unordered_map>

#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Clips/private/ClipFadeSides.h"
#include "Multitrack/Clips/private/ClipMoveActions.h"
#include "Multitrack/Editors/private/SequenceEditorFrame.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/PlaybackSafeMultiAction.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"

namespace app {

namespace {

// Turns clip move records into undoable actions and works out the fades those records carry. The
// caller sets a record's new times, UpdateTrimmedFades derives the new fades from the time
// differences, and UpdateCrossfadedClipsInTrimInfo then ends crossfade links that the new times no
// longer allow. This has to happen before CreateTrimClipsAction is called with fades, since it
// uses the fade fields as they stand. The two update methods write to the records only; the clips
// keep their state.
const char* const kMoveClipsName = "$$$/app/MultitrackSequenceEditor/MoveClips=Move Clips";
const char* const kTrimClipsName = "$$$/app/MultitrackSequenceEditor/TrimClips=Trim Clips";
const char* const kSlipClipName = "$$$/app/MultitrackSequenceEditor/SlipClip=Slip Clip";

} // namespace

MultitrackSequenceEditor::ActionPtr MultitrackSequenceEditor::CreateMoveClipsAction(const ClipMoveList& moves)
{
    const zvcore::UTF16String name = EditorActionName(kMoveClipsName);
    boost::intrusive_ptr<PlaybackSafeMultiAction> compound(new PlaybackSafeMultiAction(name));
    compound->SetActionType(kHistoryActionType_MoveClips);
    // One action carries all the moves, and the fade actions follow it record by record. The
    // shared compound makes the whole edit a single undo step.
    compound->AddAction(new MoveClipsAction(name, mSequence, moves));
    for (const auto& move : moves)
        AddFadeActions(*compound, *move);
    return compound;
}

MultitrackSequenceEditor::ActionPtr MultitrackSequenceEditor::CreateTrimClipsAction(const ClipMoveList& moves,
                                                                                    bool headTrim, bool withFades)
{
    const zvcore::UTF16String name = EditorActionName(kTrimClipsName);
    boost::intrusive_ptr<PlaybackSafeMultiAction> compound(new PlaybackSafeMultiAction(name));
    compound->SetActionType(headTrim ? kHistoryActionType_TrimClipHeads : kHistoryActionType_TrimClipTails);
    compound->AddAction(new TrimClipsAction(name, mSequence, moves, headTrim));
    // Without fades the caller has to deal with them itself, as CreateSplitClipAction does by
    // adding its own fade and link action after the trim.
    if (withFades)
        for (const auto& move : moves)
            AddFadeActions(*compound, *move);
    return compound;
}

MultitrackSequenceEditor::ActionPtr MultitrackSequenceEditor::CreateSlipClipAction(const ClipPtr& clip,
                                                                                   int64_t contentInPoint)
{
    // Only the content in point is changed in this record, so the clip keeps its place and length
    // while other content shows through. No fade action is added.
    ClipMovePtr move(new hbe::ClipMove(clip, mSequence->TrackForClip(clip)));
    move->newContentInPoint = contentInPoint;
    return new SlipClipAction(EditorActionName(kSlipClipName), mSequence, {move});
}

void MultitrackSequenceEditor::UpdateTrimmedFades(const ClipMovePtr& move, bool headTrim)
{
    auto* clip = dynamic_cast<hbe::AudioClip*>(move->clip.get());
    if (!clip)
        return;
    // Moving the start from 1000 to 1300 with the content staying in place gives a startShift of
    // -300 and an inPointShift of 300.
    const int64_t startShift = move->oldStartTime - move->newStartTime;
    const int64_t inPointShift = move->newContentInPoint - move->oldContentInPoint;

    if (headTrim) {
        // Fade offsets count from the clip's start, so content cut from the head shortens the
        // fade-in. With the end unmoved, a fade-in ending at 1000 ends at 700 after a cut of 300,
        // and at 0 after a cut of 1200.
        hbe::FadeParams fadeIn = clip->GetFadeInParams();
        if (!clip->HasFadeIn())
            fadeIn.endOffset = 0;
        else if (move->newEndTime < move->oldEndTime)
            fadeIn.endOffset += startShift;
        else
            fadeIn.endOffset = fadeIn.endOffset > inPointShift ? fadeIn.endOffset - inPointShift : 0;
        fadeIn.beginOffset = 0;
        move->oldFadeIn = clip->GetFadeInParams();
        move->newFadeIn = fadeIn;
        move->oldHeadCrossfadeClip = move->newHeadCrossfadeClip = clip->GetHeadCrossfadeClip();

        // An empty fade-out stands at the clip's end, whatever offset it was stored at.
        hbe::FadeParams fadeOut = FadeOutAtEnd(*clip);
        // A head trim that also pulls the end in (a lift or split closing a gap) moves the content
        // by the end's shift as well: the fade-out keeps its length and ends at the new end.
        const int64_t contentShift = move->newEndTime < move->oldEndTime ? move->oldEndTime - move->newEndTime : 0;
        if (contentShift == 0)
            fadeOut.endOffset += startShift;
        else
            fadeOut.endOffset = move->newEndTime - move->newStartTime;
        // With the end unmoved, a cut of 300 turns a fade-out of 8000 to 10000 into 7700 to 9700.
        // If a clip at 1000 to 11000 becomes 500 to 10000, the shifts are 500 and 1000, and the
        // same fade becomes 7500 to 9500. The lower bound keeps the fade-out from beginning before
        // the fade-in ends.
        fadeOut.beginOffset = std::max(fadeOut.beginOffset + startShift - contentShift, fadeIn.endOffset);
        move->oldFadeOut = clip->GetFadeOutParams();
        move->newFadeOut = fadeOut;
        move->oldTailCrossfadeClip = move->newTailCrossfadeClip = clip->GetTailCrossfadeClip();
    } else {
        // GetDuration has to be the length before the trim, so this must run before the trim is
        // applied. With a length of 10000 and a fade-out beginning at 8000, pulling the end in by
        // 1500 leaves a fade of 8000 to 8500; pulling it in by 3000 leaves an empty one at 7000.
        const int64_t duration = (move->newEndTime - move->oldEndTime) + clip->GetDuration();
        hbe::FadeParams fadeOut = clip->GetFadeOutParams();
        if (fadeOut.beginOffset > duration || !clip->HasFadeOut())
            fadeOut.beginOffset = duration;
        fadeOut.endOffset = duration;
        move->oldFadeOut = clip->GetFadeOutParams();
        move->newFadeOut = fadeOut;
        move->oldTailCrossfadeClip = move->newTailCrossfadeClip = clip->GetTailCrossfadeClip();

        move->oldFadeIn = move->newFadeIn = clip->GetFadeInParams();
        move->oldHeadCrossfadeClip = move->newHeadCrossfadeClip = clip->GetHeadCrossfadeClip();
        // A fade-in never runs into the fade-out.
        if (move->newFadeIn.endOffset > fadeOut.beginOffset)
            move->newFadeIn.endOffset = fadeOut.beginOffset;
    }
    // The list holds a pointer to the same record, so although it is passed by value, the changes
    // made there reach `move`.
    UpdateCrossfadedClipsInTrimInfo({move});
}

void MultitrackSequenceEditor::UpdateCrossfadedClipsInTrimInfo(ClipMoveList moves)
{
    // The first record of each clip, so that a partner moving in the same list is judged by its
    // new times without a scan per record.
    std::unordered_map<const hbe::Clip*, const hbe::ClipMove*> recordOf;
    recordOf.reserve(moves.size());
    for (const auto& move : moves)
        recordOf.emplace(move->clip.get(), move.get());
    // A partner without a record in the list is judged by the times it has now.
    auto timesOf = [&](const hbe::AudioClip& partner, int64_t& start, int64_t& end) {
        const auto found = recordOf.find(&partner);
        if (found != recordOf.end()) {
            start = found->second->newStartTime;
            end = found->second->newEndTime;
        } else {
            start = partner.GetStartTime();
            end = partner.GetEndTime();
        }
    };

    for (const auto& move : moves) {
        const int64_t s = move->newStartTime, e = move->newEndTime;
        if (move->newHeadCrossfadeClip) {
            int64_t ps = 0, pe = 0;
            timesOf(*move->newHeadCrossfadeClip, ps, pe);
            // The partner must begin before this clip and end inside it, and all comparisons are
            // strict. A partner at 0 to 5000 fits a clip at 4000 to 9000, but once the clip starts
            // at 5000 they merely touch and the link ends.
            if (!(ps < s && s < pe && pe < e)) {
                move->newHeadCrossfadeClip = nullptr;
                // The fade belonged to the crossfade, so it is emptied with the link. Only this
                // record changes; the partner's own link is judged by its own record, if it has
                // one.
                move->newFadeIn.endOffset = move->newFadeIn.beginOffset;
            }
        }
        if (move->newTailCrossfadeClip) {
            int64_t ps = 0, pe = 0;
            timesOf(*move->newTailCrossfadeClip, ps, pe);
            // The mirror case: the partner must begin inside this clip and end after it. The
            // emptied fade-out collapses onto its end offset, so it stays at the clip's end.
            if (!(s < ps && ps < e && e < pe)) {
                move->newTailCrossfadeClip = nullptr;
                move->newFadeOut.beginOffset = move->newFadeOut.endOffset;
            }
        }
    }
}

} // namespace app

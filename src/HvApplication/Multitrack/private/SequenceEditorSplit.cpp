// MultitrackSequenceEditor: splitting one clip, splitting many at many times, the razor, and
// lifting a region out of a clip.

#include <utility>

#include "Multitrack/AudioClipEditor.h"
#include "Multitrack/MultitrackSequenceEditor.h"
#include "Multitrack/private/CrossfadePartner.h"
#include "Multitrack/private/SequenceEditorFrame.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/PlaybackSafeAction.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"
#include "zvundo/MultiAction.h"

namespace app {

namespace {

// Serves as both the text and the action type of a single split, and does not go through
// EditorActionName as the two names below do.
const char16_t* const kSplitClipName = u"Private Split Clip";
const char* const kSplitClipsName = "$$$/app/MultitrackSequenceEditor/SplitClips=Split Clips";
const char* const kRazorName = "$$$/app/MultitrackSequenceEditor/Razor=Razor";

// A fade-in of zero length: begin and end both lie at the clip's start. It is given to the right
// part, and to a partner that loses its crossfade.
hbe::FadeParams EmptyFadeIn()
{
    hbe::FadeParams fade;
    fade.beginOffset = 0;
    fade.endOffset = 0;
    fade.fadeIn = true;
    fade.logarithmic = false;
    fade.shape = 0;
    fade.verticalModifier = 0.0f;
    fade.symmetricLink = false;
    return fade;
}

/// The tail crossfade partner of a split clip changes hands at build time: it links to the right
/// part (or, moved off by a gap, to nothing). The left part's fade-out action unlinks the partner
/// from the clip only when it finds it linked there, which after an undo it does; this child,
/// after that action, puts the hand-over in place again on every redo, and takes it back on undo
/// so that the partner links to the clip as before the split.
class SplitCrossfadeHandOverAction : public PlaybackSafeAction {
public:
    using ClipPtr = boost::intrusive_ptr<hbe::AudioClip>;

    // The state after the split is read from the two clips, so construct this only once their
    // links and fades have been set. The state before it has been overwritten by then, which is
    // why the caller passes it in.
    SplitCrossfadeHandOverAction(ClipPtr rightPart, ClipPtr partner, ClipPtr partnerOldHead,
                                 const hbe::FadeParams& partnerOldFadeIn)
        : PlaybackSafeAction(true, false, kSplitClipName),
          mRightPart(std::move(rightPart)),
          mPartner(std::move(partner)),
          mRightPartTail(mRightPart->GetTailCrossfadeClip()),
          mPartnerHead(mPartner->GetHeadCrossfadeClip()),
          mPartnerFadeIn(mPartner->GetFadeInParams()),
          mPartnerOldHead(std::move(partnerOldHead)),
          mPartnerOldFadeIn(partnerOldFadeIn)
    {
        SetActionType(kSplitClipName);
    }

protected:
    // If the gap broke the crossfade, both stored links are null and the stored fade is the empty
    // one, so redo clears the links that undo had put back.
    void RedoSelf() override
    {
        mRightPart->SetTailCrossfadeClip(mRightPartTail);
        mPartner->SetHeadCrossfadeClip(mPartnerHead);
        mPartner->SetFadeInParams(mPartnerFadeIn);
    }
    void UndoSelf() override
    {
        // The right part lets go of the partner as well, so that after an undo only the original
        // clip is crossfaded with it.
        mRightPart->SetTailCrossfadeClip(nullptr);
        mPartner->SetHeadCrossfadeClip(mPartnerOldHead);
        mPartner->SetFadeInParams(mPartnerOldFadeIn);
    }

private:
    // These two must stay declared ahead of the members below, whose initializers read from them
    // after the constructor's parameters have been moved away.
    ClipPtr mRightPart;
    ClipPtr mPartner;
    // As the split left them.
    ClipPtr mRightPartTail;
    ClipPtr mPartnerHead;
    hbe::FadeParams mPartnerFadeIn;
    // As they were before it.
    ClipPtr mPartnerOldHead;
    hbe::FadeParams mPartnerOldFadeIn;
};

} // namespace

// Builds a compound that trims the clip to its left part and adds a clone as the right part. The
// clone and the tail crossfade partner are changed here at build time. Take a clip from 100 to
// 500, split at 200 with a gap of 50: the right part runs from 250 to 500 by default, from 200 to
// 450 with closeGap, and from 250 to 550 with shiftRightPart, which overrides closeGap.
MultitrackSequenceEditor::ActionPtr
MultitrackSequenceEditor::CreateSplitClipAction(const ClipPtr& clip, const boost::intrusive_ptr<hbe::Track>& track,
                                                int64_t time, int64_t gapLength, AudioClipPtr& rightPart,
                                                bool closeGap, bool shiftRightPart)
{
    // The split must lie strictly inside: a clip from 100 to 200 cannot be split at 100 or at 200.
    // On this return rightPart keeps whatever the caller had in it.
    if (!clip || !(clip->GetStartTime() < time && time < clip->GetEndTime()))
        return nullptr;
    boost::intrusive_ptr<zvundo::MultiAction> compound(new zvundo::MultiAction(kSplitClipName));
    compound->SetActionType(kSplitClipName);

    // The left part ends at the split.
    ClipMovePtr left(new hbe::ClipMove(clip, track));
    left->newEndTime = time;
    // The flag tells which edge moved: in this file false goes with a moved end and true with a
    // moved start.
    UpdateTrimmedFades(left, false);
    compound->AddAction(CreateTrimClipsAction({left}, false, false));

    // The right part: the clip as it is (fades, state, rack and all), so that it sounds as the
    // clip did; its links are set below.
    ClipPtr clone = clip->Clone(true);
    auto* audio = dynamic_cast<hbe::AudioClip*>(clip.get());
    auto* audioClone = dynamic_cast<hbe::AudioClip*>(clone.get());
    boost::intrusive_ptr<hbe::AudioClip> partner = audio ? audio->GetTailCrossfadeClip() : nullptr;
    if (audio && audioClone && partner) {
        // The clone needs the link and its fade-out before the ClipMove is made from it, since the
        // tail link is later taken from that move.
        audioClone->SetFadeOutParams(audio->GetFadeOutParams());
        audioClone->SetTailCrossfadeClip(partner);
    }
    // Both are copied now because the partner is changed further down, and undo needs the earlier
    // values.
    const boost::intrusive_ptr<hbe::AudioClip> partnerOldHead = partner ? partner->GetHeadCrossfadeClip() : nullptr;
    const hbe::FadeParams partnerOldFadeIn = partner ? partner->GetFadeInParams() : hbe::FadeParams();

    ClipMovePtr right(new hbe::ClipMove(clone, track));
    right->newStartTime = time;
    // The content start advances as far as the clip's start does, so the audio stays where it was
    // in time: 100 to 200 skips 100.
    right->newContentInPoint += time - right->oldStartTime;
    if (!shiftRightPart) {
        if (closeGap)
            right->newEndTime -= gapLength;
        else
            right->newStartTime += gapLength;
        // The gap's content is skipped in both cases. Only its place differs: closeGap pulls the
        // remainder to the split, otherwise the remainder stays where it was.
        right->newContentInPoint += gapLength;
    }
    UpdateTrimmedFades(right, true);
    const int64_t offset = shiftRightPart ? gapLength : 0;
    // The shift is added only after the fades are worked out, and to both ends, so it changes
    // neither the length nor the content start.
    clone->SetTimes(right->newStartTime + offset, right->newEndTime + offset, right->newContentInPoint);

    // Stays null unless the clone is a sequence clip and the track is an audio clip track, the one
    // pairing that can be added below.
    rightPart = nullptr;
    auto* sequenceClone = dynamic_cast<hbe::AudioSourceSequenceClip*>(clone.get());
    ClipTrackPtr clipTrack = dynamic_cast<hbe::AudioClipTrack*>(left->newTrack.get());
    if (sequenceClone && clipTrack) {
        rightPart = sequenceClone;
        compound->AddAction(CreateAddAudioSourceSequenceClipsAction({{rightPart, clipTrack}}));
    }

    if (audio) {
        boost::intrusive_ptr<AudioClipEditor> editor = AudioClipEditor::Create(audio);
        // Fade offsets count from the clip's start, so the split time is converted: 200 in a clip
        // that starts at 100 gives 100.
        const int64_t cut = time - clip->GetStartTime();
        const hbe::FadeParams& fadeIn = audio->GetFadeInParams();
        // Only a fade-in that the cut goes through has to change. With the cut at 100, a fade from
        // 0 to 150 does, while one from 0 to 80 stays as it is.
        if (fadeIn.beginOffset < cut && cut < fadeIn.endOffset)
            compound->AddAction(editor->CreateSetFadeInAction(left->oldFadeIn, left->newFadeIn,
                                                              left->oldHeadCrossfadeClip, left->newHeadCrossfadeClip,
                                                              false));
        // The cut ends without a fade-out.
        left->newFadeOut.beginOffset = left->newFadeOut.endOffset = cut;
        // The new tail link is null because a crossfade at the clip's old end can now belong only
        // to the right part.
        compound->AddAction(
            editor->CreateSetFadeOutAction(left->oldFadeOut, left->newFadeOut, left->oldTailCrossfadeClip, nullptr, false));
    }

    if (audioClone) {
        // The clone brought the original's fade-in and head link along, but those stay with the
        // left part.
        audioClone->SetFadeInParams(EmptyFadeIn());
        audioClone->SetHeadCrossfadeClip(nullptr);
        audioClone->SetFadeOutParams(right->newFadeOut);
        if (partner) {
            if (right->newTailCrossfadeClip) {
                // The right part crossfades into the partner as the clip did.
                hbe::FadeParams fadeIn = MakePartnerFade(right->newFadeOut, true);
                // Fade-out offsets count from the right part's start, but the partner's fade-in
                // begins at its own start, so only the length carries over: 250 to 300 becomes 0
                // to 50.
                fadeIn.endOffset = right->newFadeOut.endOffset - right->newFadeOut.beginOffset;
                fadeIn.beginOffset = 0;
                partner->SetFadeInParams(fadeIn);
                partner->SetHeadCrossfadeClip(audioClone);
            } else {
                // The crossfade did not survive the trim, so both sides are unlinked and the
                // partner starts without a fade.
                audioClone->SetTailCrossfadeClip(nullptr);
                partner->SetFadeInParams(EmptyFadeIn());
                partner->SetHeadCrossfadeClip(nullptr);
            }
            // Has to come after the link changes above, which its constructor reads, and after the
            // fade-out action in the compound.
            compound->AddAction(new SplitCrossfadeHandOverAction(audioClone, partner, partnerOldHead, partnerOldFadeIn));
        }
    }
    return compound;
}

// Cuts each clip at the times that fall inside it and sorts the pieces into segments, keyed by the
// original clip. With times 30 and 60, a clip from 0 to 100 is entered in segment 0, its part from
// 30 in segment 1 and its part from 60 in segment 2. Times must ascend: after a cut the piece
// starts at that time, so an earlier or repeated one no longer falls inside.
MultitrackSequenceEditor::ActionPtr MultitrackSequenceEditor::CreateSplitClipsAction(const ClipList& clips,
                                                                                     const std::vector<int64_t>& times,
                                                                                     Segments& segments)
{
    segments.assign(times.size() + 1, {});
    if (clips.empty() || times.empty()) {
        // Whenever null is returned, segments is left empty too.
        segments.clear();
        return nullptr;
    }
    boost::intrusive_ptr<zvundo::MultiAction> compound(new zvundo::MultiAction(EditorActionName(kSplitClipsName)));
    compound->SetActionType(kHistoryActionType_SplitClips);
    size_t splits = 0;
    const ClipList own = clips;
    for (const ClipPtr& clip : own) {
        // A clip that cannot be split appears in no segment at all.
        if (!clip || !clip->CanSplit())
            continue;
        const boost::intrusive_ptr<hbe::Track> track = mSequence->TrackForClip(clip);
        // Each split's right part is what the next time cuts.
        ClipPtr piece = clip;
        bool placed = false;
        for (size_t i = 0; i < times.size() && piece; ++i) {
            const int64_t t = times[i];
            // The original goes into the segment of the first time after its start: with times 30
            // and 60, a clip that starts at 40 lands in segment 1.
            if (!placed && clip->GetStartTime() < t) {
                segments[i].emplace(clip, clip);
                placed = true;
            }
            if (piece->GetStartTime() < t && t < piece->GetEndTime()) {
                AudioClipPtr right;
                // With a gap of 0 the two parts meet exactly at t.
                compound->AddAction(CreateSplitClipAction(piece, track, t, 0, right, false, false));
                ++splits;
                if (right)
                    segments[i + 1].emplace(clip, right);
                // Null when the split gave no right part, which ends the loop for this clip.
                piece = right;
            }
        }
        // The clip starts at or after the last time, so it belongs to the final segment.
        if (!placed)
            segments.back().emplace(clip, clip);
    }
    if (splits == 0) {
        segments.clear();
        return nullptr;
    }
    return compound;
}

// Wraps a split at a single time under its own name and type. Segment 0 then holds what starts
// before the time, segment 1 what starts at or after it.
MultitrackSequenceEditor::ActionPtr MultitrackSequenceEditor::CreateRazorAction(const ClipList& clips, int64_t time,
                                                                                Segments& segments)
{
    ActionPtr split = CreateSplitClipsAction(clips, {time}, segments);
    if (!split)
        return nullptr;
    boost::intrusive_ptr<zvundo::MultiAction> compound(new zvundo::MultiAction(EditorActionName(kRazorName)));
    compound->SetActionType(kHistoryActionType_Razor);
    compound->AddAction(split);
    return compound;
}

// Takes the region from start to start + length out of one clip. For the region 40 to 60, a clip
// from 0 to 50 loses its end, one from 0 to 100 is split, one from 50 to 100 loses its start, and
// one from 45 to 55 is removed.
MultitrackSequenceEditor::ActionPtr MultitrackSequenceEditor::CreateLiftAction(const ClipPtr& clip, int64_t start,
                                                                               int64_t length, ClipList& touched,
                                                                               bool& removed, bool closeGap)
{
    removed = false;
    if (!clip || length == 0)
        return nullptr;
    const boost::intrusive_ptr<hbe::Track> track = mSequence->TrackForClip(clip);
    const int64_t clipStart = clip->GetStartTime(), clipEnd = clip->GetEndTime();
    const int64_t end = start + length;
    // Both tests are strict, so a region that begins exactly at the clip's start counts as cutting
    // off the start, not as a split.
    const bool startInside = clipStart < start && start < clipEnd;
    const bool endInside = clipStart < end && end < clipEnd;

    if (startInside && !endInside) {
        ClipMovePtr move(new hbe::ClipMove(clip, track));
        move->newEndTime = start;
        UpdateTrimmedFades(move, false);
        touched.push_back(clip);
        return CreateTrimClipsAction({move}, false, true);
    }
    if (startInside && endInside) {
        AudioClipPtr right;
        // The region's length is passed as the gap. Lifting 40 to 60 from a clip of 0 to 100
        // leaves a right part from 60 to 100, or from 40 to 80 with closeGap.
        ActionPtr split = CreateSplitClipAction(clip, track, start, length, right, closeGap, false);
        touched.push_back(clip);
        touched.push_back(right);
        return split;
    }
    if (endInside) {
        ClipMovePtr move(new hbe::ClipMove(clip, track));
        // The lost start is skipped in the content. For a clip from 50 to 100 and a region from 40
        // to 60 that is 10; the rest lies at 60 to 100, or at 40 to 80 when the gap is closed.
        move->newContentInPoint += end - move->oldStartTime;
        if (closeGap) {
            move->newEndTime -= length;
            move->newStartTime = start;
        } else {
            move->newStartTime = end;
        }
        UpdateTrimmedFades(move, true);
        touched.push_back(clip);
        return CreateTrimClipsAction({move}, true, true);
    }
    auto* sequenceClip = dynamic_cast<hbe::AudioSourceSequenceClip*>(clip.get());
    ClipTrackPtr clipTrack = dynamic_cast<hbe::AudioClipTrack*>(track.get());
    if (start <= clipStart && end >= clipEnd && sequenceClip && clipTrack) {
        // A removed clip is reported through this flag and is not added to touched.
        removed = true;
        return CreateRemoveAudioSourceSequenceClipsAction({{sequenceClip, clipTrack}});
    }
    // Reached when the region misses the clip, or covers one that is not a sequence clip on an
    // audio clip track.
    return nullptr;
}

} // namespace app

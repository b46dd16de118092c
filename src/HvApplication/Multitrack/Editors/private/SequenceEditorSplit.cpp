// MultitrackSequenceEditor: splitting one clip, splitting many at many times, the razor, and
// lifting a region out of a clip.

#include <utility>
#include <vector>

#include "Multitrack/Document/SessionTimeBounds.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Editors/private/SequenceEditorFrame.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/PlaybackSafeAction.h"
#include "Undo/PlaybackSafeMultiAction.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"
#include "zvundo/MultiAction.h"

namespace app {

namespace {

const char16_t* const kSplitClipName = u"Private Split Clip";
const char* const kSplitClipsName = "$$$/app/MultitrackSequenceEditor/SplitClips=Split Clips";
const char* const kRazorName = "$$$/app/MultitrackSequenceEditor/Razor=Razor";

using AudioClipRef = boost::intrusive_ptr<hbe::AudioClip>;

/// A piece's fade-in: the clip's curve where the piece's content lies (`shift` samples into the
/// clip's content), so that the piece sounds over its span as the clip did there. A fade that is
/// over before the piece begins leaves it without one.
hbe::FadeParams PieceFadeIn(const hbe::FadeParams& fade, int64_t shift)
{
    hbe::FadeParams piece = fade;
    piece.fadeIn = true;
    piece.beginOffset -= shift;
    piece.endOffset -= shift;
    if (fade.endOffset <= fade.beginOffset || piece.endOffset <= 0)
        piece.beginOffset = piece.endOffset = 0;
    return piece;
}

/// A piece's fade-out, as PieceFadeIn; one that begins only after the piece ends (or none) stands
/// empty at the piece's end.
hbe::FadeParams PieceFadeOut(const hbe::FadeParams& fade, int64_t shift, int64_t length)
{
    hbe::FadeParams piece = fade;
    piece.fadeIn = false;
    piece.beginOffset -= shift;
    piece.endOffset -= shift;
    if (fade.endOffset <= fade.beginOffset || piece.beginOffset >= length)
        piece.beginOffset = piece.endOffset = length;
    return piece;
}

/// Whether `head` ending inside `tail` has the shape a crossfade link needs: `tail` begins inside
/// `head` and `head` ends inside `tail`. Times of a clip the same edit moves later come shifted.
struct Span {
    int64_t start = 0, end = 0;
};
bool CrossfadeShape(Span head, Span tail) { return head.start < tail.start && tail.start < head.end && head.end < tail.end; }

/// The pieces of a cut clip share out its fades and crossfade links so that together they sound
/// as the clip did. Fades were worked out when the split was built (the left piece's are set here,
/// the right piece was made with its own); the links are judged when the action first runs, after
/// the trim and the addition before it (and the cuts of other clips earlier in the same edit), so
/// that each link goes to the piece that still has a crossfade's shape with the partner, or ends.
/// Undo puts back every fade and link it changed.
class SplitFadesAndLinksAction : public PlaybackSafeAction {
public:
    SplitFadesAndLinksAction(AudioClipRef left, AudioClipRef right, const hbe::FadeParams& leftFadeIn,
                             const hbe::FadeParams& leftFadeOut, int64_t shiftFrom, int64_t shift)
        : PlaybackSafeAction(true, false, kSplitClipName),
          mLeft(std::move(left)),
          mRight(std::move(right)),
          mLeftFadeIn(leftFadeIn),
          mLeftFadeOut(leftFadeOut),
          mShiftFrom(shiftFrom),
          mShift(shift)
    {
        SetActionType(kSplitClipName);
    }

protected:
    void RedoSelf() override
    {
        if (!mPlanned)
            Plan();
        Apply(mAfter);
    }
    void UndoSelf() override { Apply(mBefore); }

private:
    struct State {
        AudioClipRef clip;
        hbe::FadeParams fadeIn, fadeOut;
        AudioClipRef head, tail;
    };

    static State StateOf(const AudioClipRef& clip)
    {
        return {clip, clip->GetFadeInParams(), clip->GetFadeOutParams(), clip->GetHeadCrossfadeClip(),
                clip->GetTailCrossfadeClip()};
    }
    State& Entry(std::vector<State>& states, const AudioClipRef& clip)
    {
        for (State& s : states)
            if (s.clip == clip)
                return s;
        mBefore.push_back(StateOf(clip));
        states.push_back(mBefore.back());
        return states.back();
    }
    Span SpanOf(const hbe::AudioClip& clip) const
    {
        // A partner at or after the cut moves later with the edit that shifts the right piece.
        const int64_t by = mShift != 0 && clip.GetStartTime() >= mShiftFrom ? mShift : 0;
        return {clip.GetStartTime() + by, clip.GetEndTime() + by};
    }

    void Plan()
    {
        mPlanned = true;
        std::vector<State> after;
        after.reserve(4);
        mBefore.reserve(4);
        State& left = Entry(after, mLeft);
        left.fadeIn = mLeftFadeIn;
        left.fadeOut = mLeftFadeOut;
        const AudioClipRef head = left.head, tail = left.tail;
        const Span leftSpan{mLeft->GetStartTime(), mLeft->GetEndTime()};
        const Span rightSpan = mRight ? Span{mRight->GetStartTime(), mRight->GetEndTime()} : Span{};
        if (head) {
            State& partner = Entry(after, head);
            // Re-read: the entry may have moved the vector.
            State& l = Entry(after, mLeft);
            if (!CrossfadeShape(SpanOf(*head), leftSpan)) {
                l.head = nullptr;
                partner.tail = nullptr;
                if (mRight && CrossfadeShape(SpanOf(*head), rightSpan)) {
                    Entry(after, mRight).head = head;
                    Entry(after, head).tail = mRight;
                }
            }
        }
        if (tail) {
            Entry(after, tail);
            State& l = Entry(after, mLeft);
            if (mRight && CrossfadeShape(rightSpan, SpanOf(*tail))) {
                l.tail = nullptr;
                Entry(after, mRight).tail = tail;
                Entry(after, tail).head = mRight;
            } else if (!CrossfadeShape(leftSpan, SpanOf(*tail))) {
                l.tail = nullptr;
                Entry(after, tail).head = nullptr;
            }
        }
        mAfter = std::move(after);
    }

    static void Apply(const std::vector<State>& states)
    {
        // Links first cleared, then set, so that no clip briefly holds two partners' claims.
        for (const State& s : states) {
            s.clip->SetHeadCrossfadeClip(nullptr);
            s.clip->SetTailCrossfadeClip(nullptr);
        }
        for (const State& s : states) {
            s.clip->SetFadeInParams(s.fadeIn);
            s.clip->SetFadeOutParams(s.fadeOut);
            s.clip->SetHeadCrossfadeClip(s.head);
            s.clip->SetTailCrossfadeClip(s.tail);
        }
    }

    AudioClipRef mLeft, mRight;
    hbe::FadeParams mLeftFadeIn, mLeftFadeOut;
    int64_t mShiftFrom, mShift;
    bool mPlanned = false;
    std::vector<State> mBefore, mAfter;
};

} // namespace

MultitrackSequenceEditor::ActionPtr
MultitrackSequenceEditor::CreateSplitClipAction(const ClipPtr& clip, const boost::intrusive_ptr<hbe::Track>& track,
                                                int64_t time, int64_t gapLength, AudioClipPtr& rightPart,
                                                bool closeGap, bool shiftRightPart)
{
    if (!clip || !(clip->GetStartTime() < time && time < clip->GetEndTime()))
        return nullptr;
    // The gap's sums saturate at the session's bound.
    gapLength = ClampedSessionTime(gapLength);
    boost::intrusive_ptr<zvundo::MultiAction> compound(new zvundo::MultiAction(kSplitClipName));
    compound->SetActionType(kSplitClipName);

    // The left part ends at the split; its fades are set with the links below.
    ClipMovePtr left(new hbe::ClipMove(clip, track));
    left->newEndTime = time;
    compound->AddAction(CreateTrimClipsAction({left}, false, false));

    // The right part: the clip as it is (state, rack and all) with its content continuing, so
    // that it sounds as the clip did; its links are set when the action runs.
    ClipPtr clone = clip->Clone(true);
    auto* audio = dynamic_cast<hbe::AudioClip*>(clip.get());
    auto* audioClone = dynamic_cast<hbe::AudioClip*>(clone.get());
    ClipMovePtr right(new hbe::ClipMove(clone, track));
    right->newStartTime = time;
    right->newContentInPoint = SessionTimeSum(right->newContentInPoint, time - right->oldStartTime);
    if (!shiftRightPart) {
        if (closeGap)
            right->newEndTime = SessionTimeSum(right->newEndTime, -gapLength);
        else
            right->newStartTime = SessionTimeSum(right->newStartTime, gapLength);
        right->newContentInPoint = SessionTimeSum(right->newContentInPoint, gapLength);
    }
    const int64_t offset = shiftRightPart ? gapLength : 0;
    clone->SetTimes(SessionTimeSum(right->newStartTime, offset), SessionTimeSum(right->newEndTime, offset),
                    right->newContentInPoint);
    if (audio && audioClone) {
        // Fades follow the content: each piece keeps the part of the clip's curves over its span.
        const int64_t shift = right->newContentInPoint - right->oldContentInPoint;
        const int64_t length = clone->GetEndTime() - clone->GetStartTime();
        audioClone->SetFadeInParams(PieceFadeIn(audio->GetFadeInParams(), shift));
        audioClone->SetFadeOutParams(PieceFadeOut(audio->GetFadeOutParams(), shift, length));
        audioClone->SetHeadCrossfadeClip(nullptr);
        audioClone->SetTailCrossfadeClip(nullptr);
    }

    rightPart = nullptr;
    auto* sequenceClone = dynamic_cast<hbe::AudioSourceSequenceClip*>(clone.get());
    ClipTrackPtr clipTrack = dynamic_cast<hbe::AudioClipTrack*>(left->newTrack.get());
    if (sequenceClone && clipTrack) {
        rightPart = sequenceClone;
        compound->AddAction(CreateAddAudioSourceSequenceClipsAction({{rightPart, clipTrack}}));
    }

    if (audio) {
        const int64_t cut = time - clip->GetStartTime();
        compound->AddAction(new SplitFadesAndLinksAction(
            audio, rightPart, PieceFadeIn(audio->GetFadeInParams(), 0),
            PieceFadeOut(audio->GetFadeOutParams(), 0, cut), time, shiftRightPart ? gapLength : 0));
    }
    return compound;
}

MultitrackSequenceEditor::ActionPtr MultitrackSequenceEditor::CreateSplitClipsAction(const ClipList& clips,
                                                                                     const std::vector<int64_t>& times,
                                                                                     Segments& segments)
{
    segments.assign(times.size() + 1, {});
    if (clips.empty() || times.empty()) {
        segments.clear();
        return nullptr;
    }
    boost::intrusive_ptr<zvundo::MultiAction> compound(new zvundo::MultiAction(EditorActionName(kSplitClipsName)));
    compound->SetActionType(kHistoryActionType_SplitClips);
    size_t splits = 0;
    const ClipList own = clips;
    for (const ClipPtr& clip : own) {
        if (!clip || !clip->CanSplit())
            continue;
        const boost::intrusive_ptr<hbe::Track> track = mSequence->TrackForClip(clip);
        // Each split's right part is what the next time cuts.
        ClipPtr piece = clip;
        bool placed = false;
        for (size_t i = 0; i < times.size() && piece; ++i) {
            const int64_t t = times[i];
            if (!placed && clip->GetStartTime() < t) {
                segments[i].emplace(clip, clip);
                placed = true;
            }
            if (piece->GetStartTime() < t && t < piece->GetEndTime()) {
                AudioClipPtr right;
                compound->AddAction(CreateSplitClipAction(piece, track, t, 0, right, false, false));
                ++splits;
                if (right)
                    segments[i + 1].emplace(clip, right);
                piece = right;
            }
        }
        if (!placed)
            segments.back().emplace(clip, clip);
    }
    if (splits == 0) {
        segments.clear();
        return nullptr;
    }
    return compound;
}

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

MultitrackSequenceEditor::ActionPtr MultitrackSequenceEditor::CreateLiftAction(const ClipPtr& clip, int64_t start,
                                                                               int64_t length, ClipList& touched,
                                                                               bool& removed, bool closeGap)
{
    removed = false;
    if (!clip || length == 0)
        return nullptr;
    const boost::intrusive_ptr<hbe::Track> track = mSequence->TrackForClip(clip);
    const int64_t clipStart = clip->GetStartTime(), clipEnd = clip->GetEndTime();
    start = ClampedSessionTime(start);
    const int64_t end = SessionTimeSum(start, length);
    length = end - start;
    const bool startInside = clipStart < start && start < clipEnd;
    const bool endInside = clipStart < end && end < clipEnd;

    // A trim keeps the clip's curves over what stays, as a split does.
    auto* audio = dynamic_cast<hbe::AudioClip*>(clip.get());
    auto trim = [&](const ClipMovePtr& move, bool headTrim) -> ActionPtr {
        if (!audio) {
            UpdateTrimmedFades(move, headTrim);
            return CreateTrimClipsAction({move}, headTrim, true);
        }
        const ActionPtr trimmed = CreateTrimClipsAction({move}, headTrim, false);
        boost::intrusive_ptr<PlaybackSafeMultiAction> compound(new PlaybackSafeMultiAction(trimmed->GetActionString()));
        compound->SetActionType(trimmed->GetActionType());
        compound->AddAction(trimmed);
        const int64_t shift = move->newContentInPoint - move->oldContentInPoint;
        compound->AddAction(new SplitFadesAndLinksAction(
            audio, nullptr, PieceFadeIn(audio->GetFadeInParams(), shift),
            PieceFadeOut(audio->GetFadeOutParams(), shift, move->newEndTime - move->newStartTime), 0, 0));
        return compound;
    };

    if (startInside && !endInside) {
        ClipMovePtr move(new hbe::ClipMove(clip, track));
        move->newEndTime = start;
        touched.push_back(clip);
        return trim(move, false);
    }
    if (startInside && endInside) {
        AudioClipPtr right;
        ActionPtr split = CreateSplitClipAction(clip, track, start, length, right, closeGap, false);
        touched.push_back(clip);
        touched.push_back(right);
        return split;
    }
    if (endInside) {
        ClipMovePtr move(new hbe::ClipMove(clip, track));
        move->newContentInPoint += end - move->oldStartTime;
        if (closeGap) {
            move->newEndTime -= length;
            move->newStartTime = start;
        } else {
            move->newStartTime = end;
        }
        touched.push_back(clip);
        return trim(move, true);
    }
    auto* sequenceClip = dynamic_cast<hbe::AudioSourceSequenceClip*>(clip.get());
    ClipTrackPtr clipTrack = dynamic_cast<hbe::AudioClipTrack*>(track.get());
    if (start <= clipStart && end >= clipEnd && sequenceClip && clipTrack) {
        removed = true;
        return CreateRemoveAudioSourceSequenceClipsAction({{sequenceClip, clipTrack}});
    }
    return nullptr;
}

} // namespace app

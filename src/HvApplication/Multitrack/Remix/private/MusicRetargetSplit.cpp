// Splitting a remixed clip into plain clips, one per segment of its remix, placed where each
// segment sounds, as one undoable step.

#include "Multitrack/Remix/MusicRetargetActions.h"
#include "Multitrack/Remix/MusicRetargetUtils.h"

#include <algorithm>

#include "Localization/LocString.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Multitrack/Editors/private/AudioComponentActions.h"
#include "Multitrack/Remix/private/MusicRetargetSupport.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/MultiUndoer.h"
#include "Undo/PlaybackSafeMultiAction.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioClipUtils.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/ClipMove.h"
#include "hbe/ClipMusicRetargetParameters.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/PropertyList.h"
#include "hvc/components/MusicRetarget.h"
#include "zvundo/MultiAction.h"

namespace app::MusicRetargetActions {

namespace {

using ClipPtr = boost::intrusive_ptr<hbe::AudioSourceSequenceClip>;
using ResultsPtr = std::shared_ptr<hvc::components::MusicRetargetResults>;
using Rational = hvc::components::MusicRetargetResults::Rational;

// Used for the outer step and for the replacement nested in it, so both carry the same name and
// history type.
boost::intrusive_ptr<zvundo::MultiAction> NewSplitCompound()
{
    const boost::intrusive_ptr<zvundo::MultiAction> compound(
        new PlaybackSafeMultiAction(GetLocString(MusicRetargetUtils::kSplitClipIntoSegments)));
    compound->SetActionType(kHistoryActionType_SplitClips);
    return compound;
}

/// Seconds times rate times stretch ratio (times a factor), in double precision, truncated.
int64_t ScaledSamples(const Rational& seconds, double rate, double ratio, double factor = 1.0)
{
    // The cast comes last, so a fraction is dropped only once: 1/4 s at 48000 with ratio 1 and
    // factor 0.5 gives 6000. Both parts become double before the division, because an integer
    // division would turn 1/4 into 0.
    return int64_t(double(seconds.numerator()) / double(seconds.denominator()) * rate * ratio * factor);
}

/// Adds the move of every keyframe of the parameter by `offset` (values and flags kept).
void ShiftComponentKeyframes(const boost::intrusive_ptr<hbe::AudioComponent>& component, uint32_t index,
                             const hvc::KeyframeSet& keyframes, int64_t offset,
                             const boost::intrusive_ptr<zvundo::MultiAction>& compound)
{
    if (keyframes.empty() || !compound)
        return;
    hvc::KeyframeSet shifted;
    // Each keyframe is taken by value because the given set is const and is still needed below as
    // the state before the change.
    for (hvc::KeyframeBase<float> keyframe : keyframes) {
        keyframe.SetTime(keyframe.GetTime() + offset);
        shifted.insert(keyframe);
    }
    compound->AddAction(new SetKeyframesAction(u"", false, component, int(index), keyframes, shifted));
}

} // namespace

// Walks the remix segments along the clip's content, makes one clone per audible segment, then
// gathers the keyframe shifts, the reset of the original and its replacement in one compound.
// Unusable input gives an empty compound, not null. The clones and the new selection are made
// here, while the action is built.
boost::intrusive_ptr<zvundo::Action> PrepareAndCreateSplitClipsAction(const boost::intrusive_ptr<MultitrackDocument>& document,
                                                                      const ClipPtr& clip, const ResultsPtr& results)
{
    const boost::intrusive_ptr<zvundo::MultiAction> compound = NewSplitCompound();
    if (!document || !clip || !results || results->Empty())
        return compound;
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = document->GetMultitrackSequence();
    const boost::intrusive_ptr<hbe::Track> track = sequence ? sequence->TrackForClip(clip) : nullptr;
    if (!track)
        return compound;

    MultitrackDocument::ClipMoveList moving;
    TrackClipMoves trackMoves;
    document->BeginClipMove(moving, trackMoves, false);
    for (auto it = trackMoves.begin(); it != trackMoves.end(); ++it)
        if (it->second->clip == clip) {
            // The clip itself is about to be replaced, so it must not stay among the neighbours
            // whose fades are worked out later. The erase invalidates the iterator, hence the
            // break.
            trackMoves.erase(it);
            break;
        }

    const int64_t firstInPoint = clip->GetContentInPoint();
    const auto& segments = results->GetSegments();
    SegmentMoveList segmentMoves;
    std::vector<boost::intrusive_ptr<hbe::Clip>> copies;
    // Where the current segment begins in the remixed content, before any widening for a
    // crossfade. It starts at 0 and not at the clip's in point, since a trimmed clip may begin in
    // the middle of the remix.
    int64_t p = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        const auto& segment = segments[i];
        const double q = clip->GetStretchRatio();
        const double r = double(clip->GetSourceAudioFormat().GetSampleRate());
        const int64_t t = clip->GetStartTime();
        const int64_t o = clip->GetContentInPoint();
        // The clip shows the range from o to z of the remixed content; t is where o sits on the
        // timeline, so adding t - o turns a content position into a timeline position.
        const int64_t z = o + clip->GetDuration();

        const int64_t h = ScaledSamples(segment.crossfade, r, q, 0.5);
        // Taken from p before the widening below, so crossfades do not add up to a drift over many
        // segments.
        const int64_t e = ScaledSamples(segment.duration, r, q) + p;
        int64_t s = ScaledSamples(segment.sourceStart, r, q);
        // A segment that follows another begins half a crossfade early, in the remix and in the
        // source alike, so the two positions stay aligned. The first has nothing before it to
        // overlap.
        if (i > 0) {
            p -= h;
            s -= h;
        }
        // The tail runs on by half a crossfade, except on the last segment. With 48000 Hz, ratio
        // 1, segments of 10 s and 5 s and crossfades of 1/4 s, the first covers 0 to 486000 and
        // the second 474000 to 720000: they overlap by 12000 samples, which is 1/4 s.
        const int64_t f = i + 1 < segments.size() ? e + h : e;
        // Segments wholly outside the visible range yield no clip, but p still advances past them
        // at the end of the loop.
        if (!(f < o || z < p)) {
            // The clip begins inside this segment: the hidden part is cut off and the source
            // position moves on by the same amount.
            if (p < o) {
                s += o - p;
                p = o;
            }
            const int64_t newStart = p + (t - o);
            const int64_t newEnd = std::min(f, z) + (t - o);
            // The temporary that Clone returns lives to the end of this declaration, by which time
            // copy holds a reference of its own.
            const ClipPtr copy = dynamic_cast<hbe::AudioSourceSequenceClip*>(clip->Clone(true).get());
            if (copy) {
                // The clone must play the plain source, so it keeps neither the results nor the
                // remixed audio.
                MusicRetargetUtils::ResetClip(copy, MusicRetargetUtils::kReset_Results);
                copy->SetProxyAudioSourceSequence(nullptr);
                copies.push_back(copy);
                // With the copy still at the original's start, this comes to s - p, the distance
                // from remix position to source position. In the example above the second segment
                // has s = 1434000 and p = 474000, so its keyframes move by 960000.
                const int64_t k = s + copy->GetStartTime() - firstInPoint - newStart;
                hbe::AudioClipUtils::IterateOverClipComponents(
                    copy, [&](const boost::intrusive_ptr<hbe::AudioComponent>& component, uint32_t index,
                              const hvc::KeyframeSet& keyframes) {
                        ShiftComponentKeyframes(component, index, keyframes, k, compound);
                    });
                const boost::intrusive_ptr<hbe::ClipMove> move(new hbe::ClipMove(copy, track));
                move->newStartTime = newStart;
                move->newEndTime = newEnd;
                // The move holds only the place on the timeline; s travels beside it and becomes
                // the content offset through a slip later.
                segmentMoves.emplace_back(move, s);
            }
        }
        // Back to the plain end of the segment, without the overlap or the trimming to the in
        // point, as the start of the next one.
        p = e;
    }

    // The reset is added ahead of the replacement, which takes this same clip off its track.
    if (const auto reset = CreateResetRetargetSequenceAction(document, clip,
                                                             GetLocString(MusicRetargetUtils::kSplitClipIntoSegments)))
        compound->AddAction(reset);
    if (const auto replacement = CreateSplitClipIntoSegmentsActions(document, segmentMoves, trackMoves, clip))
        compound->AddAction(replacement);
    document->AddFadeInActionsForMovedPartners(trackMoves, compound);
    if (const auto selection = document->GetClipSelectionManager())
        selection->ReplaceSelection(copies, true);
    return compound;
}

// Swaps the clip for the prepared segment clips: removal, addition, one slip per segment, then the
// grouping. Without a document, sequence or editor the compound comes back empty.
boost::intrusive_ptr<zvundo::Action> CreateSplitClipIntoSegmentsActions(const boost::intrusive_ptr<MultitrackDocument>& document,
                                                                        const SegmentMoveList& segmentMoves,
                                                                        const TrackClipMoves& trackMoves,
                                                                        const ClipPtr& clip)
{
    const boost::intrusive_ptr<zvundo::MultiAction> compound = NewSplitCompound();
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = document ? document->GetMultitrackSequence() : nullptr;
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor =
        sequence ? MultitrackSequenceEditor::Create(sequence) : nullptr;
    if (!editor)
        return compound;

    MultitrackSequenceEditor::ClipTrackMap removed;
    // A clip armed for recording, or one whose track is not an audio clip track, is left out of
    // the removal.
    if (clip && !clip->IsArmedForRecord())
        if (const auto track = dynamic_cast<hbe::AudioClipTrack*>(sequence->TrackForClip(clip).get()))
            removed[clip] = track;
    const auto removal = editor->CreateRemoveAudioSourceSequenceClipsAction(removed);

    MultitrackDocument::ClipList clips;
    MultitrackDocument::ClipMoveList moves;
    for (const SegmentMove& segment : segmentMoves) {
        clips.push_back(segment.first->clip);
        moves.push_back(segment.first);
    }
    // The parameter is const, so a copy is handed on. Only the container is copied: the moves it
    // points to are shared with the caller, who passes them on for the partners' fades afterwards.
    TrackClipMoves surroundings = trackMoves;
    // Comes before the copy action is created from the same moves, so that the action is built
    // with the fades already updated.
    document->UpdateFades(moves, surroundings);
    const auto addition = editor->CreateCopyClipsAction(moves, false);

    compound->SetBeforeRestorer(new MultitrackDocumentStateRestorer(document));
    if (removal)
        compound->AddAction(removal);
    if (addition)
        compound->AddAction(addition);
    // Added after the addition, since the slip works on clips that are on the track by then. Each
    // shifts its clip's content to the source position computed for that segment.
    for (const SegmentMove& segment : segmentMoves)
        if (const auto slip = editor->CreateSlipClipAction(segment.first->clip, segment.second))
            compound->AddAction(slip);
    if (const auto group = document->GroupClips(clips))
        compound->AddAction(group);
    return compound;
}

} // namespace app::MusicRetargetActions

namespace app::MusicRetargetUtils {

boost::intrusive_ptr<zvundo::Action> CreateSplitClipIntoRetargetSegmentsAction(
    const boost::intrusive_ptr<MultitrackDocument>& document, const ClipPtr& clip)
{
    // The only case that gives null; a remixed clip whose results are empty still gets an empty
    // compound.
    if (!IsRetargetedClip(clip))
        return nullptr;
    return MusicRetargetActions::PrepareAndCreateSplitClipsAction(
        document, clip, hbe::ClipMusicRetargetParameters::GetMusicRetargetResults(*clip->GetPropertyList()));
}

bool ExecuteSplitClipIntoRetargetSegmentsAction(const boost::intrusive_ptr<MultitrackDocument>& document,
                                                const ClipPtr& clip)
{
    const boost::intrusive_ptr<zvundo::Action> action = CreateSplitClipIntoRetargetSegmentsAction(document, clip);
    const boost::intrusive_ptr<MultiUndoer> undoer = document ? document->GetUndoer() : nullptr;
    // Without a document the action may still be an empty compound, but the undoer is null, so the
    // answer is false.
    if (!action || !undoer || !undoer->PostAction(action))
        return false;
    // Made only once the post has succeeded, in contrast to the restorer for the state before,
    // which is set while the action is built.
    action->SetAfterRestorer(new MultitrackDocumentStateRestorer(document));
    return true;
}

boost::intrusive_ptr<zvundo::Action> CreateSplitAllRetargetedClipsIntoSegmentsAction(
    const boost::intrusive_ptr<MultitrackDocument>& document)
{
    const boost::intrusive_ptr<zvundo::MultiAction> compound(new zvundo::MultiAction(GetLocString(kSplitClipIntoSegments)));
    std::vector<ClipPtr> clips;
    // The return value can be ignored: the list is cleared first, so no remixed clips simply means
    // an empty compound.
    GetRetargetedClips(document, clips);
    for (const ClipPtr& clip : clips)
        if (const auto action = CreateSplitClipIntoRetargetSegmentsAction(document, clip))
            compound->AddAction(action);
    return compound;
}

} // namespace app::MusicRetargetUtils

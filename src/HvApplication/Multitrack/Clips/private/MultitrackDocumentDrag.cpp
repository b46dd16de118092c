// MultitrackDocument: the begin and continue steps of the three drag gestures, moving clips,
// trimming their edges and dragging their fade handles. A begin sorts the session's clips into the
// caller's moving and staying records (visiting every clip once); a step touches only the moving
// records. The model does not change until a commit command posts the records.

#include <algorithm>
#include <limits>
#include <map>

#include "Multitrack/Document/SessionTimeBounds.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Multitrack/Clips/ClipCopyType.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Document/MultitrackDocumentSignals.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Multitrack/Clips/private/ClipFadeSides.h"
#include "Preferences/ApplicationSettings.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"
#include "hbe/ClipContainer.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/VideoClipTrack.h"
#include "hbe/VideoTrackGroup.h"
#include "zvaudiodsp/Fade.h"

namespace app {

namespace {

using ClipMovePtr = boost::intrusive_ptr<hbe::ClipMove>;

// The cast gives null for a clip that is not audio, so a video clip never counts as armed and
// always gets a record in the move and trim begins.
bool IsArmedAudioClip(const hbe::Clip& clip)
{
    const auto* audio = dynamic_cast<const hbe::AudioClip*>(&clip);
    return audio && audio->IsArmedForRecord();
}

// A clip that is not audio counts as not looped, so the trim steps hold it to the extent of its
// source.
bool IsLooped(const hbe::Clip& clip)
{
    const auto* audio = dynamic_cast<const hbe::AudioClip*>(&clip);
    return audio && audio->IsLooped();
}

// Pointer positions and clip times stay within the session's bound, so no sum of a gesture can
// overflow however far a caller asks to drag.
constexpr int64_t kFarthest = kFarthestSessionTime;

int64_t Clamped(int64_t a, int64_t b) { return SessionTimeSum(a, b); }

/// A trim engages once the pointer went over the edge, both ends of its way included.
bool ReachesTrimEdge(int64_t edge, int64_t anchor, int64_t delta)
{
    // The steps compute their pointer position with the same clamped sum, so this test and the
    // position they then use agree even at the far bound.
    const int64_t to = Clamped(anchor, delta);
    // With the anchor at 900 and a delta of 100, an edge at 1000 is reached, because the end of
    // the way counts.
    return edge == anchor || (std::min(anchor, to) <= edge && edge <= std::max(anchor, to));
}

/// A fade handle engages once the pointer went over it, strictly inside its way.
bool ReachesFadeHandle(int64_t handle, int64_t anchor, int64_t delta)
{
    const int64_t to = Clamped(anchor, delta);
    // The ends do not count here, so a handle lying exactly on the anchor needs its own test. With
    // the anchor at 900 and a delta of 100, a handle at 950 engages and one at 1000 does not until
    // the pointer goes further.
    return handle == anchor || (std::min(anchor, to) < handle && handle < std::max(anchor, to));
}

// Engagement latches: once a step has reached the edge, the record follows the pointer for the
// rest of the gesture, even when the pointer returns to the anchor and the reach test would fail
// again.
bool Engage(hbe::ClipMove& move, bool reached)
{
    if (!move.engaged && reached)
        move.engaged = true;
    return move.engaged;
}

// Call this before the new values of a step are written, otherwise the previous ones equal the new
// ones. UpdateFades reads the previous times to find the clips around the place the last step
// left.
void KeepPreviousValues(hbe::ClipMove& move)
{
    move.previousStartTime = move.newStartTime;
    move.previousEndTime = move.newEndTime;
    move.previousContentInPoint = move.newContentInPoint;
}

// The modifier depends on both the curve kind and the shape, so it has to be computed again
// whenever either of them changes.
float VerticalModifier(bool logarithmic, int32_t shape)
{
    return logarithmic ? dsp::GetLogVerticalModifier(float(shape)) : dsp::GetCosineVerticalModifier(float(shape));
}

/// The shape and curve of a fade handle step, from the clip's own fade `current`.
void StepFadeCurve(const hbe::FadeParams& current, hbe::FadeParams& target, int shapeDelta,
                   MultitrackDocument::ForceFadeShape force, const hbe::FadeParams& forced)
{
    // The delta is added to the clip's own shape, not to the target's, so callers pass the total
    // since the gesture began and repeated steps do not pile up. The sum is 64 bits wide, so a
    // large delta cannot overflow before the clamp.
    int64_t shape = int64_t(shapeDelta) + current.shape;
    if (force == MultitrackDocument::kForceFadeShape_CurveTypeAndShape)
        shape = forced.shape;
    // A clip shape of 80 with a delta of 50 gives 130 and ends at 100. A forced shape passes
    // through the same clamp.
    shape = std::clamp<int64_t>(shape, -100, 100);
    bool changed = false;
    if (target.shape != int32_t(shape)) {
        target.shape = int32_t(shape);
        changed = true;
    }
    // Both forcing modes that name the curve type take the forced curve. With
    // kForceFadeShape_CurveType alone the shape still follows the delta computed above.
    const bool logarithmic = force == MultitrackDocument::kForceFadeShape_CurveType ||
                                     force == MultitrackDocument::kForceFadeShape_CurveTypeAndShape
                                 ? forced.logarithmic
                                 : current.logarithmic;
    if (target.logarithmic != logarithmic) {
        target.logarithmic = logarithmic;
        changed = true;
    }
    // This waits until shape and curve are both final, since the modifier is computed from the
    // pair. A step that changes neither skips the computation.
    if (changed)
        target.verticalModifier = VerticalModifier(target.logarithmic, target.shape);
}

} // namespace

// --- shared by the begin steps

void MultitrackDocument::RefreshGestureFadeValues()
{
    // Set before the lookup, so that the value of an earlier gesture is not carried into it.
    // UpdateFades hands this flag and the default fade to the pass of each audio track.
    mAutoCrossfade = true;
    ApplicationSettings::Get().GetValue<bool>(kSection_RootPrefsMultitrack, kPref_Multitrack_AutoCrossfade,
                                              mAutoCrossfade, ApplicationSettings::ApplicationSettingsFile);
    mDefaultFadeParams = GetDefaultFadeParams();
}

// --- moving clips

void MultitrackDocument::BeginClipMove(ClipMoveList& moving, TrackClipMoves& staying, int32_t copyType,
                                       bool timeSelectionOnly, GroupMap& newGroups)
{
    BeginClipMove(moving, staying, copyType, timeSelectionOnly, newGroups, true);
}

// A plain move without clones; the group map is local and dropped. With moveSelected false no clip
// goes into the moving list, and the unarmed clips all land in the staying records.
void MultitrackDocument::BeginClipMove(ClipMoveList& moving, TrackClipMoves& staying, bool moveSelected)
{
    GroupMap newGroups;
    BeginClipMove(moving, staying, kClipCopyType_Move, false, newGroups, moveSelected);
}

// Sorts the clips track by track, clones the selected ones when copying, and raises the dragged
// clips. The raised Z order is written to the clips right here rather than kept in the records.
// Crossfades and groups are handled after the loop, when the clone maps are complete.
void MultitrackDocument::BeginClipMove(ClipMoveList& moving, TrackClipMoves& staying, int32_t copyType,
                                       bool timeSelectionOnly, GroupMap& newGroups, bool moveSelected)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    std::vector<TrackPtr> tracks;
    GetClipTracks(tracks, true);
    int maxZ = 0;
    // The highest Z order is taken over the tracks before any clip is raised, so the raises below
    // share one base and do not build on each other.
    for (const TrackPtr& track : tracks)
        maxZ = std::max(maxZ, GetTrackMaxZOrder(track));
    const bool copying = IsCopyingClipCopyType(copyType);
    const int64_t left = GetSelectionLeft();
    const int64_t right = left + GetSelectionLength();
    ClipMap sourceToClone;
    ClipMap cloneToSource;

    for (const TrackPtr& track : tracks) {
        const auto* container = dynamic_cast<const hbe::ClipContainer*>(track.get());
        if (!container)
            continue;
        // A multimap keeps clips of equal Z order side by side, where a plain map would drop one.
        // Its first entry is the lowest, which the raise below relies on.
        std::multimap<int32_t, ClipPtr> byZOrder;
        for (auto it = container->ClipBegin(); it != container->ClipEnd(); ++it) {
            const ClipPtr& clip = *it;
            // A clip being recorded into stays out of the drag altogether.
            if (IsArmedAudioClip(*clip))
                continue;
            // The record is made before the clip is sorted, because a copy needs it too: it
            // becomes the source's staying record and supplies the times for cutting the clone.
            const ClipMovePtr move(new hbe::ClipMove(clip, track));
            if (!moveSelected || !mClipSelectionManager->IsSelected(clip)) {
                staying.emplace(track, move);
                continue;
            }
            if (!copying) {
                byZOrder.emplace(clip->GetZOrder(), clip);
                moving.push_back(move);
                continue;
            }
            // The source stays where it is; its clone moves.
            staying.emplace(track, move);
            ClipPtr clone;
            if (!timeSelectionOnly) {
                // A clone is made just for a clip that shares time with the selection; one that
                // merely touches its edge gets none. A clip at 100..500 with content in-point 0
                // and a selection of 200..300 gives a clone at 200..300 with in-point 100.
                clone = clip->Clone(true);
            } else if (clip->CanEditRegion() && move->previousStartTime < right && move->previousEndTime > left) {
                clone = clip->Clone(true);
                // The in-point advances by as much as the start, so the clone plays the same
                // material at the same session time as its source.
                if (move->previousStartTime < left)
                    clone->SetStartTimeAndContentInPoint(left, move->previousContentInPoint +
                                                                   (left - move->previousStartTime));
                if (move->previousEndTime > right)
                    clone->SetEndTime(right);
            }
            // Without a clone nothing of this clip moves; its source already has a staying record.
            if (!clone)
                continue;
            // The two directions serve different steps after the loop: source to clone for the
            // crossfades, clone to source for the groups.
            cloneToSource[clone] = clip;
            sourceToClone[clip] = clone;
            byZOrder.emplace(clone->GetZOrder(), clone);
            // The clone's record is made after the clone was cut to the selection, so it is built
            // from the cut clip and not from the whole source.
            moving.push_back(new hbe::ClipMove(clone, track));
        }
        // The dragged clips draw above every clip of every track, keeping their own order.
        if (!byZOrder.empty()) {
            // With a highest Z order of 7 and dragged clips at 2 and 5, the raise is 7 - 2 + 1 = 6
            // and they land at 8 and 11. The lowest ends just above the old maximum, and the gaps
            // between the clips stay.
            const int32_t raise = maxZ - byZOrder.begin()->first + 1;
            for (const auto& [zOrder, clip] : byZOrder)
                clip->SetZOrder(zOrder + raise);
        }
        if (sequence)
            sequence->GetClipZOrderChangedSignal()(track);
    }
    // This has to wait for the whole loop, since a crossfade joins two clips and both clones must
    // be in the map before they can be linked.
    if (copying)
        CopyCrossfadesToClones(sourceToClone);
    RegroupClonedClips(cloneToSource, newGroups, true, true);
    RefreshGestureFadeValues();
}

// Both deltas go in as totals since the gesture began and come out as what this step changed. If
// one step asks for 300 and the next for 500, the second returns 200 when no bound interferes. The
// result is false for an empty list, a missing sequence or a row without a track.
bool MultitrackDocument::ContinueClipMove(int64_t& timeDelta, int& trackDelta, ClipMoveList& moving)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (moving.empty() || !sequence)
        return false;

    // No unlocked clip may start before 0.
    int64_t d = timeDelta;
    bool anyUnlocked = false;
    // The duration is just a seed: the first unlocked clip replaces it, and the value is not used
    // when every clip is locked.
    int64_t minStart = sequence->GetDuration();
    for (const ClipMovePtr& move : moving)
        if (!move->clip->IsLockedInTime()) {
            minStart = anyUnlocked ? std::min(minStart, move->clip->GetStartTime()) : move->clip->GetStartTime();
            anyUnlocked = true;
        }
    // One shared delta keeps the distances between the clips. If the earliest unlocked clip starts
    // at 400, a delta of -1000 becomes -400 for the whole group.
    if (anyUnlocked && d < -minStart)
        d = -minStart;
    // Nor end past the farthest time.
    for (const ClipMovePtr& move : moving)
        if (!move->clip->IsLockedInTime())
            d = std::min(d, kFarthest - move->clip->GetEndTime());
    // Cleared first, so that a step whose clips are all locked in time reports no movement.
    timeDelta = 0;
    for (const ClipMovePtr& move : moving) {
        // Locked clips take this too, so that their previous times equal their new ones and they
        // show no movement in time.
        KeepPreviousValues(*move);
        if (move->clip->IsLockedInTime())
            continue;
        // The delta applies to the clip's own time, not to the last step's, so a drag held back at
        // a bound follows the pointer again as soon as it returns.
        move->newStartTime = move->clip->GetStartTime() + d;
        move->newEndTime = move->clip->GetEndTime() + d;
        timeDelta = move->newStartTime - move->previousStartTime;
    }

    // Rows: the shift keeps every moving row inside the visible tracks. Video clips never change
    // track, so their rows take no part in the bounds either.
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence->GetAudioTrackGroup();
    const int rows = group->GetNumVisibleTracks();
    const int requested = trackDelta;
    bool anyAudio = false;
    int lo = 0, hi = 0;
    for (const ClipMovePtr& move : moving) {
        if (dynamic_cast<const hbe::VideoClip*>(move->clip.get()))
            continue;
        // Rows are counted from the track the clip came from, so the requested shift is a total
        // like the time delta.
        const int row = sequence->GetVisibleTrackIndex(move->oldTrack) + requested;
        lo = anyAudio ? std::min(lo, row) : row;
        hi = anyAudio ? std::max(hi, row) : row;
        anyAudio = true;
    }
    int shift = requested;
    // With 4 rows and clips on rows 1 and 3, a request of +2 gives rows 3 and 5, so the shift
    // becomes 2 + 4 - 5 - 1 = 0. A request of -2 gives -1 and 1, so the shift becomes -1. One
    // shift for the whole group keeps the rows' spacing.
    if (anyAudio) {
        if (lo < 0)
            shift -= lo;
        if (hi >= rows)
            shift += rows - hi - 1;
    }
    // The rows the last record placed went: what the caller is told the step moved.
    const hbe::ClipMove* placed = nullptr;
    // Called on both ways out, so the caller's row delta is set for a failed step as well; it is 0
    // when no record was placed.
    const auto moved = [&] {
        trackDelta = placed ? sequence->GetVisibleTrackIndex(placed->newTrack) -
                                  sequence->GetVisibleTrackIndex(placed->previousDestinationTrack)
                            : 0;
    };
    for (const ClipMovePtr& move : moving) {
        if (dynamic_cast<const hbe::VideoClip*>(move->clip.get()))
            continue;
        // The destination before the step becomes the previous one; a step that cannot place the
        // record leaves it there as well.
        move->previousDestinationTrack.swap(move->newTrack);
        const int row = sequence->GetVisibleTrackIndex(move->oldTrack) + shift;
        TrackPtr destination = row < 0 || row >= rows ? nullptr : group->GetTrackAtVisibleIndex(row);
        if (!destination) {
            // The swap above left the destination of an earlier step in newTrack, so it has to be
            // set back to the last one here.
            move->newTrack = move->previousDestinationTrack;
            moved();
            return false;
        }
        move->newTrack = std::move(destination);
        placed = move.get();
    }
    moved();
    return true;
}

void MultitrackDocument::ReportInteractiveClipMoveOrTrim(ClipPtr clip, int64_t first, int64_t second)
{
    (*mInteractiveClipMoveOrTrimSignal)(clip, first, second);
}

// --- trimming edges

void MultitrackDocument::BeginClipTrim(ClipMoveList& moving, TrackClipMoves& staying, bool /*flag*/)
{
    // A selected clip whose region cannot be edited goes to the staying records, so the trim steps
    // leave it alone while it still counts as a neighbour for the fades.
    std::vector<TrackPtr> tracks;
    GetClipTracks(tracks, true);
    for (const TrackPtr& track : tracks) {
        const auto* container = dynamic_cast<const hbe::ClipContainer*>(track.get());
        if (!container)
            continue;
        for (auto it = container->ClipBegin(); it != container->ClipEnd(); ++it) {
            const ClipPtr& clip = *it;
            if (IsArmedAudioClip(*clip))
                continue;
            const ClipMovePtr move(new hbe::ClipMove(clip, track));
            if (clip->CanEditRegion() && mClipSelectionManager->IsSelected(clip))
                moving.push_back(move);
            else
                staying.emplace(track, move);
        }
    }
    RefreshGestureFadeValues();
}

// Start and in-point move by one distance, so the material stays at its session time while the
// head uncovers or hides it. Distances are taken from the clip's own values, which makes delta a
// total since the gesture began.
void MultitrackDocument::ContinueTrimHead(int64_t anchor, int64_t delta, int64_t minLength, ClipMoveList& moving)
{
    const int64_t p = Clamped(anchor, delta);
    for (const ClipMovePtr& move : moving) {
        const hbe::Clip& clip = *move->clip;
        if (!Engage(*move, ReachesTrimEdge(clip.GetStartTime(), anchor, delta)))
            continue;
        KeepPreviousValues(*move);
        const int64_t s = clip.GetStartTime();
        const int64_t i = clip.GetContentInPoint();
        const int64_t e = clip.GetEndTime();
        int64_t d = p < 0 ? -s : p - s;
        // For a clip at 1000 with in-point 200 and the pointer at 700, d is -300 and gets cut to
        // -200: the start becomes 800 and the in-point 0. A looped clip has no such bound.
        if (!IsLooped(clip) && d + i < 0)
            d = -i;
        // The minimum length is checked last and so wins over the bounds before it. With an end of
        // 5000 and a minimum of 100, the start goes no later than 4900.
        if (d + s > e - minLength)
            d = e - minLength - s;
        move->newStartTime = s + d;
        move->newContentInPoint = i + d;
    }
}

void MultitrackDocument::ContinueTrimTail(int64_t anchor, int64_t delta, int64_t minLength, ClipMoveList& moving)
{
    const int64_t p = Clamped(anchor, delta);
    for (const ClipMovePtr& move : moving) {
        const hbe::Clip& clip = *move->clip;
        if (!Engage(*move, ReachesTrimEdge(clip.GetEndTime(), anchor, delta)))
            continue;
        KeepPreviousValues(*move);
        const int64_t s = clip.GetStartTime();
        const int64_t e = clip.GetEndTime();
        const int64_t i = clip.GetContentInPoint();
        // A clip already past its source end keeps that end as its limit.
        const int64_t limit = std::max(e, clip.GetSourceContentDuration() + (s - i));
        // The source's first sample lies at s - i. A clip at 1000..3500 with in-point 200 and 3000
        // of source has its limit at 3800, so a pointer at 4500 gives d = 1000, cut to 300.
        int64_t d = p - e;
        if (!IsLooped(clip) && e + d > limit)
            d = limit - e;
        // The minimum length is applied after the source limit and wins over it, so the tail
        // cannot cross the head.
        move->newEndTime = std::max(e + d, s + minLength);
    }
}

// Fits both edges to the time selection at once. There is no pointer, so no edge has to be engaged
// first and the previous values are not updated.
void MultitrackDocument::ContinueAdjustBoundaries(ClipMoveList& moving)
{
    const int64_t left = GetSelectionLeft();
    const int64_t right = left + GetSelectionLength();
    for (const ClipMovePtr& move : moving) {
        const hbe::Clip& clip = *move->clip;
        const int64_t s = clip.GetStartTime();
        const int64_t i = clip.GetContentInPoint();
        const int64_t e = clip.GetEndTime();
        int64_t dHead = left - s;
        int64_t dTail = right - e;
        // Each edge goes as far towards the selection as the source allows; a looped clip takes
        // the selection's edges as they are.
        if (!IsLooped(clip)) {
            if (dHead + i < 0)
                dHead = -i;
            const int64_t limit = std::max(e, clip.GetSourceContentDuration() + s - i);
            if (e + dTail > limit)
                dTail = limit - e;
        }
        // A clip that cannot reach the selection keeps its record. For a selection of 3000..4000
        // and a source ending at 2500, the head would land at 3000 and the tail at 2500.
        if (s + dHead < e + dTail) {
            move->newStartTime = s + dHead;
            move->newContentInPoint = i + dHead;
            move->newEndTime = e + dTail;
        }
    }
}

// --- fade handles

void MultitrackDocument::BeginClipFade(ClipMoveList& moving, TrackClipMoves& staying, bool fadeIn)
{
    // Read before the loop, because the default curve may be written to clips inside it.
    mDefaultFadeParams = GetDefaultFadeParams();
    std::vector<TrackPtr> tracks;
    GetClipTracks(tracks, true);
    for (const TrackPtr& track : tracks) {
        const auto* container = dynamic_cast<const hbe::ClipContainer*>(track.get());
        if (!container)
            continue;
        for (auto it = container->ClipBegin(); it != container->ClipEnd(); ++it) {
            // Clips that are not audio get no record here, neither moving nor staying, unlike in
            // the move and trim begins.
            auto* clip = dynamic_cast<hbe::AudioClip*>(it->get());
            if (!clip || clip->IsArmedForRecord())
                continue;
            const ClipMovePtr move(new hbe::ClipMove(*it, track));
            if (!mClipSelectionManager->IsSelected(*it)) {
                staying.emplace(track, move);
                continue;
            }
            // A side without a fade takes the default curve before its handle is dragged out.
            auto takeDefaultCurve = [this](hbe::FadeParams& params, hbe::FadeParams& target) {
                params.logarithmic = target.logarithmic = mDefaultFadeParams.logarithmic;
                params.shape = target.shape = mDefaultFadeParams.shape;
                params.verticalModifier = target.verticalModifier = mDefaultFadeParams.verticalModifier;
            };
            if (!fadeIn) {
                hbe::FadeParams params = FadeOutAtEnd(*clip);
                // A fade-out that begins at the clip's end or later has no length, so it counts as
                // missing.
                if (clip->GetDuration() <= params.beginOffset) {
                    move->newFadeOut = params;
                    takeDefaultCurve(params, move->newFadeOut);
                    // The curve goes to the clip itself and not just to the record, because
                    // ContinueFadeOut starts its curve step from the clip's own fade.
                    clip->SetFadeOutParams(params);
                }
            } else {
                hbe::FadeParams params = clip->GetFadeInParams();
                if (params.endOffset < 1) {
                    takeDefaultCurve(params, move->newFadeIn);
                    // Written to the clip for the same reason as on the fade-out side:
                    // ContinueFadeIn reads the current curve from there.
                    clip->SetFadeInParams(params);
                }
            }
            moving.push_back(move);
        }
    }
    mAutoCrossfade = true;
    ApplicationSettings::Get().GetValue<bool>(kSection_RootPrefsMultitrack, kPref_Multitrack_AutoCrossfade,
                                              mAutoCrossfade, ApplicationSettings::ApplicationSettingsFile);
}

void MultitrackDocument::ContinueFadeIn(int64_t anchor, int64_t delta, int shapeDelta, ClipMoveList& moving,
                                        ForceFadeShape force, hbe::FadeParams forced)
{
    const int64_t p = Clamped(anchor, delta);
    for (const ClipMovePtr& move : moving) {
        const auto* clip = dynamic_cast<const hbe::AudioClip*>(move->clip.get());
        if (!clip)
            continue;
        const hbe::FadeParams& current = clip->GetFadeInParams();
        const int64_t s = clip->GetStartTime();
        // The handle is tested where the clip's own fade ends, not where the last step put it; the
        // latch in Engage keeps it following afterwards.
        if (!Engage(*move, ReachesFadeHandle(s + current.endOffset, anchor, delta)))
            continue;
        // Every bound holds at once: after the clip start, a sample before the fade-out, and no
        // later than the crossfade partner's source reaches. When they cannot all hold, the
        // handle stays where the last step left it.
        const int64_t lo = s;
        // For a clip at 1000 whose fade-out begins at offset 800, the bound is 1799. A pointer at
        // 2000 then gives an end offset of 799.
        int64_t hi = s + FadeOutAtEnd(*clip).beginOffset - 1;
        const boost::intrusive_ptr<hbe::AudioClip> partner = clip->GetHeadCrossfadeClip();
        // A partner at 0 with in-point 100 and 2000 of source runs out at 1900, so the crossfade
        // cannot last longer. A looped partner sets no bound.
        if (partner && !partner->IsLooped())
            hi = std::min(hi, partner->GetStartTime() - partner->GetContentInPoint() +
                                  partner->GetSourceContentDuration());
        if (lo <= hi)
            move->newFadeIn.endOffset = std::clamp(p, lo, hi) - s;
        // The curve step runs even when the bounds left the handle in place, so the shape can
        // still change.
        StepFadeCurve(current, move->newFadeIn, shapeDelta, force, forced);
    }
}

void MultitrackDocument::ContinueFadeOut(int64_t anchor, int64_t delta, int shapeDelta, ClipMoveList& moving,
                                         ForceFadeShape force, hbe::FadeParams forced)
{
    const int64_t p = Clamped(anchor, delta);
    for (const ClipMovePtr& move : moving) {
        const auto* clip = dynamic_cast<const hbe::AudioClip*>(move->clip.get());
        if (!clip)
            continue;
        const hbe::FadeParams current = FadeOutAtEnd(*clip);
        const int64_t s = clip->GetStartTime();
        if (!Engage(*move, ReachesFadeHandle(s + current.beginOffset, anchor, delta)))
            continue;
        // The mirror of the fade-in: a sample after the fade-in, before the clip end, and no
        // earlier than the crossfade partner's source starts.
        int64_t lo = s + clip->GetFadeInParams().endOffset + 1;
        // With the clip at 1000 and a fade-in ending at offset 300, the lower bound is 1301. The
        // end offset of the new fade-out is not touched; the step moves just its beginning.
        const int64_t hi = clip->GetEndTime();
        const boost::intrusive_ptr<hbe::AudioClip> partner = clip->GetTailCrossfadeClip();
        if (partner && !partner->IsLooped())
            lo = std::max(lo, partner->GetStartTime() - partner->GetContentInPoint());
        if (lo <= hi)
            move->newFadeOut.beginOffset = std::clamp(p, lo, hi) - s;
        StepFadeCurve(current, move->newFadeOut, shapeDelta, force, forced);
    }
}

// --- edge checks for the caller

void MultitrackDocument::CheckTrimHead(int64_t& delta, int64_t start, int64_t contentInPoint, int64_t limit,
                                       bool looped, bool* clamped)
{
    // The incoming delta is kept to find out at the end whether a bound changed it.
    const int64_t given = delta;
    if (delta + start < 0)
        delta = -start;
    // With a start of 500 and an in-point of 200, a delta of -800 is first cut to -500 by the
    // session start and then to -200 by the source.
    if (!looped && delta + contentInPoint < 0)
        delta = -contentInPoint;
    // Checked last, so the limit on the start wins over the two lower bounds.
    if (delta + start > limit)
        delta = limit - start;
    if (clamped)
        *clamped = delta != given;
}

void MultitrackDocument::CheckTrimTail(int64_t& delta, int64_t end, int64_t minEnd, int64_t maxEnd, bool looped,
                                       bool* clamped)
{
    const int64_t given = delta;
    // With an end of 1000 and bounds of 900 and 1200, a delta of 500 becomes 200 and one of -300
    // becomes -100. The lower bound comes second and wins if the two conflict.
    if (!looped && delta + end > maxEnd)
        delta = maxEnd - end;
    if (delta + end < minEnd)
        delta = minEnd - end;
    if (clamped)
        *clamped = delta != given;
}

// True when the ranges a..b and c..d share no time: the three cases are c inside the first range,
// d inside it, and the second range covering the first. Ranges that merely touch pass: 0..100 and
// 100..200 give true, 0..100 and 50..200 give false.
bool MultitrackDocument::ValidateHead(int64_t a, int64_t b, int64_t c, int64_t d) const
{
    return !((a <= c && c < b) || (a < d && d <= b) || (c <= a && b <= d));
}

bool MultitrackDocument::ValidateTail(int64_t a, int64_t b, int64_t c, int64_t d) const
{
    return ValidateHead(a, b, c, d);
}

} // namespace app

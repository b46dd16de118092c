// Ripple edits: time taken out of the session and the hole closed, with the clips after it moved
// earlier, the clips reaching into it cut and joined, and the keyframes of the tracks following.

#include "Multitrack/Document/SessionTimeBounds.h"
#include "Multitrack/Document/MultitrackDocument.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "Asset/MultitrackAsset.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Metadata/MetadataEditor.h"
#include "Multitrack/Editors/AudioComponentEditor.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Multitrack/Clips/private/RippleSupport.h"
#include "Preferences/ApplicationSettings.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"
#include "hbe/ClipContainer.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"
#include "zvundo/MultiAction.h"

namespace app {

namespace {

using ClipPtr = MultitrackDocument::ClipPtr;
using TrackPtr = MultitrackDocument::TrackPtr;

/// Sets the clips' z-orders on redo and puts the old ones back on undo, telling the sequence.
class SetClipZOrdersAction : public zvundo::Action {
public:
    // One raise of one clip. A clip may appear in several changes, and then the old value of each
    // is the new value of the one before.
    struct Change {
        ClipPtr clip;
        int32_t oldZOrder;
        int32_t newZOrder;
    };
    SetClipZOrdersAction(boost::intrusive_ptr<hbe::MultitrackSequence> sequence, TrackPtr track,
                         std::vector<Change> changes)
        : zvundo::Action(true, false, zvcore::UTF16String()), mSequence(std::move(sequence)),
          mTrack(std::move(track)), mChanges(std::move(changes))
    {
    }

protected:
    void RedoSelf() override { Apply(true); }
    void UndoSelf() override { Apply(false); }

private:
    // Undo walks backwards because a clip may have been raised more than once. With changes 1 to 5
    // and then 5 to 7, going back sets 5 and then 1; going forwards would end at 5.
    void Apply(bool redo)
    {
        if (redo)
            for (const Change& change : mChanges)
                change.clip->SetZOrder(change.newZOrder);
        else
            for (auto it = mChanges.rbegin(); it != mChanges.rend(); ++it)
                it->clip->SetZOrder(it->oldZOrder);
        // Sent once for the whole track, after the last z-order is set, so listeners see the
        // finished order.
        mSequence->GetClipZOrderChangedSignal()(mTrack);
    }

    boost::intrusive_ptr<hbe::MultitrackSequence> mSequence;
    TrackPtr mTrack;
    std::vector<Change> mChanges;
};

/// (start, length) of the empty stretch around the position on the track; length 0 for none.
std::pair<int64_t, int64_t> FindGapAtPosition(int64_t position, const TrackPtr& track)
{
    const auto* container = dynamic_cast<const hbe::ClipContainer*>(track.get());
    if (!container)
        return {0, 0};
    constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
    int64_t before = kNone, after = kNone;
    for (auto it = container->ClipBegin(); it != container->ClipEnd(); ++it) {
        const int64_t start = (*it)->GetStartTime(), end = (*it)->GetEndTime();
        // Only a clip strictly around the position rules out a gap. At the exact edge of a clip
        // the position counts as outside, so the gap next to it is still found.
        if (start < position && position < end)
            return {0, 0};
        if (end <= position)
            before = std::min(before, position - end);
        else if (start >= position)
            after = std::min(after, start - position);
    }
    // With no clip after the position there is nothing to pull earlier, so an open end is not a
    // gap.
    if (after == kNone)
        return {0, 0};
    // With no clip before, the gap reaches back to time 0: position 150 and a first clip at 300
    // give start 0 and length 300.
    if (before == kNone)
        return {0, position + after};
    // With clips at 0 to 100 and 300 to 400 and position 150, the distances are 50 and 150, which
    // gives start 100 and length 200.
    return {position - before, before + after};
}

/// The keyframes with the regions applied from the latest to the earliest: cut out (keyframes
/// inside a region, both ends included, dropped; later ones earlier by its length) or opened
/// (keyframes at or after its start later by its length). One pass over the set when the regions
/// lie apart, as every caller's do.
hvc::KeyframeSet RippleKeyframes(const hvc::KeyframeSet& keyframes, const MultitrackDocument::RippleRegions& regions,
                                 bool deleteTime)
{
    if (regions.empty() || keyframes.empty())
        return keyframes;
    bool apart = true;
    // Regions that touch are not apart either: since both ends of a cut are included, the single
    // walk needs some time between one region's end and the next one's start.
    for (auto it = regions.begin(), next = std::next(it); next != regions.end(); ++it, ++next)
        if (it->second < 0 || it->first + it->second >= next->first)
            apart = false;
    if (regions.rbegin()->second < 0)
        apart = false;
    if (!apart) {
        hvc::KeyframeSet current = keyframes;
        // Latest first, because an edit moves only what lies at or after it: the earlier regions
        // still fit the times they were given in.
        for (auto region = regions.rbegin(); region != regions.rend(); ++region)
            current = RippleKeyframes(current, {{region->first, region->second}}, deleteTime);
        return current;
    }
    // Apart, the passes from the latest region on amount to one walk: a keyframe is dropped in a
    // region and shifted by the lengths of the regions before it.
    hvc::KeyframeSet result;
    auto region = regions.begin();
    int64_t shift = 0;
    auto it = keyframes.begin();
    // Everything before the first region stays: copied as a sorted range.
    const auto firstMoved = keyframes.lower_bound(hvc::KeyframeBase<float>(0.0f, region->first));
    result.insert(keyframes.begin(), firstMoved);
    it = firstMoved;
    for (; it != keyframes.end(); ++it) {
        const int64_t time = it->GetTime();
        if (deleteTime) {
            // The comparison is strict, so a keyframe exactly at a region's end is not yet past it
            // and is dropped below. With regions at 100 for 50 and at 300 for 20, keyframes at 120
            // and 150 go, one at 200 moves to 150 and one at 400 to 330.
            while (region != regions.end() && time > region->first + region->second) {
                shift += region->second;
                ++region;
            }
            if (region != regions.end() && time >= region->first)
                continue;
            hvc::KeyframeBase<float> moved = *it;
            moved.SetTime(time - shift);
            // The shifted times keep their order, so the end is the right hint and each insert is
            // cheap.
            result.emplace_hint(result.end(), moved);
        } else {
            // Opening time moves a keyframe at the region's start as well. With the same two
            // regions, one at 100 moves to 150 and one at 300 to 370, the sum of both lengths.
            while (region != regions.end() && time >= region->first) {
                shift += region->second;
                ++region;
            }
            hvc::KeyframeBase<float> moved = *it;
            moved.SetTime(time + shift);
            result.emplace_hint(result.end(), moved);
        }
    }
    return result;
}

} // namespace

namespace ripple {

// The overload of DoTrackAutomationRipple for a single range asks this itself. The one taking
// regions does not, so its caller has to ask first.
bool KeyframesFollowEdits()
{
    bool follow = true;
    ApplicationSettings::Get().GetValue<bool>(kSection_RootPrefsMultitrack, u"AdjustKeyframesOnRippleEdit", follow,
                                              ApplicationSettings::ApplicationSettingsFile);
    return follow;
}

bool MarkersLockedToTimeLine()
{
    bool locked = false;
    ApplicationSettings::Get().GetValue<bool>(kSection_RootPrefsData, kPref_Data_LockMarkersToTimeLine, locked,
                                              ApplicationSettings::ApplicationSettingsFile);
    return locked;
}

// Replaces oldLength of marker time at start by newLength, so a new length of 0 takes the time
// out. Returns null when the asset, its metadata or the editor is missing, and callers must test
// for that.
MultitrackDocument::ActionPtr MarkerTimeAction(const boost::intrusive_ptr<MultitrackAsset>& asset, int64_t start,
                                               int64_t oldLength, int64_t newLength, int32_t rate)
{
    const boost::intrusive_ptr<Metadata> metadata = asset ? asset->GetMetadata() : nullptr;
    const boost::intrusive_ptr<MetadataEditor> editor = metadata ? metadata->GetEditor() : nullptr;
    return editor ? editor->CreateReplaceTimeAction(start, oldLength, newLength, rate) : nullptr;
}

} // namespace ripple

// --- the building blocks

MultitrackDocument::ActionPtr MultitrackDocument::DoRipple(const ClipPtr& clip, int64_t amount, bool earlier)
{
    // Builds the action moving one clip by the amount, without running it. A null result means
    // that the clip stays: it is null itself, locked in time, or there is no sequence to edit.
    // Callers therefore list a clip as moved only after testing the result.
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor =
        sequence ? MultitrackSequenceEditor::Create(sequence) : nullptr;
    if (!editor || !clip || clip->IsLockedInTime())
        return nullptr;
    int64_t delta = earlier ? -amount : amount;
    // A clip cannot go before time 0. One at 30 moved 50 earlier gets a delta of -30 and starts at
    // 0; both ends take the same delta, so the duration is kept.
    if (clip->GetStartTime() + delta < 0)
        delta = -clip->GetStartTime();
    const boost::intrusive_ptr<hbe::ClipMove> move(new hbe::ClipMove(clip, sequence->TrackForClip(clip)));
    move->newStartTime = clip->GetStartTime() + delta;
    move->newEndTime = clip->GetEndTime() + delta;
    return editor->CreateMoveClipsAction({move});
}

// Settles which clip lies above where a moved clip will overlap one that stays. The clips must
// still be at their old times when this runs, because the new times are worked out here from the
// shifts, which count towards earlier.
void MultitrackDocument::AdjustZOrderForRippleDelete(const ClipList& stay, const ClipList& moved,
                                                     const std::map<ClipPtr, int64_t>& shifts,
                                                     const hbe::ClipContainer& container, const TrackPtr& track,
                                                     std::vector<ActionPtr>& actions)
{
    // Worked out here, set by the action: undo puts every old z-order back, and a command that
    // posts nothing changes none.
    std::map<ClipPtr, int32_t> zOrders;
    int32_t top = container.GetTopClipZOrder();
    std::vector<SetClipZOrdersAction::Change> changes;
    const auto raise = [&](const ClipPtr& clip) {
        // A clip raised before takes its old value from that raise and not from the clip, which
        // has not changed yet. That chains the changes so that undo can walk them back.
        const auto known = zOrders.find(clip);
        const int32_t old = known != zOrders.end() ? known->second : clip->GetZOrder();
        // At the largest value the order stays put instead of wrapping round to the lowest.
        top = top < std::numeric_limits<int32_t>::max() ? top + 1 : top;
        zOrders[clip] = top;
        changes.push_back({clip, old, top});
    };
    for (const ClipPtr& a : stay) {
        const int64_t aStart = a->GetStartTime(), aEnd = a->GetEndTime();
        for (const ClipPtr& b : moved) {
            const auto shift = shifts.find(b);
            const int64_t by = shift != shifts.end() ? shift->second : 0;
            const int64_t newStart = b->GetStartTime() - by, newEnd = b->GetEndTime() - by;
            // Clips that only touch after the move do not overlap and keep their order.
            if (!(newStart < aEnd && newEnd > aStart))
                continue;
            // The longer clip must not hide the shorter one. With a staying clip at 100 to 200, a
            // moved clip landing at 50 to 250 covers it, so the staying clip is raised; one
            // landing at 150 to 300, or on exactly 100 to 200, is raised itself.
            const bool coversLonger = (newStart < aStart && newEnd >= aEnd) || (newStart == aStart && newEnd > aEnd);
            raise(coversLonger ? a : b);
        }
    }
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!changes.empty() && sequence)
        actions.push_back(new SetClipZOrdersAction(sequence, track, std::move(changes)));
}

// Collects one action for each parameter that has keyframes, over all the made components of the
// track. Null comes back for a track that is not an audio track or has no keyframes, so no empty
// action gets into the entry. The preference is not asked here.
MultitrackDocument::ActionPtr MultitrackDocument::DoTrackAutomationRipple(const TrackPtr& track,
                                                                          const RippleRegions& regions,
                                                                          bool deleteTime)
{
    auto* audioTrack = dynamic_cast<hbe::AudioTrack*>(track.get());
    if (!audioTrack)
        return nullptr;
    const boost::intrusive_ptr<zvundo::MultiAction> multi(new zvundo::MultiAction(zvcore::UTF16String()));
    static const char* const kName = "$$$/MultitrackDocument/TrackAutomationRipple=TrackAutomationRipple";
    // A stage not made yet holds no keyframes: it stays unmade.
    for (const boost::intrusive_ptr<hbe::AudioComponent>& component : audioTrack->GetMadeComponents()) {
        if (!component)
            continue;
        const boost::intrusive_ptr<AudioComponentEditor> editor = AudioComponentEditor::Create(component);
        if (!editor)
            continue;
        for (const auto& [index, container] : component->GetAllNonEmptyKeyframes()) {
            // The old set stays in its curve and the new one moves into the action: one pass
            // over each parameter, no copies.
            std::shared_ptr<const hvc::KeyframeCurve> curve = container.GetCurve();
            hvc::KeyframeSet rippled = RippleKeyframes(curve->GetKeyframes(), regions, deleteTime);
            multi->AddAction(editor->CreateSetKeyframesFromCurveAction(kName, false, int(index), std::move(curve),
                                                                       std::move(rippled)));
        }
    }
    if (multi->empty())
        return nullptr;
    return multi;
}

void MultitrackDocument::DoTrackAutomationRipple(std::vector<ActionPtr>& actions, const TrackPtr& track,
                                                 int64_t start, int64_t length, bool deleteTime)
{
    if (!ripple::KeyframesFollowEdits())
        return;
    if (const ActionPtr action = DoTrackAutomationRipple(track, RippleRegions{{start, length}}, deleteTime))
        actions.push_back(action);
}

// The shared end of the ripple commands: wraps the gathered actions in one entry, in the order
// given, and posts it. With no actions there is no entry and the selection stays.
void MultitrackDocument::PostRippleAction(const std::vector<ActionPtr>& actions, const zvcore::UTF16String& name,
                                          const zvcore::UTF16String& type)
{
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    if (actions.empty() || !undoer)
        return;
    const boost::intrusive_ptr<zvundo::MultiAction> multi(new zvundo::MultiAction(name));
    multi->SetActionType(type);
    for (const ActionPtr& action : actions)
        multi->AddAction(action);
    const boost::intrusive_ptr<MultitrackDocument> self(this);
    multi->SetBeforeRestorer(new MultitrackDocumentStateRestorer(self));
    undoer->PostAction(multi);
    // Clears the clip selection after the edit. This has to stand between the post and the after
    // restorer, which is created for the state with nothing selected.
    mClipSelectionManager->DeselectAll();
    multi->SetAfterRestorer(new MultitrackDocumentStateRestorer(self));
}

// --- the commands

bool MultitrackDocument::RippleDeleteTime(int64_t start, int64_t length, bool allTracks, bool inSelectedClips)
{
    // Within the session's times: the range ends at the bound at the farthest.
    start = ClampedSessionTime(start);
    // The length is worked out again from the bounded end, so a range running past the session's
    // bound is shortened and everything below uses the shortened value.
    const int64_t end = SessionTimeSum(start, length);
    length = end - start;
    // The only case that returns false. The result is true even when nothing could be edited, so
    // it does not tell a caller that an entry was posted.
    if (length == 0)
        return false;
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!sequence)
        return true;
    std::vector<TrackPtr> tracks;
    GetClipTracks(tracks, false);
    const ClipList selected = mClipSelectionManager->GetSelection();
    const auto holdsSelected = [&](const TrackPtr& track) {
        const auto* container = dynamic_cast<const hbe::ClipContainer*>(track.get());
        return container && std::any_of(selected.begin(), selected.end(),
                                        [&](const ClipPtr& clip) { return container->FindClip(clip); });
    };
    // Puts the tracks to be cut in front and the others behind chosenEnd. The first loop below
    // handles the front part, and the rest is visited only for group partners. With allTracks the
    // rest is empty.
    const auto chosenEnd =
        allTracks ? tracks.end()
                  : std::partition(tracks.begin(), tracks.end(), [&](const TrackPtr& track) {
                        return inSelectedClips ? holdsSelected(track) : mTrackSelectionManager->IsSelected(track);
                    });

    std::vector<ActionPtr> actions;
    ClipList pieces, removed, partners;
    std::set<const hbe::Clip*> partnerSet;
    // Partners matter only when whole selected tracks are cut: with allTracks no other track is
    // left, and with inSelectedClips only the selected clips may change.
    const bool followPartners = IsGroupingEnabled() && !allTracks && !inSelectedClips;
    for (auto it = tracks.begin(); it != chosenEnd; ++it) {
        const TrackPtr& track = *it;
        if (const auto* container = dynamic_cast<const hbe::ClipContainer*>(track.get())) {
            ClipList stay, moved;
            std::map<ClipPtr, int64_t> shifts;
            // The walk changes nothing: every change is an action run when the entry is posted.
            for (const ClipPtr& clip : container->GetClips()) {
                // These clips keep their place, but they are remembered because a moved clip may
                // come to overlap them.
                if (clip->IsLockedInTime() || (inSelectedClips && !mClipSelectionManager->IsSelected(clip))) {
                    stay.push_back(clip);
                    continue;
                }
                // For a range of 100 to 150, a clip at 0 to 100 is left alone, one at 120 to 200
                // is lifted, and one starting at 150 moves to 100. Clips that are lifted or end
                // before the range go into neither list.
                if (clip->GetStartTime() < end) {
                    if (start < clip->GetEndTime())
                        if (const ActionPtr lift = LiftRegion(clip, pieces, removed, start, length, true))
                            actions.push_back(lift);
                } else if (const ActionPtr move = DoRipple(clip, length, true)) {
                    actions.push_back(move);
                    moved.push_back(clip);
                    shifts[clip] = length;
                }
            }
            AdjustZOrderForRippleDelete(stay, moved, shifts, *container, track, actions);
            // Only clips that moved bring their group along. The set keeps a member from being
            // listed twice when several clips of one group moved.
            if (followPartners)
                for (const ClipPtr& clip : moved) {
                    GroupPtr group;
                    if (GetGroupFromClip(clip, group))
                        for (const ClipPtr& member : group->GetClips())
                            if (partnerSet.insert(member.get()).second)
                                partners.push_back(member);
                }
        }
        DoTrackAutomationRipple(actions, track, start, length, true);
    }

    // On the other tracks only the partners starting at or after the end of the range move, so
    // they stay in line with their group. Nothing is cut there and the automation of these tracks
    // does not ripple.
    if (!partners.empty())
        for (auto it = chosenEnd; it != tracks.end(); ++it) {
            const auto* container = dynamic_cast<const hbe::ClipContainer*>(it->get());
            if (!container)
                continue;
            ClipList stay, moved;
            std::map<ClipPtr, int64_t> shifts;
            for (const ClipPtr& clip : container->GetClips()) {
                const bool partner = partnerSet.count(clip.get()) != 0;
                // A locked partner cannot move and falls through to the clips that stay.
                if (!clip->IsLockedInTime() && partner) {
                    if (end <= clip->GetStartTime())
                        if (const ActionPtr move = DoRipple(clip, length, true)) {
                            actions.push_back(move);
                            moved.push_back(clip);
                            shifts[clip] = length;
                        }
                    continue;
                }
                stay.push_back(clip);
            }
            AdjustZOrderForRippleDelete(stay, moved, shifts, *container, *it, actions);
        }

    // Markers belong to the session and not to a track, so they follow only when the time goes
    // from all tracks, and only if they are not locked to the time line.
    if (allTracks && !ripple::MarkersLockedToTimeLine())
        if (const ActionPtr markers = ripple::MarkerTimeAction(mAsset, start, length, 0, GetAudioSampleRate()))
            actions.push_back(markers);

    if (!removed.empty())
        mClipSelectionManager->DeselectItems(removed);
    std::vector<GroupPtr> dissolved;
    // Appended after the lifts and moves, so these actions stand last in the entry.
    // PostRippleAction keeps the order.
    GatherRemoveClipsFromGroupsActions(removed, actions, dissolved);

    PostRippleAction(actions,
                     GetLocString(inSelectedClips ? "$$$/hvi/TrackContainerView/RippleDeleteTimeInSelectedClips=Ripple "
                                                    "Delete Time in Selected Clips"
                                                  : "$$$/hvi/TrackContainerView/RippleDeleteTime=Ripple Delete Time"),
                     kHistoryActionType_RippleDeleteTime);
    return true;
}

bool MultitrackDocument::RippleDeleteTimeSelection(bool allTracks, bool inSelectedClips)
{
    // The left edge is read before the edit, because it is needed again afterwards to place the
    // collapsed selection.
    const int64_t left = GetSelectionLeft();
    const bool result = RippleDeleteTime(left, GetSelectionLength(), allTracks, inSelectedClips);
    // With all tracks cut, the selected time no longer exists and the selection shrinks to its
    // left edge. On selected tracks only, the time is still there for the others and the selection
    // is kept.
    if (allTracks)
        SetTimeSelection(left, 0, kCTISync_Always, true);
    return result;
}

bool MultitrackDocument::CanRippleDeleteGap() const
{
    // Asks the same conditions as RippleDeleteGap, and the two must stay in step, or the command
    // would be offered and then do nothing. Exactly one track must be selected, because the gap is
    // looked up on that track alone.
    if (IsBusy() || IsRecording() || mTrackSelectionManager->GetSelectionCount() != 1)
        return false;
    TrackPtr track;
    if (!mTrackSelectionManager->GetFirstSelected(track))
        return false;
    return FindGapAtPosition(GetPlayPosition(), track).second > 0;
}

bool MultitrackDocument::RippleDeleteGap()
{
    TrackPtr track;
    if (IsBusy() || IsRecording() || mTrackSelectionManager->GetSelectionCount() != 1 ||
        !mTrackSelectionManager->GetFirstSelected(track))
        return true;
    const auto [start, length] = FindGapAtPosition(GetPlayPosition(), track);
    if (length < 1)
        return true;
    // The gap is empty on this track, so nothing is cut on it. Later clips move up, and with
    // grouping enabled their group partners on other tracks move too.
    return RippleDeleteTime(start, length, false, false);
}

bool MultitrackDocument::RippleDeleteSelectedClips()
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!sequence)
        return true;
    std::vector<TrackPtr> tracks;
    GetClipTracks(tracks, true);
    std::vector<ActionPtr> actions;
    // All tracks add to the same list, so the command becomes a single entry however many tracks
    // it touches.
    for (const TrackPtr& track : tracks)
        RippleDeleteSelectedClipsInTrack(track, actions);
    // The clips the lift removes leave their groups too: a group would keep clips the session no
    // longer holds.
    ClipList removed;
    // Names the clips that go: audio clips that are not armed for recording, are on a track and
    // have a length. The others keep their groups.
    for (const ClipPtr& clip : mClipSelectionManager->GetSelection())
        if (const auto* audio = dynamic_cast<const hbe::AudioSourceSequenceClip*>(clip.get());
            audio && !audio->IsArmedForRecord() && sequence->TrackForClip(clip) &&
            clip->GetDuration() > 0)
            removed.push_back(clip);
    // With no actions no entry will be posted, and group changes alone must not create one.
    if (!actions.empty()) {
        std::vector<GroupPtr> dissolved;
        GatherRemoveClipsFromGroupsActions(removed, actions, dissolved);
    }
    PostRippleAction(actions, GetLocString("$$$/hvi/TrackContainerView/RippleDeleteClips=Ripple Delete Clips"),
                     kHistoryActionType_RippleDeleteClips);
    return true;
}

// Adds one track's share of the command to the actions: it merges the selected clips into regions,
// moves the later clips by the time removed before them, and lets the keyframes follow. All times
// are read from the unchanged track, as nothing runs before the post.
bool MultitrackDocument::RippleDeleteSelectedClipsInTrack(const TrackPtr& track, std::vector<ActionPtr>& actions)
{
    const auto* container = dynamic_cast<const hbe::ClipContainer*>(track.get());
    if (!container)
        return true;
    const ClipList clips = container->GetClips();
    RippleRegions regions;
    for (const ClipPtr& clip : clips) {
        if (!mClipSelectionManager->IsSelected(clip))
            continue;
        int64_t first = clip->GetStartTime(), last = clip->GetEndTime();
        // Regions touching the clip merge with it; the clips come in start order, so only the
        // last region can.
        auto it = regions.upper_bound(last);
        // Selected clips at 100 to 200, 150 to 300 and 300 to 400 become one region at 100 with
        // length 300. Without merging, overlapped time would be taken out twice, and the regions
        // would not lie apart as the single walk over the keyframes needs.
        while (it != regions.begin()) {
            --it;
            if (it->first + it->second < first)
                break;
            first = std::min(first, it->first);
            last = std::max(last, it->first + it->second);
            it = regions.erase(it);
        }
        regions[first] = last - first;
    }

    ClipList stay, moved;
    std::map<ClipPtr, int64_t> shifts;
    for (const ClipPtr& clip : clips) {
        if (mClipSelectionManager->IsSelected(clip))
            continue;
        if (clip->IsLockedInTime()) {
            stay.push_back(clip);
            continue;
        }
        const int64_t clipStart = clip->GetStartTime();
        int64_t shift = 0;
        // A region wholly before the clip counts in full; one the clip starts in counts only up to
        // the clip's start. With a region at 100 to 200, a clip at 250 moves by 100 to 150, and
        // one at 150 moves by 50 to 100.
        for (auto it = regions.begin(); it != regions.end() && it->first < clipStart; ++it)
            shift += clipStart >= it->first + it->second ? it->second : clipStart - it->first;
        if (shift > 0)
            if (const ActionPtr move = DoRipple(clip, shift, true)) {
                actions.push_back(move);
                moved.push_back(clip);
                shifts[clip] = shift;
            }
    }
    // The overload taking regions does not look at the preference, so it is asked here. All
    // regions go in together, because handing them over one by one would need times already
    // shifted by the earlier cuts.
    if (ripple::KeyframesFollowEdits())
        if (const ActionPtr keyframes = DoTrackAutomationRipple(track, regions, true))
            actions.push_back(keyframes);
    ClipList pieces, removed;
    for (const ClipPtr& clip : clips)
        if (mClipSelectionManager->IsSelected(clip))
            if (const ActionPtr lift = LiftRegion(clip, pieces, removed, clip->GetStartTime(), clip->GetDuration(), true))
                actions.push_back(lift);
    // Comes after the walk because it needs the finished lists and shifts. The clips still have
    // their old times here, which is what it expects.
    AdjustZOrderForRippleDelete(stay, moved, shifts, *container, track, actions);
    return true;
}

} // namespace app

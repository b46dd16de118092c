// Pasting the multitrack clipboard: new clones of its copies placed at the time selection or the
// play position, clips of one source track together on one track and the source tracks' visible
// distances kept, onto the selected track and those below it or onto new clip tracks, with
// fades, z-orders and groups rebuilt, as one entry "Paste Clips".

#include "Multitrack/Document/MultitrackDocument.h"

#include <algorithm>
#include <limits>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Localization/LocString.h"
#include "Multitrack/Editors/AudioClipEditor.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Multitrack/Clips/private/ClipboardSupport.h"
#include "Multitrack/Tracks/private/MultitrackDocumentTrackSupport.h"
#include "Preferences/ApplicationSettings.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "hbe/Clip.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"
#include "zvmediatypes/AudioChannelLayout.h"
#include "zvundo/MultiAction.h"

namespace app {

namespace {

using AudioClipPtr = boost::intrusive_ptr<hbe::AudioSourceSequenceClip>;
using ClipTrackPtr = boost::intrusive_ptr<hbe::AudioClipTrack>;

/// A copy of the payload holding new clones of its copies (the groups naming the clones);
/// `clones` gets copy -> clone.
ClipSelectionClipboardInfo CloneClipboardInfo(const ClipSelectionClipboardInfo& source,
                                              clipboard::ClipCloneMap& clones)
{
    // The source payload is only read and its clips are cloned, so a later paste starts again from
    // the same copies.
    ClipSelectionClipboardInfo copy;
    copy.mSelectionStart = source.mSelectionStart;
    copy.mSelectionLength = source.mSelectionLength;
    copy.mClipGroups = source.mClipGroups;
    for (const auto& [key, clip] : source.mTrackClips) {
        if (!clip)
            continue;
        const MultitrackDocument::ClipPtr clone = clip->Clone(true);
        // Paste casts every entry to this type and uses the result without a null test, so a clone
        // of another type must not reach mTrackClips.
        if (!dynamic_cast<hbe::AudioSourceSequenceClip*>(clone.get()))
            continue;
        clones[clip] = clone;
        copy.mTrackClips.emplace(key, clone);
    }
    // One walk over the group lists, every copy looked up once.
    for (auto& list : copy.mClipGroups)
        for (auto& member : list) {
            const auto found = clones.find(member);
            // A member that got no clone becomes null instead of pointing at the clipboard's own
            // copy. Paste drops such members when it rebuilds the groups, because its cast then
            // fails.
            member = found != clones.end() ? found->second : nullptr;
        }
    return copy;
}

// A stretch of time as start and length. Paste uses it for the clips of one source track taken
// together and for the content of an existing track.
struct Extent {
    int64_t start = 0;
    int64_t length = 0;
};

// Both ends are excluded, so clips that merely touch do not count as overlapping: against a span
// of 100 to 200, a paste ending at 100 or starting at 200 passes.
bool StrictlyBetween(int64_t value, int64_t low, int64_t high) { return low < value && value < high; }

/// Times near the end of the time base stay at its edge rather than wrapping.
int64_t Shifted(int64_t time, int64_t offset)
{
    // A sum overflows only when both numbers have the same sign, so the sign of the offset alone
    // tells which edge to return: a time 5 short of the maximum, moved by 10, gives the maximum.
    int64_t result = 0;
    if (__builtin_add_overflow(time, offset, &result))
        return offset > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return result;
}

} // namespace

// Makes a clip track and adds the action inserting it at the given index to the entry; without an
// editor or an entry the track is returned but not inserted. With useClipFormat the clip supplies
// the format and must not be null. Otherwise the clip is ignored and the session's format is used,
// as for the blank tracks that only keep distances.
ClipTrackPtr MultitrackDocument::AddNewClipTrackForPaste(const AudioClipPtr& clip, int index,
                                                          const boost::intrusive_ptr<zvundo::MultiAction>& multi,
                                                          const boost::intrusive_ptr<MultitrackSequenceEditor>& editor,
                                                          bool useClipFormat)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!sequence)
        return nullptr;
    const hbe::AudioFormat sessionFormat = sequence->GetAudioFormat();
    hbe::AudioFormat format;
    if (useClipFormat) {
        if (!clip)
            return nullptr;
        format = clip->GetAudioFormat();
        // A clip with more channels than the session takes the session's layout: six channels in a
        // stereo session give a stereo track.
        if (sessionFormat.GetChannelCount() < format.GetChannelCount())
            format.SetChannelLayout(sessionFormat.GetChannelLayout());
    } else {
        format = sessionFormat;
        format.SetSampleRate(GetAudioSampleRate());
    }
    // Mono survives only in a mono session, and anything above two channels becomes stereo. So a
    // mono clip in a stereo session and a six-channel clip in a six-channel session both get
    // stereo tracks.
    if ((format.GetChannelCount() == 1 && sessionFormat.GetChannelCount() >= 2) || format.GetChannelCount() > 2)
        format.SetChannelLayout(zvmediatypes::CreateStereoChannelLayout());
    format = GetAudioFormatWithDefaultLayout(format);
    const ClipTrackPtr track = hbe::AudioClipTrack::Create(format, GetNewClipTrackName());
    if (!track)
        return nullptr;
    if (GetFirstAudioClipTrack())
        ApplyRandomTrackColor(track);
    track->SetHeight(GetDefaultTrackHeight());
    track->SetAutomationVisibilityState(GetDefaultTrackAutomationVisibility());
    if (editor && multi)
        if (const ActionPtr insert = editor->CreateInsertAudioClipTrackAction(track, index))
            multi->AddAction(insert);
    return track;
}

// Works in stages: clone the clipboard, work out the time offset, choose a target track for each
// clone, then gather the track, clip, fade and group actions into one entry and post it. The
// returns before the post leave no undo entry and do not touch the clip selection.
void MultitrackDocument::Paste()
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    TrackPtr first;
    if (!sequence || !mTrackSelectionManager->GetFirstSelected(first))
        return;
    bool avoidOverlaps = false;
    ApplicationSettings::Get().GetValue<bool>(kSection_RootPrefsMultitrack, kPref_Multitrack_CreateNewTrackIfCauseOverlap,
                                              avoidOverlaps, ApplicationSettings::ApplicationSettingsFile);
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence->GetAudioTrackGroup();
    const ClipTrackPtr firstClipTrack = dynamic_cast<hbe::AudioClipTrack*>(first.get());

    // The anchor A (visible) and the new-track index N (real) move together.
    int anchor = sequence->GetVisibleTrackIndex(first);
    const int insertAt = dynamic_cast<const hbe::MasterTrack*>(first.get()) ? GetTrackInsertionPosition() : anchor + 1;
    int newIndex = firstClipTrack ? group->VisibleIndexToRealIndex(insertAt) : GetTrackInsertionPosition();
    // The starting pair fixes how visible and real indices correspond: a new track for visible
    // index v goes in at newIndex0 - anchor0 + v. Whenever the anchor moves, the other value must
    // be recomputed from this pair.
    const int anchor0 = anchor, newIndex0 = newIndex;

    clipboard::Slot* slot = clipboard::GetClipSelectionClipboard();
    if (!slot)
        return;
    clipboard::ClipCloneMap clones;
    ClipSelectionClipboardInfo paste = CloneClipboardInfo(slot->GetItem(), clones);
    CopyCrossfadesToClones(clones);
    if (paste.mTrackClips.empty())
        return;

    const int64_t pasteTime = GetSelectionLength() == 0 ? GetPlayPosition() : GetSelectionLeft();
    // The earliest clip that can move lands at the paste time; with none that can, nothing moves.
    int64_t earliest = std::numeric_limits<int64_t>::max();
    // Clips locked in time are left out, or they would drag the rest with them. With a paste time
    // of 1000, movable clips at 300 and 450 and a locked one at 100, the offset is 700: the
    // movable clips land at 1000 and 1150 and the locked one stays at 100.
    for (const auto& [key, clip] : paste.mTrackClips)
        if (!clip->IsLockedInTime())
            earliest = std::min(earliest, clip->GetStartTime());
    const bool noneMoves = earliest == std::numeric_limits<int64_t>::max();
    int64_t offset = 0;
    // The difference can pass the upper end only when the earliest start is negative, so its sign
    // picks the edge. When no clip can move, the subtraction is skipped and the offset stays 0.
    if (!noneMoves && __builtin_sub_overflow(pasteTime, earliest, &offset))
        offset = earliest < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();

    std::map<int32_t, Extent> extents;
    // Clips of one source track are taken as a run of neighbouring entries, which relies on the
    // container keeping equal keys together. The extent covers the gaps between them too: clips at
    // 100 to 200 and 400 to 500 with an offset of 50 give start 150 and length 400.
    for (auto it = paste.mTrackClips.begin(); it != paste.mTrackClips.end();) {
        const int32_t key = it->first;
        int64_t start = std::numeric_limits<int64_t>::max(), end = std::numeric_limits<int64_t>::min();
        for (; it != paste.mTrackClips.end() && it->first == key; ++it) {
            start = std::min(start, it->second->GetStartTime());
            end = std::max(end, it->second->GetEndTime());
        }
        extents[key] = {Shifted(start, offset), end - start};
    }

    // The clip tracks by visible index, with the span of their clips.
    std::map<int, Extent> spans;
    int minVisible = std::numeric_limits<int>::max(), maxVisible = std::numeric_limits<int>::min();
    for (auto it = group->AudioClipTrackBegin(); it != group->AudioClipTrackEnd(); ++it) {
        // A negative visible index means the track is not shown; such a track is never offered as
        // a target.
        const int visible = group->RealIndexToVisibleIndex((*it)->GetIndex());
        if (visible < 0)
            continue;
        minVisible = std::min(minVisible, visible);
        maxVisible = std::max(maxVisible, visible);
        Extent span;
        if (!(*it)->Empty()) {
            span.start = (*(*it)->ClipBegin())->GetStartTime();
            span.length = (*it)->GetContentEnd() - span.start;
        }
        spans[visible] = span;
    }
    const bool haveClipTracks = !spans.empty();
    // The real index just past the last visible clip track. Without clip tracks it is only a
    // filler, so it is read after testing haveClipTracks or where that test decides the outcome.
    const int afterLastClipTrack =
        haveClipTracks ? group->VisibleIndexToRealIndex(maxVisible) + 1 : std::numeric_limits<int>::min();
    // Null means that no existing clip track stands at this visible index, either because it lies
    // outside their range or because another kind of track is there.
    const auto clipTrackAt = [&](int visible) -> ClipTrackPtr {
        if (!haveClipTracks || visible < minVisible || visible > maxVisible)
            return nullptr;
        return dynamic_cast<hbe::AudioClipTrack*>(group->GetTrackAtVisibleIndex(visible).get());
    };
    // Tests the whole extent of the source track's clips, since they will all share one target.
    // The key must already be in extents.
    const auto fits = [&](const ClipTrackPtr& track, int32_t key) {
        const Extent& e = extents[key];
        return track->HasEmptyRange(e.start, e.length);
    };

    const boost::intrusive_ptr<MultitrackDocument> self(this);
    const boost::intrusive_ptr<zvundo::MultiAction> multi(
        new zvundo::MultiAction(GetLocString("$$$/app/MultitrackDocument/PasteClips=Paste Clips")));
    multi->SetBeforeRestorer(new MultitrackDocumentStateRestorer(self));
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor = MultitrackSequenceEditor::Create(sequence);
    if (!editor)
        return;
    const int rate = GetAudioSampleRate();

    // Three maps carry the choices: placements gives each clone its track, newTracks holds the
    // tracks made here by visible index, and keyTracks lets later clips of a source track follow
    // the first one placed.
    MultitrackSequenceEditor::ClipTrackMap placements;
    std::map<int, ClipTrackPtr> newTracks;
    std::map<int32_t, ClipTrackPtr> keyTracks;
    ClipList pasted;
    bool firstEntry = true;
    int32_t firstKey = 0;
    // The map is sorted, so its first entry is the smallest index with a new track. Once one
    // exists, an existing track at a larger index is no longer taken as a target.
    const auto newTrackBelow = [&](int visible) { return !newTracks.empty() && newTracks.begin()->first < visible; };

    for (const auto& [key, clone] : paste.mTrackClips) {
        const AudioClipPtr clip = dynamic_cast<hbe::AudioSourceSequenceClip*>(clone.get());
        const bool isFirst = firstEntry;
        if (firstEntry) {
            // Read before the sample rate test, so distances are measured from the first source
            // track even when its first clip is skipped.
            firstKey = key;
            firstEntry = false;
        }
        // Clips are not resampled here: one at another rate is left out of the placement, the
        // selection and the groups.
        if (clip->GetAudioFormat().GetSampleRate() != rate)
            continue;
        // The content in point is passed back unchanged, so the clip moves without its audio
        // slipping inside it.
        if (!clip->IsLockedInTime())
            clip->SetTimes(Shifted(clip->GetStartTime(), offset), Shifted(clip->GetEndTime(), offset),
                          clip->GetContentInPoint());

        ClipTrackPtr target;
        if (const auto sibling = keyTracks.find(key); sibling != keyTracks.end()) {
            target = sibling->second;
        } else if (isFirst) {
            // Without overlap avoidance the first clip goes straight onto the selected clip track,
            // whatever is already there. If the selected track is of another kind, a new track
            // takes its place at the anchor.
            if (!avoidOverlaps) {
                target = firstClipTrack;
                if (!target)
                    if ((target = AddNewClipTrackForPaste(clip, newIndex, multi, editor, true)))
                        newTracks[anchor] = target;
            } else {
                // Clips that cannot move are tested where they stay.
                const int64_t t0 = noneMoves ? clip->GetStartTime() : pasteTime;
                const int64_t t1 = noneMoves ? clip->GetEndTime() : Shifted(pasteTime, clip->GetDuration());
                // Looks for the first track, from the selected one on, whose content as a whole
                // stays clear of the clip; even a gap between two of its clips is refused.
                // Identical ranges pass the strict comparisons, and the range test in fits then
                // decides.
                for (const auto& [visible, span] : spans) {
                    const int64_t s0 = span.start, s1 = span.start + span.length;
                    if (StrictlyBetween(t0, s0, s1) || StrictlyBetween(t1, s0, s1) || StrictlyBetween(s0, t0, t1) ||
                        StrictlyBetween(s1, t0, t1) || visible < anchor0)
                        continue;
                    const ClipTrackPtr candidate = clipTrackAt(visible);
                    if (!candidate || !fits(candidate, key))
                        continue;
                    bool all = true;
                    // The other source tracks must fit at their distances too: with key 2 tried at
                    // visible index 5, key 4 is tested at index 7. A place without a clip track
                    // does not count against the candidate, since a new track can be made there.
                    for (const auto& [other, extent] : extents)
                        if (other != key)
                            if (const ClipTrackPtr track = clipTrackAt(visible - key + other); track && !fits(track, other))
                                all = false;
                    if (!all)
                        continue;
                    target = candidate;
                    anchor = visible;
                    // Keeps the pair in step: starting from anchor 2 and index 3, a candidate at 5
                    // gives index 6.
                    newIndex = newIndex0 - anchor0 + anchor;
                    break;
                }
                if (!target) {
                    const int at = haveClipTracks ? afterLastClipTrack
                                                  : group->VisibleIndexToRealIndex(group->GetNumVisibleTracks() - 1);
                    newIndex = at;
                    if ((target = AddNewClipTrackForPaste(clip, at, multi, editor, true))) {
                        // The same relation the other way round: starting from anchor 2 and index
                        // 3, a track made at 6 puts the anchor at 5.
                        anchor = at - newIndex0 + anchor0;
                        newTracks[anchor] = target;
                    }
                }
            }
        } else {
            // Keeps the distance between source tracks: with first key 1 and the anchor at 3, key
            // 4 belongs at visible index 6.
            const int visible = key - firstKey + anchor;
            target = clipTrackAt(visible);
            if (target && ((avoidOverlaps && !fits(target, key)) || newTrackBelow(visible)))
                target = nullptr;
            // Fills every missing place between the anchor and the wanted one, or the distance
            // would shrink. With the anchor at 3, clip tracks up to 4 and a clip wanted at 6,
            // index 5 gets a blank track in the session's format and index 6 one in the clip's
            // format.
            for (int i = anchor + 1; !target && i <= visible; ++i) {
                ClipTrackPtr u = clipTrackAt(i);
                if (i == visible && u && avoidOverlaps && !fits(u, key))
                    u = nullptr;
                if (!u)
                    if (const auto made = newTracks.find(i); made != newTracks.end())
                        u = made->second;
                if (i == visible && u && newTrackBelow(visible))
                    u = nullptr;
                if (!u) {
                    const int d = i - anchor;
                    // The first new track goes right after the last clip track.
                    if (newIndex + d > afterLastClipTrack && newTracks.empty() && haveClipTracks)
                        newIndex = afterLastClipTrack - d;
                    const bool here = i == visible;
                    if ((u = AddNewClipTrackForPaste(here ? clip : nullptr, newIndex + d, multi, editor, here)))
                        newTracks[i] = u;
                }
                if (i == visible)
                    target = u;
            }
        }
        // Reached when no track could be made; the clip is then left out and the rest of the paste
        // goes on.
        if (!target)
            continue;
        placements[clip] = target;
        keyTracks.emplace(key, target);
        // The pasted clips are not on the track yet: all of one track get the same z-order.
        clip->SetZOrder(target->GetTopClipZOrder() + 1);
        pasted.push_back(clip);
    }

    // Fades and crossfades against the clips already on the target tracks.
    ClipMoveList moves;
    // The null passed to each move stands for the old track, since a pasted clip comes from none.
    // UpdateFades must run before the loop below, which turns the old and new fades held by the
    // moves into actions.
    for (const auto& [clip, track] : placements) {
        const boost::intrusive_ptr<hbe::ClipMove> move(new hbe::ClipMove(clip, nullptr));
        move->newTrack = track;
        moves.push_back(move);
    }
    TrackClipMoves existing;
    BeginClipAdd(moves, existing);
    UpdateFades(moves, existing);

    // Added after the track inserts and before the fades and groups, so that redo finds the tracks
    // in place and the later actions find the clips.
    if (const ActionPtr add = editor->CreateAddAudioSourceSequenceClipsAction(placements))
        multi->AddAction(add);
    for (const auto& move : moves) {
        const boost::intrusive_ptr<hbe::AudioClip> audio = dynamic_cast<hbe::AudioClip*>(move->clip.get());
        const boost::intrusive_ptr<AudioClipEditor> clipEditor = audio ? AudioClipEditor::Create(audio) : nullptr;
        if (!clipEditor)
            continue;
        if (const ActionPtr in = clipEditor->CreateSetFadeInAction(move->oldFadeIn, move->newFadeIn,
                                                                   move->oldHeadCrossfadeClip,
                                                                   move->newHeadCrossfadeClip, false))
            multi->AddAction(in);
        if (const ActionPtr out = clipEditor->CreateSetFadeOutAction(move->oldFadeOut, move->newFadeOut,
                                                                     move->oldTailCrossfadeClip,
                                                                     move->newTailCrossfadeClip, false))
            multi->AddAction(out);
    }

    // A recreated group holds only the clones that were placed, and needs two of them.
    for (const auto& list : paste.mClipGroups) {
        ClipList members;
        // A null or unplaced member is dropped. A group of three with one clip at another sample
        // rate comes back with two members; a group of two with one such clip is not recreated.
        for (const ClipPtr& member : list)
            if (const AudioClipPtr audio = dynamic_cast<hbe::AudioSourceSequenceClip*>(member.get());
                audio && placements.count(audio))
                members.push_back(member);
        if (members.size() < 2)
            continue;
        const GroupPtr newGroup(new ClipGroup());
        newGroup->AddClips(members);
        newGroup->SetHue(GetNewGroupHue());
        newGroup->SetName(GetNewGroupName());
        newGroup->SetGroupChangedFxn([this](GroupPtr changed, ClipPtr clip) { OnGroupChanged(changed, clip); });
        if (const ActionPtr grouping = editor->CreateGroupClipsAction(mClipGroupManager, newGroup))
            multi->AddAction(grouping);
    }

    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    if (multi->empty() || !undoer)
        return;
    multi->SetActionType(kHistoryActionType_Paste);
    undoer->PostAction(multi);
    // The selection changes only after the post has put the clones into the session, and the after
    // restorer is created last, once the new selection stands.
    mClipSelectionManager->ReplaceSelection(pasted, true);
    multi->SetAfterRestorer(new MultitrackDocumentStateRestorer(self));
}

} // namespace app

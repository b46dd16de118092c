// MultitrackDocument: the fades and crossfade partners clips get at their new places, worked out
// on the move records before a move, trim or stretch is committed. Only the records and the
// compound change here, never the model.
//
// Every drag step runs this over the records of each touched track, so the list is indexed once
// per call (MoveIndex): a move's crossfade candidates are found by binary search in start and in
// end order, and whether a third move lies in an overlap through a max-end tree.

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "Multitrack/Editors/AudioClipEditor.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Clips/private/ClipFadeSides.h"
#include "Multitrack/Clips/private/DragFadeState.h"
#include "hbe/AudioTrack.h"
#include "hbe/Clip.h"
#include "hbe/ClipMove.h"
#include "zvundo/MultiAction.h"

namespace app {

namespace {

using ClipMovePtr = boost::intrusive_ptr<hbe::ClipMove>;

int64_t Scaled(int64_t time, double ratio) { return static_cast<int64_t>(std::floor(double(time) * ratio + 0.5)); }

/// The plain fades of a move at its new extent, before crossfades are looked for; its partners
/// are the caller's to set.
void ApplyPlainFades(hbe::ClipMove& move, const hbe::AudioClip& clip)
{
    const int64_t newLength = move.newEndTime - move.newStartTime;
    hbe::FadeParams fi = clip.GetFadeInParams();
    // An empty fade-out stands at the clip's end, whatever offset it was stored at.
    hbe::FadeParams fo = FadeOutAtEnd(clip);
    int64_t headShift = 0;
    int64_t tailShift = 0;
    if (newLength != clip.GetDuration()) {
        headShift = move.newStartTime - clip.GetStartTime();
        tailShift = move.newEndTime - clip.GetEndTime();
    }
    // An interactive stretch scales the fades with the clip instead of trimming them.
    const double ratio = clip.GetInteractiveStretchRatio();
    if ((headShift != 0 || tailShift != 0) && ratio != 1.0 && ratio != 0.0) {
        fi.beginOffset = 0;
        fi.endOffset = clip.HasFadeIn() ? Scaled(fi.endOffset, ratio) : 0;
        fo.beginOffset = clip.HasFadeOut() ? Scaled(fo.beginOffset, ratio) : newLength;
        fo.endOffset = newLength;
        fi.endOffset = std::min(fi.endOffset, fo.beginOffset);
        headShift = 0;
        tailShift = 0;
    }
    // A crossfaded side loses its fade; a crossfade found below puts one back.
    if (clip.PeekHeadCrossfadeClip()) {
        fi.beginOffset = 0;
        fi.endOffset = 0;
    }
    if (headShift != 0) {
        fi.endOffset = clip.HasFadeIn() && fi.endOffset != 0 && fi.endOffset > headShift ? fi.endOffset - headShift : 0;
        fi.beginOffset = 0;
        fo.endOffset -= headShift;
        fo.beginOffset = std::max(fo.beginOffset - headShift, fi.endOffset);
    }
    if (clip.PeekTailCrossfadeClip()) {
        fo.beginOffset = newLength;
        fo.endOffset = newLength;
    }
    if (tailShift != 0) {
        if (fo.beginOffset > newLength || !clip.HasFadeOut())
            fo.beginOffset = newLength;
        fo.endOffset = newLength;
        fi.endOffset = std::min(fi.endOffset, fo.beginOffset);
    }
    move.newFadeIn = fi;
    // Still none: the clip's own empty fade-out, so that a record that changes nothing says so.
    const hbe::FadeParams& stored = clip.GetFadeOutParams();
    move.newFadeOut = fo == FadeOutAtEnd(clip) ? stored : fo;
}

void SetPartner(boost::intrusive_ptr<hbe::AudioClip>& link, hbe::AudioClip* partner)
{
    // A step that keeps the partner leaves the reference alone.
    if (link.get() != partner)
        link = partner;
}

} // namespace

// --- fades of moved clips

void MultitrackDocument::GetTrackMoveInfo(std::map<TrackPtr, ClipMoveRun>& ranges, std::set<TrackPtr>& tracks,
                                          ClipMoveList& moves) const
{
    // Every track a clip of the run leaves is touched, not only the first one's.
    ForEachTrackMoveRun(
        moves, [&](const TrackPtr& left) { tracks.insert(left); },
        [&](const TrackPtr& track, size_t begin, size_t end) {
            tracks.insert(track);
            ranges.emplace(track, ClipMoveRun(moves.begin() + std::ptrdiff_t(begin), moves.begin() + std::ptrdiff_t(end)));
        });
}

void MultitrackDocument::ProcessTrackFades(const TrackPtr& track, ClipMoveList& moves) const
{
    if (!dynamic_cast<const hbe::AudioTrack*>(track.get()))
        return;
    if (!mDragFadeState)
        mDragFadeState = std::make_shared<DragFadeState>();
    std::vector<FadePassRecord>& records = mDragFadeState->pass.records;
    records.clear();
    // Empty records are left out as if they were not listed.
    for (const ClipMovePtr& move : moves)
        if (move)
            records.push_back({move.get(), dynamic_cast<hbe::AudioClip*>(move->clip.get()), false});
    RunTrackFadePass(mDragFadeState->pass, mAutoCrossfade, mDefaultFadeParams);
    records.clear();
}

void RunTrackFadePass(FadePassBuffers& buffers, bool autoCrossfade, const hbe::FadeParams& defaults)
{
    const std::vector<FadePassRecord>& records = buffers.records;
    const size_t n = records.size();
    // The clips that take part in crossfades; null for the others.
    std::vector<hbe::AudioClip*>& partners = buffers.partners;
    partners.assign(n, nullptr);
    for (size_t i = 0; i < n; ++i)
        if (records[i].audio && records[i].audio->IsAutoCrossfadeAllowed())
            partners[i] = records[i].audio;
    buffers.index.Rebuild(records);
    const MoveIndex& index = buffers.index;
    std::vector<FadePassBuffers::Crossfade>& found = buffers.found;
    for (size_t i = 0; i < n; ++i) {
        if (!records[i].audio || records[i].lookOnly)
            continue;
        hbe::ClipMove& move = *records[i].move;
        const hbe::AudioClip& clip = *records[i].audio;
        ApplyPlainFades(move, clip);
        hbe::AudioClip* head = nullptr;
        hbe::AudioClip* tail = nullptr;
        if (!clip.IsAutoCrossfadeAllowed()) {
            SetPartner(move.newHeadCrossfadeClip, head);
            SetPartner(move.newTailCrossfadeClip, tail);
            continue;
        }
        const int64_t ns = move.newStartTime;
        const int64_t ne = move.newEndTime;
        const auto sameShift = [&](size_t c, const hbe::AudioClip& other) {
            return index.Start(c) - other.GetStartTime() == ns - clip.GetStartTime() &&
                   index.End(c) - other.GetEndTime() == ne - clip.GetEndTime();
        };
        const auto consider = [&](size_t c, bool atHead) {
            hbe::AudioClip* other = partners[c];
            if (!other || other == &clip)
                return;
            const int64_t s2 = index.Start(c);
            const int64_t e2 = index.End(c);
            if (atHead ? !(s2 < ns && e2 < ne) : !(ne < e2))
                return;
            const bool existing = (atHead ? clip.PeekHeadCrossfadeClip() : clip.PeekTailCrossfadeClip()) == other;
            if (!autoCrossfade && !existing)
                return;
            const bool blocked = atHead ? index.Blocked(ns, e2, &clip, other) : index.Blocked(s2, ne, &clip, other);
            if (blocked && !(existing && sameShift(c, *other)))
                return;
            found.push_back({c, atHead, existing});
        };
        found.clear();
        index.EndingInside(ns, ne, [&](size_t c) { consider(c, true); });
        index.StartingInside(ns, ne, [&](size_t c) { consider(c, false); });
        // In list order: each crossfade made bounds the plain fade of the other side, and a
        // later one replaces an earlier one on the same side.
        std::sort(found.begin(), found.end(),
                  [](const FadePassBuffers::Crossfade& a, const FadePassBuffers::Crossfade& b) {
                      return a.candidate < b.candidate;
                  });
        const int64_t newLength = ne - ns;
        for (const FadePassBuffers::Crossfade& crossfade : found) {
            hbe::FadeParams& fade = crossfade.head ? move.newFadeIn : move.newFadeOut;
            if (crossfade.head) {
                head = partners[crossfade.candidate];
                fade.beginOffset = 0;
                fade.endOffset = index.End(crossfade.candidate) - ns;
            } else {
                tail = partners[crossfade.candidate];
                fade.beginOffset = index.Start(crossfade.candidate) - ns;
                fade.endOffset = newLength;
            }
            if (!crossfade.existing) {
                fade.logarithmic = defaults.logarithmic;
                fade.shape = defaults.shape;
                fade.verticalModifier = defaults.verticalModifier;
            }
            if (crossfade.head && !tail && move.newFadeOut.beginOffset != move.newFadeOut.endOffset)
                move.newFadeOut.beginOffset = std::max(move.newFadeOut.beginOffset, move.newFadeIn.endOffset);
            if (!crossfade.head && !head)
                move.newFadeIn.endOffset = std::min(move.newFadeIn.endOffset, move.newFadeOut.beginOffset);
        }
        SetPartner(move.newHeadCrossfadeClip, head);
        SetPartner(move.newTailCrossfadeClip, tail);
    }
}

void MultitrackDocument::AddFadeInActionsForMovedPartners(const TrackClipMoves& moves,
                                                          const boost::intrusive_ptr<zvundo::MultiAction>& compound)
{
    if (!compound)
        return;
    std::unordered_map<const hbe::Clip*, size_t> entries;
    for (const auto& entry : moves)
        if (entry.second && entry.second->clip)
            ++entries[entry.second->clip.get()];
    for (const auto& entry : moves) {
        const ClipMovePtr& move = entry.second;
        if (!move || move->oldHeadCrossfadeClip || !move->newHeadCrossfadeClip)
            continue;
        boost::intrusive_ptr<hbe::AudioClip> clip(dynamic_cast<hbe::AudioClip*>(move->clip.get()));
        const auto found = entries.find(move->newHeadCrossfadeClip.get());
        if (!clip || found == entries.end())
            continue;
        // One action for each other entry of the partner.
        size_t count = found->second - (clip == move->newHeadCrossfadeClip ? 1 : 0);
        if (count == 0)
            continue;
        const auto editor = AudioClipEditor::Create(clip);
        for (; count > 0; --count)
            compound->AddAction(
                editor->CreateSetFadeInAction(move->oldFadeIn, move->newFadeIn, nullptr, move->newHeadCrossfadeClip, false));
    }
}

} // namespace app

// MultitrackDocument: the fades and crossfade partners clips get at their new places, worked out
// on the move records before a move, trim or stretch is committed. Only the records and the
// compound change here, never the model.
//
// Every drag step runs this over whole tracks, so the list is indexed once per call: a move's
// crossfade candidates are found by binary search in start and in end order, and whether a third
// move lies in an overlap through a max-end tree over the start order.

#include <algorithm>
#include <iterator>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "Multitrack/AudioClipEditor.h"
#include "Multitrack/MultitrackDocument.h"
#include "Multitrack/private/ClipFadeSides.h"
#include "hbe/AudioTrack.h"
#include "hbe/Clip.h"
#include "hbe/ClipMove.h"
#include "zvundo/MultiAction.h"

namespace app {

namespace {

using ClipMovePtr = boost::intrusive_ptr<hbe::ClipMove>;

int64_t Scaled(int64_t time, double ratio) { return static_cast<int64_t>(std::floor(double(time) * ratio + 0.5)); }

/// The plain fades of a move at its new extent, before crossfades are looked for.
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
    move.newHeadCrossfadeClip = nullptr;
    if (clip.GetHeadCrossfadeClip()) {
        fi.beginOffset = 0;
        fi.endOffset = 0;
    }
    if (headShift != 0) {
        fi.endOffset = clip.HasFadeIn() && fi.endOffset != 0 && fi.endOffset > headShift ? fi.endOffset - headShift : 0;
        fi.beginOffset = 0;
        fo.endOffset -= headShift;
        fo.beginOffset = std::max(fo.beginOffset - headShift, fi.endOffset);
    }
    move.newTailCrossfadeClip = nullptr;
    if (clip.GetTailCrossfadeClip()) {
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

/// The moves of one call, ordered by new start and by new end.
class MoveIndex {
public:
    /// Indexes `moves`, reusing the storage of the last call.
    void Rebuild(const MultitrackDocument::ClipMoveList& moves)
    {
        mMoves = &moves;
        const size_t n = moves.size();
        mByStart.resize(n);
        mByEnd.resize(n);
        for (size_t i = 0; i < n; ++i)
            mByStart[i] = mByEnd[i] = i;
        std::sort(mByStart.begin(), mByStart.end(),
                  [&](size_t a, size_t b) { return std::pair(Start(a), a) < std::pair(Start(b), b); });
        std::sort(mByEnd.begin(), mByEnd.end(),
                  [&](size_t a, size_t b) { return std::pair(End(a), a) < std::pair(End(b), b); });
        mStarts.resize(n);
        mEnds.resize(n);
        for (size_t k = 0; k < n; ++k) {
            mStarts[k] = Start(mByStart[k]);
            mEnds[k] = End(mByEnd[k]);
        }
        mLeaves = 1;
        while (mLeaves < n)
            mLeaves *= 2;
        mMaxEnd.assign(2 * mLeaves, std::numeric_limits<int64_t>::min());
        for (size_t k = 0; k < n; ++k)
            mMaxEnd[mLeaves + k] = End(mByStart[k]);
        for (size_t node = mLeaves - 1; node > 0; --node)
            mMaxEnd[node] = std::max(mMaxEnd[2 * node], mMaxEnd[2 * node + 1]);
    }

    int64_t Start(size_t i) const { return (*mMoves)[i]->newStartTime; }
    int64_t End(size_t i) const { return (*mMoves)[i]->newEndTime; }

    /// The moves starting strictly inside (from, to), in start order.
    template <typename Visit>
    void StartingInside(int64_t from, int64_t to, Visit visit) const
    {
        auto first = std::upper_bound(mStarts.begin(), mStarts.end(), from);
        auto last = std::lower_bound(first, mStarts.end(), to);
        for (auto it = first; it != last; ++it)
            visit(mByStart[size_t(it - mStarts.begin())]);
    }
    /// The moves ending strictly inside (from, to), in end order.
    template <typename Visit>
    void EndingInside(int64_t from, int64_t to, Visit visit) const
    {
        auto first = std::upper_bound(mEnds.begin(), mEnds.end(), from);
        auto last = std::lower_bound(first, mEnds.end(), to);
        for (auto it = first; it != last; ++it)
            visit(mByEnd[size_t(it - mEnds.begin())]);
    }

    /// Whether a move of neither clip covers the start of the overlap [a, b], its end, or lies
    /// inside it. Touching the overlap from outside does not block; an empty clip inside does.
    bool Blocked(int64_t a, int64_t b, const hbe::Clip* one, const hbe::Clip* other) const
    {
        const auto blocks = [&](size_t i) {
            const hbe::Clip* clip = (*mMoves)[i]->clip.get();
            if (clip == one || clip == other)
                return false;
            const int64_t s3 = Start(i);
            const int64_t e3 = End(i);
            return (s3 <= a && a < e3) || (s3 < b && b <= e3) || (a <= s3 && e3 <= b);
        };
        // Starting in [a, b].
        const size_t from = size_t(std::lower_bound(mStarts.begin(), mStarts.end(), a) - mStarts.begin());
        const size_t to = size_t(std::upper_bound(mStarts.begin(), mStarts.end(), b) - mStarts.begin());
        for (size_t k = from; k < to; ++k)
            if (blocks(mByStart[k]))
                return true;
        // Starting before a and reaching past it.
        return AnyEndingAfter(1, 0, mLeaves, from, a, blocks);
    }

private:
    /// Searches the leaves [0, limit) under `node` (covering [lo, hi)) whose end lies after `time`.
    template <typename Test>
    bool AnyEndingAfter(size_t node, size_t lo, size_t hi, size_t limit, int64_t time, const Test& test) const
    {
        if (lo >= limit || mMaxEnd[node] <= time)
            return false;
        if (hi - lo == 1)
            return test(mByStart[lo]);
        const size_t mid = (lo + hi) / 2;
        return AnyEndingAfter(2 * node, lo, mid, limit, time, test) ||
               AnyEndingAfter(2 * node + 1, mid, hi, limit, time, test);
    }

    const MultitrackDocument::ClipMoveList* mMoves = nullptr;
    std::vector<size_t> mByStart, mByEnd;
    std::vector<int64_t> mStarts, mEnds;
    size_t mLeaves = 1;
    std::vector<int64_t> mMaxEnd;
};

struct Crossfade {
    size_t candidate;
    bool head;
    bool existing;
};

/// What one fade pass works with, kept between the steps of a gesture so that a step allocates
/// nothing once the buffers have grown to its size.
struct TrackFadeScratch {
    std::vector<hbe::AudioClip*> audio;
    std::vector<hbe::AudioClip*> partners;
    MoveIndex index;
    std::vector<Crossfade> found;
};

} // namespace

// --- fades of moved clips

void MultitrackDocument::GetTrackMoveInfo(std::map<TrackPtr, ClipMoveRun>& ranges, std::set<TrackPtr>& tracks,
                                          ClipMoveList& moves) const
{
    auto it = moves.begin();
    while (it != moves.end()) {
        if (!*it || !(*it)->newTrack) {
            ++it;
            continue;
        }
        const TrackPtr track = (*it)->newTrack;
        auto end = it;
        for (; end != moves.end() && *end && (*end)->newTrack == track; ++end)
            // Every track a clip of the run leaves is touched, not only the first one's.
            if ((*end)->oldTrack)
                tracks.insert((*end)->oldTrack);
        tracks.insert(track);
        ranges.emplace(track, ClipMoveRun(it, end));
        it = end;
    }
}

void MultitrackDocument::ProcessTrackFades(const TrackPtr& track, ClipMoveList& moves) const
{
    if (!dynamic_cast<const hbe::AudioTrack*>(track.get()))
        return;
    if (std::find(moves.begin(), moves.end(), nullptr) != moves.end()) {
        // Empty records are left out as if they were not listed.
        ClipMoveList present;
        std::copy_if(moves.begin(), moves.end(), std::back_inserter(present), [](const ClipMovePtr& m) { return m; });
        ProcessTrackFades(track, present);
        return;
    }
    const size_t n = moves.size();
    // The audio clips, and those of them that take part in crossfades; null for the others.
    // The model is only touched on the main thread, so one set of buffers serves every pass.
    static TrackFadeScratch scratch;
    std::vector<hbe::AudioClip*>& audio = scratch.audio;
    std::vector<hbe::AudioClip*>& partners = scratch.partners;
    audio.assign(n, nullptr);
    partners.assign(n, nullptr);
    for (size_t i = 0; i < n; ++i) {
        audio[i] = dynamic_cast<hbe::AudioClip*>(moves[i]->clip.get());
        if (audio[i] && audio[i]->IsAutoCrossfadeAllowed())
            partners[i] = audio[i];
    }
    scratch.index.Rebuild(moves);
    const MoveIndex& index = scratch.index;
    std::vector<Crossfade>& found = scratch.found;
    for (size_t i = 0; i < n; ++i) {
        if (!audio[i])
            continue;
        hbe::ClipMove& move = *moves[i];
        const hbe::AudioClip& clip = *audio[i];
        ApplyPlainFades(move, clip);
        if (!clip.IsAutoCrossfadeAllowed())
            continue;
        const int64_t ns = move.newStartTime;
        const int64_t ne = move.newEndTime;
        const auto sameShift = [&](size_t c, const hbe::AudioClip& other) {
            return moves[c]->newStartTime - other.GetStartTime() == ns - clip.GetStartTime() &&
                   moves[c]->newEndTime - other.GetEndTime() == ne - clip.GetEndTime();
        };
        const auto consider = [&](size_t c, bool head) {
            hbe::AudioClip* other = partners[c];
            if (!other || other == &clip)
                return;
            const int64_t s2 = moves[c]->newStartTime;
            const int64_t e2 = moves[c]->newEndTime;
            if (head ? !(s2 < ns && e2 < ne) : !(ne < e2))
                return;
            const bool existing = (head ? clip.GetHeadCrossfadeClip() : clip.GetTailCrossfadeClip()).get() == other;
            if (!mAutoCrossfade && !existing)
                return;
            const bool blocked = head ? index.Blocked(ns, e2, &clip, other) : index.Blocked(s2, ne, &clip, other);
            if (blocked && !(existing && sameShift(c, *other)))
                return;
            found.push_back({c, head, existing});
        };
        found.clear();
        index.EndingInside(ns, ne, [&](size_t c) { consider(c, true); });
        index.StartingInside(ns, ne, [&](size_t c) { consider(c, false); });
        // In list order: each crossfade made bounds the plain fade of the other side, and a
        // later one replaces an earlier one on the same side.
        std::sort(found.begin(), found.end(), [](const Crossfade& a, const Crossfade& b) { return a.candidate < b.candidate; });
        const int64_t newLength = ne - ns;
        for (const Crossfade& crossfade : found) {
            const hbe::ClipMove& other = *moves[crossfade.candidate];
            const boost::intrusive_ptr<hbe::AudioClip> partner(partners[crossfade.candidate]);
            hbe::FadeParams& fade = crossfade.head ? move.newFadeIn : move.newFadeOut;
            if (crossfade.head) {
                move.newHeadCrossfadeClip = partner;
                fade.beginOffset = 0;
                fade.endOffset = other.newEndTime - ns;
            } else {
                move.newTailCrossfadeClip = partner;
                fade.beginOffset = other.newStartTime - ns;
                fade.endOffset = newLength;
            }
            if (!crossfade.existing) {
                fade.logarithmic = mDefaultFadeParams.logarithmic;
                fade.shape = mDefaultFadeParams.shape;
                fade.verticalModifier = mDefaultFadeParams.verticalModifier;
            }
            if (crossfade.head && !move.newTailCrossfadeClip &&
                move.newFadeOut.beginOffset != move.newFadeOut.endOffset)
                move.newFadeOut.beginOffset = std::max(move.newFadeOut.beginOffset, move.newFadeIn.endOffset);
            if (!crossfade.head && !move.newHeadCrossfadeClip)
                move.newFadeIn.endOffset = std::min(move.newFadeIn.endOffset, move.newFadeOut.beginOffset);
        }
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

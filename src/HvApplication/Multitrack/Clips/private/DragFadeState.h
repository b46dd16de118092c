#pragma once
// What the fade update of a drag keeps between the steps of a gesture, so that a step neither
// hashes nor allocates once its buffers have grown: the staying records by place, and per touched
// track its clips' extents and records, read once per gesture (again when the track's clips
// changed); and the buffers of the fade pass over one track's records. The model is only touched
// on the main thread, so one set serves the document; a pass never runs inside another.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Multitrack/Document/MultitrackDocument.h"
#include "hbe/Clip.h"
#include "hbe/ClipMove.h"
#include "hbe/FadeParams.h"

namespace hbe {
class ClipContainer;
}

namespace app {

/// The moving records cut into runs going to one track, in order: `onLeft(track)` for every track
/// a clip of a run leaves, then `onRun(track, begin, end)` for the run [begin, end) (a track can
/// have several runs; the first is the one that counts).
template <typename OnLeft, typename OnRun>
void ForEachTrackMoveRun(const std::vector<boost::intrusive_ptr<hbe::ClipMove>>& moves, OnLeft onLeft, OnRun onRun)
{
    for (size_t i = 0; i < moves.size();) {
        if (!moves[i] || !moves[i]->newTrack) {
            ++i;
            continue;
        }
        const auto& track = moves[i]->newTrack;
        size_t end = i;
        for (; end < moves.size() && moves[end] && moves[end]->newTrack == track; ++end)
            if (moves[end]->oldTrack)
                onLeft(moves[end]->oldTrack);
        onRun(track, i, end);
        i = end;
    }
}

/// One record of a fade pass with its audio clip (null for another kind of clip). A look-only
/// record counts as a neighbour and a crossfade candidate of the others but is not rewritten.
struct FadePassRecord {
    hbe::ClipMove* move = nullptr;
    hbe::AudioClip* audio = nullptr;
    bool lookOnly = false;
};

/// The records of one pass ordered by new start and by new end, and a max-end tree over the start
/// order, so that a record's crossfade candidates and the records lying in an overlap are found
/// without a walk over the list.
class MoveIndex {
public:
    /// Indexes `records`, reusing the storage of the last call.
    void Rebuild(const std::vector<FadePassRecord>& records)
    {
        mRecords = &records;
        const size_t n = records.size();
        mStartOf.resize(n);
        mEndOf.resize(n);
        for (size_t i = 0; i < n; ++i) {
            mStartOf[i] = records[i].move->newStartTime;
            mEndOf[i] = records[i].move->newEndTime;
        }
        mByStart.resize(n);
        mByEnd.resize(n);
        for (size_t i = 0; i < n; ++i)
            mByStart[i] = mByEnd[i] = i;
        std::sort(mByStart.begin(), mByStart.end(),
                  [&](size_t a, size_t b) { return std::pair(mStartOf[a], a) < std::pair(mStartOf[b], b); });
        std::sort(mByEnd.begin(), mByEnd.end(),
                  [&](size_t a, size_t b) { return std::pair(mEndOf[a], a) < std::pair(mEndOf[b], b); });
        mStarts.resize(n);
        mEnds.resize(n);
        for (size_t k = 0; k < n; ++k) {
            mStarts[k] = mStartOf[mByStart[k]];
            mEnds[k] = mEndOf[mByEnd[k]];
        }
        mLeaves = 1;
        while (mLeaves < n)
            mLeaves *= 2;
        mMaxEnd.assign(2 * mLeaves, std::numeric_limits<int64_t>::min());
        for (size_t k = 0; k < n; ++k)
            mMaxEnd[mLeaves + k] = mEndOf[mByStart[k]];
        for (size_t node = mLeaves - 1; node > 0; --node)
            mMaxEnd[node] = std::max(mMaxEnd[2 * node], mMaxEnd[2 * node + 1]);
    }

    int64_t Start(size_t i) const { return mStartOf[i]; }
    int64_t End(size_t i) const { return mEndOf[i]; }

    /// The records starting strictly inside (from, to), in start order.
    template <typename Visit>
    void StartingInside(int64_t from, int64_t to, Visit visit) const
    {
        auto first = std::upper_bound(mStarts.begin(), mStarts.end(), from);
        auto last = std::lower_bound(first, mStarts.end(), to);
        for (auto it = first; it != last; ++it)
            visit(mByStart[size_t(it - mStarts.begin())]);
    }
    /// The records ending strictly inside (from, to), in end order.
    template <typename Visit>
    void EndingInside(int64_t from, int64_t to, Visit visit) const
    {
        auto first = std::upper_bound(mEnds.begin(), mEnds.end(), from);
        auto last = std::lower_bound(first, mEnds.end(), to);
        for (auto it = first; it != last; ++it)
            visit(mByEnd[size_t(it - mEnds.begin())]);
    }

    /// Whether a record of neither clip covers the start of the overlap [a, b], its end, or lies
    /// inside it. Touching the overlap from outside does not block; an empty clip inside does.
    bool Blocked(int64_t a, int64_t b, const hbe::Clip* one, const hbe::Clip* other) const
    {
        const auto blocks = [&](size_t i) {
            const hbe::Clip* clip = (*mRecords)[i].move->clip.get();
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

    const std::vector<FadePassRecord>* mRecords = nullptr;
    std::vector<int64_t> mStartOf, mEndOf;
    std::vector<size_t> mByStart, mByEnd;
    std::vector<int64_t> mStarts, mEnds;
    size_t mLeaves = 1;
    std::vector<int64_t> mMaxEnd;
};

/// What one fade pass works with.
struct FadePassBuffers {
    struct Crossfade {
        size_t candidate;
        bool head;
        bool existing;
    };
    std::vector<FadePassRecord> records;
    /// Per record, its clip when it takes part in automatic crossfades; null otherwise.
    std::vector<hbe::AudioClip*> partners;
    MoveIndex index;
    std::vector<Crossfade> found;
};

/// The work of ProcessTrackFades over `buffers.records`, which an audio track holds: every
/// record that is not look-only gets its new fades and crossfade partners from its new extent.
void RunTrackFadePass(FadePassBuffers& buffers, bool autoCrossfade, const hbe::FadeParams& defaults);

/// The clips of `container` a fade pass over the spans [start, end] looks at, as the whole track
/// would show them: those reaching into a span or starting in it, the clip before and after each
/// in start order, and the crossfade partners of all those that the container holds; in the
/// container's order. Costs the clips found, not the track.
void ClipsAroundSpans(const hbe::ClipContainer& container, const std::vector<std::pair<int64_t, int64_t>>& spans,
                      std::vector<hbe::Clip*>& window);

struct MultitrackDocument::DragFadeState {
    /// A staying record, known by its place in the staying container's order.
    struct Staying {
        hbe::ClipMove* move = nullptr;
        // Filled when a track's clips are read with this one among them.
        hbe::AudioClip* audio = nullptr;
        /// The places of the staying records of its crossfade partners on its track; -1 for none.
        int64_t head = -1, tail = -1;

        /// Whether the record's fades or partners differ from its clip's.
        bool HasNewFades() const;
    };

    /// One track's clips as its container orders them, with the place of the staying record of
    /// each (-1 for a clip that has none there: a moving one, one being recorded into).
    struct TrackView {
        TrackPtr track;
        const hbe::ClipContainer* container = nullptr;
        bool audioTrack = false;
        bool read = false;
        uint64_t changes = 0;
        int64_t longest = 0;
        std::vector<int64_t> starts, ends, places;
        /// The staying records the last update gave values their clips do not have yet: the next
        /// update of the track looks at them again, wherever the moving clips are by then.
        std::vector<int64_t> changed;
        // One update's share: the spans the moving clips cover here (where they go, where the
        // last step put them, where they stand) and the first run of moving records going here.
        uint64_t update = 0;
        bool touched = false;
        std::vector<std::pair<int64_t, int64_t>> spans;
        bool hasRun = false;
        size_t runBegin = 0, runEnd = 0;
    };

    // The gesture: the staying container the records are of. Its first and last records are
    // held, so that a new drag's records can never be mistaken for them.
    const TrackClipMoves* owner = nullptr;
    size_t size = 0;
    boost::intrusive_ptr<hbe::ClipMove> first, last;
    std::vector<Staying> staying;
    /// The place of the first staying record of each clip.
    std::unordered_map<const hbe::Clip*, int64_t> places;
    std::unordered_map<const hbe::Track*, TrackView> views;
    uint64_t update = 0;

    // Buffers of one update.
    std::vector<TrackView*> touched;
    std::vector<int64_t> near, partners;
    std::vector<hbe::Clip*> window;
    FadePassBuffers pass;

    bool Fits(const TrackClipMoves& records) const;
    void Build(const TrackClipMoves& records);
    /// The view of the track in this update: its spans and run start empty.
    TrackView& Enter(const TrackPtr& track);
    /// Reads the view's clips unless they are as read last time.
    void Read(TrackView& view);
    /// Reads only the clips around the view's spans (ClipsAroundSpans): for an update whose few
    /// staying records sit on a long track, where reading the whole track would cost more than
    /// the rest.
    /// The next Read reads the whole track again.
    void ReadAround(TrackView& view);
    /// Appends one clip to the view, linking its staying record and the record's partners.
    void AddToView(TrackView& view, const hbe::Clip& clip);
};

} // namespace app

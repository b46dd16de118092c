/*
 * Works out the fades and crossfade partners that the clips of one track take at their new places.
 * ProcessTrackFades first fits each clip's own fades to its new length, then looks for overlapping
 * partners and lets a crossfade replace the fade on that side. The results go only into the fade
 * and partner fields of the moves; the clips are just read. Only clips in the list can be partners
 * or stand in the way of a crossfade.
 */
#pragma once
// The plain walk over every pair and every third of the moves of one track, as the fades of moved
// clips are defined; the session's indexed form must give the same records. Tests only.

#include <algorithm>
#include <cmath>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioTrack.h"
#include "hbe/Clip.h"
#include "hbe/ClipMove.h"
#include "hbe/FadeParams.h"

namespace fadesref {

using ClipMoveList = std::vector<boost::intrusive_ptr<hbe::ClipMove>>;

// Rounds to the nearest sample with halves going up: 5 at 0.5 gives 3, and -5 at 0.5 gives -2.
inline int64_t Scaled(int64_t t, double r) { return static_cast<int64_t>(std::floor(double(t) * r + 0.5)); }

inline void ProcessTrackFades(bool autoCrossfade, const hbe::FadeParams& defaults,
                              const boost::intrusive_ptr<hbe::Track>& track, const ClipMoveList& listed)
{
    if (!dynamic_cast<hbe::AudioTrack*>(track.get()))
        return;
    ClipMoveList moves;
    for (const auto& m : listed)
        if (m)
            moves.push_back(m);
    for (const auto& move : moves) {
        auto* clip = dynamic_cast<hbe::AudioClip*>(move->clip.get());
        if (!clip)
            continue;
        const int64_t ns = move->newStartTime, ne = move->newEndTime, length = ne - ns;
        hbe::FadeParams fi = clip->GetFadeInParams(), fo = clip->GetFadeOutParams();
        // An empty fade-out stands at the clip's end.
        if (fo.beginOffset == fo.endOffset)
            fo.beginOffset = fo.endOffset = clip->GetDuration();
        // These stay zero for a plain move. A clip at 0 to 1000 trimmed to 200 to 1000 has head
        // 200 and tail 0.
        int64_t head = 0, tail = 0;
        if (length != clip->GetDuration()) {
            head = ns - clip->GetStartTime();
            tail = ne - clip->GetEndTime();
        }
        const double r = clip->GetInteractiveStretchRatio();
        // A stretched clip has its fades scaled instead of cut: at ratio 2 a fade-in of 100
        // becomes 200. Zeroing head and tail afterwards keeps the trim steps below from shifting
        // them again.
        if ((head || tail) && r != 1.0 && r != 0.0) {
            fi.beginOffset = 0;
            fi.endOffset = clip->HasFadeIn() ? Scaled(fi.endOffset, r) : 0;
            fo.beginOffset = clip->HasFadeOut() ? Scaled(fo.beginOffset, r) : length;
            fo.endOffset = length;
            fi.endOffset = std::min(fi.endOffset, fo.beginOffset);
            head = tail = 0;
        }
        move->newHeadCrossfadeClip = nullptr;
        // Only the offsets are emptied, so the shape survives for the pair loop to reuse if the
        // same partner still overlaps.
        if (clip->GetHeadCrossfadeClip())
            fi.beginOffset = fi.endOffset = 0;
        if (head) {
            // Offsets count from the clip's start, so with head 200 a fade-in ending at 300 now
            // ends at 100, and one ending at 150 is gone. A negative head lengthens it.
            fi.endOffset = clip->HasFadeIn() && fi.endOffset != 0 && fi.endOffset > head ? fi.endOffset - head : 0;
            fi.beginOffset = 0;
            fo.endOffset -= head;
            fo.beginOffset = std::max(fo.beginOffset - head, fi.endOffset);
        }
        move->newTailCrossfadeClip = nullptr;
        if (clip->GetTailCrossfadeClip())
            fo.beginOffset = fo.endOffset = length;
        if (tail) {
            if (fo.beginOffset > length || !clip->HasFadeOut())
                fo.beginOffset = length;
            fo.endOffset = length;
            fi.endOffset = std::min(fi.endOffset, fo.beginOffset);
        }
        move->newFadeIn = fi;
        const hbe::FadeParams& stored = clip->GetFadeOutParams();
        hbe::FadeParams atEnd = stored;
        if (atEnd.beginOffset == atEnd.endOffset)
            atEnd.beginOffset = atEnd.endOffset = clip->GetDuration();
        // A fade-out that did not change is returned exactly as stored, so an empty one keeps its
        // own offsets and not the end position used for the sums.
        move->newFadeOut = fo == atEnd ? stored : fo;
        if (!clip->IsAutoCrossfadeAllowed())
            continue;
        for (const auto& candidate : moves) {
            auto* other = dynamic_cast<hbe::AudioClip*>(candidate->clip.get());
            if (!other || other == clip || !other->IsAutoCrossfadeAllowed())
                continue;
            const int64_t s2 = candidate->newStartTime, e2 = candidate->newEndTime;
            const bool sameShift = s2 - other->GetStartTime() == ns - clip->GetStartTime() &&
                                   e2 - other->GetEndTime() == ne - clip->GetEndTime();
            // All comparisons are strict: clips that only touch, share an edge or lie one inside
            // the other make no crossfade.
            const bool isHead = s2 < ns && ns < e2 && e2 < ne;
            const bool isTail = ns < s2 && s2 < ne && ne < e2;
            if (!isHead && !isTail)
                continue;
            const bool existing =
                (isHead ? clip->GetHeadCrossfadeClip() : clip->GetTailCrossfadeClip()).get() == other;
            bool blocked = false;
            // Moves of clips that are not audio clips count here too, though they can never be
            // partners.
            for (const auto& third : moves) {
                if (third->clip.get() == clip || third->clip.get() == other)
                    continue;
                const int64_t s3 = third->newStartTime, e3 = third->newEndTime;
                const int64_t a = isHead ? ns : s2, b = isHead ? e2 : ne;
                // With an overlap of 100 to 150, a third clip at 0 to 100 or 150 to 200 only
                // touches it and does not block.
                if ((s3 <= a && a < e3) || (s3 < b && b <= e3) || (a <= s3 && e3 <= b))
                    blocked = true;
            }
            // A crowded overlap keeps its crossfade only if the two clips were already partners
            // and moved by the same amount at both ends.
            if (blocked && !(existing && sameShift))
                continue;
            if (!autoCrossfade && !existing)
                continue;
            boost::intrusive_ptr<hbe::AudioClip> partner(other);
            if (isHead) {
                move->newHeadCrossfadeClip = partner;
                move->newFadeIn.beginOffset = 0;
                move->newFadeIn.endOffset = e2 - ns;
                if (!existing) {
                    move->newFadeIn.logarithmic = defaults.logarithmic;
                    move->newFadeIn.shape = defaults.shape;
                    move->newFadeIn.verticalModifier = defaults.verticalModifier;
                }
                // A plain fade-out may not begin inside the head crossfade: with a crossfade of
                // 300, a begin of 200 moves to 300.
                if (!move->newTailCrossfadeClip && move->newFadeOut.beginOffset != move->newFadeOut.endOffset &&
                    move->newFadeOut.beginOffset < e2 - ns)
                    move->newFadeOut.beginOffset = e2 - ns;
            } else {
                move->newTailCrossfadeClip = partner;
                move->newFadeOut.beginOffset = s2 - ns;
                move->newFadeOut.endOffset = length;
                if (!existing) {
                    move->newFadeOut.logarithmic = defaults.logarithmic;
                    move->newFadeOut.shape = defaults.shape;
                    move->newFadeOut.verticalModifier = defaults.verticalModifier;
                }
                // The mirror case: a plain fade-in is cut short where the tail crossfade begins.
                if (!move->newHeadCrossfadeClip && move->newFadeIn.endOffset > move->newFadeOut.beginOffset)
                    move->newFadeIn.endOffset = move->newFadeOut.beginOffset;
            }
        }
    }
}

} // namespace fadesref

/*
 * Holds the state of one clip during a move as three sets of values: old, previous and new.
 * Construction fills them alike, so a fresh move counts as unchanged until a new value is altered.
 */
#include "hbe/ClipMove.h"

namespace hbe {

ClipMove::ClipMove(const boost::intrusive_ptr<Clip>& clip_, const boost::intrusive_ptr<Track>& track)
    : clip(clip_), oldTrack(track), previousDestinationTrack(track), newTrack(track)
{
    // Without a clip only the tracks are set.
    if (!clip)
        return;
    oldStartTime = previousStartTime = newStartTime = clip->GetStartTime();
    oldEndTime = previousEndTime = newEndTime = clip->GetEndTime();
    oldContentInPoint = previousContentInPoint = newContentInPoint = clip->GetContentInPoint();
    // Fades and crossfade partners are read from audio clips only, and have no previous set.
    if (auto* audio = dynamic_cast<AudioClip*>(clip.get())) {
        oldFadeIn = newFadeIn = audio->GetFadeInParams();
        oldFadeOut = newFadeOut = audio->GetFadeOutParams();
        oldHeadCrossfadeClip = newHeadCrossfadeClip = audio->GetHeadCrossfadeClip();
        oldTailCrossfadeClip = newTailCrossfadeClip = audio->GetTailCrossfadeClip();
    }
}

ClipMove::ClipMove(const ClipMove& other) = default;
ClipMove::~ClipMove() = default;

// Compares new with old and ignores the previous values, so a clip brought back to its origin is
// unchanged.
bool ClipMove::IsChanged() const
{
    return newTrack != oldTrack || newStartTime != oldStartTime || newEndTime != oldEndTime ||
           newContentInPoint != oldContentInPoint || !(newFadeIn == oldFadeIn) || !(newFadeOut == oldFadeOut) ||
           newHeadCrossfadeClip != oldHeadCrossfadeClip || newTailCrossfadeClip != oldTailCrossfadeClip;
}

// Rewinds the previous values only; the new ones stay.
void ClipMove::ResetSourceParams()
{
    previousDestinationTrack = oldTrack;
    previousStartTime = oldStartTime;
    previousEndTime = oldEndTime;
    previousContentInPoint = oldContentInPoint;
}

} // namespace hbe

#pragma once
// The record of one clip's change: where it was (old), where an interactive edit last put it
// (previous) and where it goes (new): track, start, end and content in-point, with its fades and
// crossfade partners before and after. Moves, trims, slips, splits, stretches and copies all
// travel as these records; the sequence applies their new track, times and in-point, never their
// fades or partners (the fade actions own those). A plain record shared by intrusive_ptr.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "hbe/Clip.h"
#include "hbe/FadeParams.h"
#include "hbe/Track.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class ClipMove : public zvcore::utility::RefCountedObject {
public:
    /// Every value from the clip as it is now, old, previous and new alike, with `track` as all
    /// three tracks; fades and partners too for an audio clip; not engaged.
    ClipMove(const boost::intrusive_ptr<Clip>& clip, const boost::intrusive_ptr<Track>& track);
    /// Copies every field.
    ClipMove(const ClipMove& other);

    /// Whether applying the record changes the clip: its new track, times, in-point, fades or
    /// partners differ from the old ones.
    bool IsChanged() const;
    /// The previous values (destination, times, in-point) go back to the old ones: the record's
    /// source is where the clip stands, whatever steps an interactive edit made.
    void ResetSourceParams();

    boost::intrusive_ptr<Clip> clip;

    /// The track the record was made on; a drag counts its track offsets from it.
    boost::intrusive_ptr<Track> oldTrack;
    /// The destination before the latest drag step.
    boost::intrusive_ptr<Track> previousDestinationTrack;
    /// The track the clip goes to.
    boost::intrusive_ptr<Track> newTrack;

    int64_t oldStartTime = 0;
    int64_t previousStartTime = 0;
    int64_t newStartTime = 0;
    int64_t oldEndTime = 0;
    int64_t previousEndTime = 0;
    int64_t newEndTime = 0;
    int64_t oldContentInPoint = 0;
    int64_t previousContentInPoint = 0;
    int64_t newContentInPoint = 0;

    FadeParams oldFadeIn;
    FadeParams oldFadeOut;
    FadeParams newFadeIn;
    FadeParams newFadeOut;

    boost::intrusive_ptr<AudioClip> oldHeadCrossfadeClip;
    boost::intrusive_ptr<AudioClip> oldTailCrossfadeClip;
    boost::intrusive_ptr<AudioClip> newHeadCrossfadeClip;
    boost::intrusive_ptr<AudioClip> newTailCrossfadeClip;

    /// Set once the pointer of a trim or fade drag reached this clip's edge.
    bool engaged = false;

private:
    ~ClipMove() override;
};

} // namespace hbe

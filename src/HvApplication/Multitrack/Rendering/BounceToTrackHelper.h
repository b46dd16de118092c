#pragma once
// Multitrack/Rendering/: what a session renders: bounces, mixdowns, merges, jobs and conforms, and
// the sources its clips play, their links and relinking.
//
// Throw-away copies of a session's sequence cut down to what one render hears: one bus (or the
// master), one clip track, the listed clips, or the listed clips inside a time range. The source
// is never changed, except that the builders of a bus's or a track's listed clips mark them by
// selecting them for the copy and deselect them afterwards (so a clip that was selected but is not
// listed is kept too). A null result means there is nothing to render. Main thread.

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/RefCountedObject.h"

namespace hbe {
class AudioClipTrack;
class BusTrack;
class Clip;
class MultitrackSequence;
} // namespace hbe

namespace app {

class BounceToTrackHelper : public zvcore::utility::RefCountedObject {
public:
    using SequencePtr = boost::intrusive_ptr<hbe::MultitrackSequence>;
    using ClipList = std::vector<boost::intrusive_ptr<hbe::Clip>>;

    explicit BounceToTrackHelper(SequencePtr source);
    BounceToTrackHelper(const BounceToTrackHelper& other);
    ~BounceToTrackHelper() override;

    /// The bus and everything that feeds it.
    SequencePtr CreateBounceBusTrackSequence(const boost::intrusive_ptr<hbe::BusTrack>& bus) const;
    /// As above with only the listed (and already selected) clips; tracks left empty go.
    SequencePtr CreateBounceBusTrackSequenceOfSelectedClips(ClipList clips,
                                                            const boost::intrusive_ptr<hbe::BusTrack>& bus) const;
    /// The master's copy; null without a master.
    SequencePtr CreateBounceMasterTrackSequence() const;
    SequencePtr CreateBounceMasterTrackSequenceOfSelectedClips(ClipList clips) const;
    /// The clip track alone.
    SequencePtr CreateExportTrackSequence(const boost::intrusive_ptr<hbe::AudioClipTrack>& track) const;
    /// As above with only the listed (and already selected) clips; the track goes when none is
    /// left on it. Null when the copy lacks the track.
    SequencePtr CreateExportTrackSequenceOfSelectedClips(ClipList clips,
                                                         const boost::intrusive_ptr<hbe::AudioClipTrack>& track) const;
    /// The selected listed clips that touch [start, end] (both ends in), their tracks routed
    /// straight to a neutral master; tracks that were silent stay silent.
    SequencePtr CreateSelectedClipsInTimeRangeSequence(ClipList clips, int64_t start, int64_t end) const;
    /// The listed clips with a neutral master: as they are for a merge, else each track routed
    /// straight to the master.
    SequencePtr CreateSelectedClipsSequence(ClipList clips, bool merge) const;

private:
    SequencePtr mSequence;
};

} // namespace app

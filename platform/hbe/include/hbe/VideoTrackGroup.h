#pragma once
// The video clip tracks of a multitrack sequence, in order; track 0 is the video reference track.

#include <cstddef>

#include <boost/intrusive_ptr.hpp>

#include "hbe/Track.h"
#include "hbe/VideoClipTrack.h"

namespace hbe {

class VideoTrackGroup : public TrackGroup {
public:
    explicit VideoTrackGroup(MultitrackSequence* sequence = nullptr);

    /// Null for an index outside the group.
    boost::intrusive_ptr<VideoClipTrack> GetVideoClipTrack(size_t index) const;
    size_t GetNumTracks() const { return size_t(TrackGroup::GetNumTracks()); }
    /// Inserts before the track at `index` (an index past the end appends). False, changing
    /// nothing, for a null track or one in a group already.
    bool InsertVideoClipTrack(const boost::intrusive_ptr<VideoClipTrack>& track, size_t index);
    /// False when the track is not in the group.
    bool RemoveVideoClipTrack(const boost::intrusive_ptr<VideoClipTrack>& track);

private:
    ~VideoTrackGroup() override;
};

} // namespace hbe

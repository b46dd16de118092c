/*
 * Gives the general track group an interface typed for video clip tracks, leaving ordering and ids
 * to the base class.
 */
#include "hbe/VideoTrackGroup.h"

#include <climits>

namespace hbe {

VideoTrackGroup::VideoTrackGroup(MultitrackSequence* sequence) : TrackGroup(sequence) {}
VideoTrackGroup::~VideoTrackGroup() = default;

boost::intrusive_ptr<VideoClipTrack> VideoTrackGroup::GetVideoClipTrack(size_t index) const
{
    if (index >= GetNumTracks())
        return nullptr;
    // The cast is unchecked and relies on this group holding nothing but VideoClipTrack objects.
    return boost::static_pointer_cast<VideoClipTrack>(GetTrackAtIndex(int(index)));
}

bool VideoTrackGroup::InsertVideoClipTrack(const boost::intrusive_ptr<VideoClipTrack>& track, size_t index)
{
    // An index too large for int becomes -1, which InsertTrack treats as append.
    return InsertTrack(track, index > size_t(INT_MAX) ? -1 : int(index), false);
}

bool VideoTrackGroup::RemoveVideoClipTrack(const boost::intrusive_ptr<VideoClipTrack>& track)
{
    return RemoveTrack(track);
}

} // namespace hbe

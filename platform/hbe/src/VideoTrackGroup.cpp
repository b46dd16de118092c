#include "hbe/VideoTrackGroup.h"

#include <algorithm>

namespace hbe {

VideoTrackGroup::VideoTrackGroup() = default;
VideoTrackGroup::~VideoTrackGroup() = default;

boost::intrusive_ptr<VideoClipTrack> VideoTrackGroup::GetVideoClipTrack(size_t index) const
{
    return index < tracks_.size() ? tracks_[index] : nullptr;
}

bool VideoTrackGroup::InsertVideoClipTrack(const boost::intrusive_ptr<VideoClipTrack>& track, size_t index)
{
    if (!track || std::find(tracks_.begin(), tracks_.end(), track) != tracks_.end())
        return false;
    tracks_.insert(tracks_.begin() + std::min(index, tracks_.size()), track);
    return true;
}

bool VideoTrackGroup::RemoveVideoClipTrack(const boost::intrusive_ptr<VideoClipTrack>& track)
{
    auto it = std::find(tracks_.begin(), tracks_.end(), track);
    if (it == tracks_.end())
        return false;
    tracks_.erase(it);
    return true;
}

} // namespace hbe

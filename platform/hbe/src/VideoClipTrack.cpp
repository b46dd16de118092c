/*
 * Creates and copies tracks that carry video clips along with a video format and a time scale.
 * Copying is deep with regard to clips, so edits to the copy's clip list leave the source alone.
 */
#include "hbe/VideoClipTrack.h"

namespace hbe {

boost::intrusive_ptr<VideoClipTrack> VideoClipTrack::Create(const VideoFormat& format, int timeScale,
                                                            const zvcore::UTF16String& name)
{
    return new VideoClipTrack(format, timeScale, name);
}

VideoClipTrack::VideoClipTrack(const VideoFormat& format, int timeScale, const zvcore::UTF16String& name)
    : Track(name), format_(format), timeScale_(timeScale)
{
}

VideoClipTrack::VideoClipTrack(const VideoClipTrack& other)
    : Track(other),
      ClipContainer(),
      format_(other.format_),
      timeScale_(other.timeScale_),
      requested_(other.requested_),
      requestedFlags_(other.requestedFlags_)
{
    for (auto it = other.ClipBegin(); it != other.ClipEnd(); ++it)
        AddClip((*it)->Clone(true));
}

VideoClipTrack::~VideoClipTrack() = default;

boost::intrusive_ptr<VideoClipTrack> VideoClipTrack::Clone() const { return new VideoClipTrack(*this); }

} // namespace hbe

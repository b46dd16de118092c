#include "hbe/VideoClipTrack.h"

namespace hbe {

boost::intrusive_ptr<VideoClipTrack> VideoClipTrack::Create(const VideoFormat& format, int timeScale,
                                                            const zvcore::UTF16String& name)
{
    return new VideoClipTrack(format, timeScale, name);
}

VideoClipTrack::VideoClipTrack(const VideoFormat& format, int timeScale, const zvcore::UTF16String& name)
    : format_(format), timeScale_(timeScale), name_(name)
{
}
VideoClipTrack::~VideoClipTrack() = default;

} // namespace hbe

#pragma once
// A track of video clips in a multitrack sequence (the session's video reference track).

#include <boost/intrusive_ptr.hpp>

#include "hbe/ClipContainer.h"
#include "hbe/VideoFormat.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class VideoClipTrack : public zvcore::utility::RefCountedObject, public ClipContainer {
public:
    /// An empty track of pictures in `format`, timed in units of `timeScale` per second (the
    /// session's sample rate).
    static boost::intrusive_ptr<VideoClipTrack> Create(const VideoFormat& format, int timeScale,
                                                       const zvcore::UTF16String& name);

    const VideoFormat& GetVideoFormat() const { return format_; }
    int GetTimeScale() const { return timeScale_; }
    const zvcore::UTF16String& GetName() const { return name_; }
    void SetName(const zvcore::UTF16String& name) { name_ = name; }

private:
    VideoClipTrack(const VideoFormat& format, int timeScale, const zvcore::UTF16String& name);
    ~VideoClipTrack() override;

    VideoFormat format_;
    int timeScale_;
    zvcore::UTF16String name_;
};

} // namespace hbe

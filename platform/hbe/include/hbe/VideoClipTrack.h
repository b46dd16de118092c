#pragma once
// A track of video clips in a multitrack sequence (the session's video reference track).

#include <boost/intrusive_ptr.hpp>

#include "hbe/ClipContainer.h"
#include "hbe/Track.h"
#include "hbe/VideoFormat.h"
#include "zvcore/UTF16String.h"

namespace hbe {

class VideoClipTrack : public Track, public ClipContainer {
public:
    /// An empty track of pictures in `format`, timed in units of `timeScale` per second (the
    /// session's sample rate).
    static boost::intrusive_ptr<VideoClipTrack> Create(const VideoFormat& format, int timeScale,
                                                       const zvcore::UTF16String& name);
    /// A copy of the settings with a full clone of each clip; same id.
    boost::intrusive_ptr<VideoClipTrack> Clone() const;

    const VideoFormat& GetVideoFormat() const { return format_; }
    int GetTimeScale() const { return timeScale_; }
    /// Units per second of clip positions on the track (its time scale).
    int GetPositionTimeScale() const { return timeScale_; }
    /// The picture format the track is asked to show (that of the video it holds); `flags` are
    /// kept beside it. The track's own format stays.
    void SetRequestedVideoFormat(const VideoFormat& format, int flags)
    {
        requested_ = format;
        requestedFlags_ = flags;
    }
    const VideoFormat& GetRequestedVideoFormat() const { return requested_; }

    Track* GetContainerTrack() override { return this; }

private:
    VideoClipTrack(const VideoFormat& format, int timeScale, const zvcore::UTF16String& name);
    VideoClipTrack(const VideoClipTrack& other);
    ~VideoClipTrack() override;

    VideoFormat format_;
    int timeScale_;
    VideoFormat requested_;
    int requestedFlags_ = 0;
};

} // namespace hbe

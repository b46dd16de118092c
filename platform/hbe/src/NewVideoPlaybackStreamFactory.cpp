/*
 * Finds the clip a video track shows at a given time, with its frame rate and the number of the
 * media frame. Both queries go through ShownClip, which converts the time to track units and hands
 * that position back for the frame arithmetic. The factory refuses a null track because the
 * methods use it unchecked.
 */
#include "hbe/NewVideoPlaybackStreamFactory.h"

#include <cmath>

#include "hbe/Clip.h"
#include "hbe/MediaReader.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/VideoClipTrack.h"

namespace hbe {

VideoTrackPlaybackStream::VideoTrackPlaybackStream(boost::intrusive_ptr<MultitrackSequence> sequence,
                                                   boost::intrusive_ptr<VideoClipTrack> track, double timeScale,
                                                   int32_t flags)
    : sequence_(std::move(sequence)), track_(std::move(track)), timeScale_(timeScale), flags_(flags)
{
}

VideoTrackPlaybackStream::~VideoTrackPlaybackStream() = default;

double VideoTrackPlaybackStream::GetTimeScale() const
{
    // Zero or a negative scale means that times come in the track's own units.
    return timeScale_ > 0.0 ? timeScale_ : double(track_->GetPositionTimeScale());
}

boost::intrusive_ptr<VideoClip> VideoTrackPlaybackStream::ShownClip(int64_t time, int64_t& position) const
{
    const double scale = GetTimeScale();
    const int trackScale = track_->GetPositionTimeScale();
    if (scale <= 0.0 || trackScale <= 0)
        return nullptr;
    // The time in track units; the same scale needs no rounding.
    position = scale == double(trackScale) ? time : int64_t(std::floor(double(time) * trackScale / scale));
    boost::intrusive_ptr<VideoClip> shown;
    for (auto it = track_->ClipBegin(); it != track_->ClipEnd(); ++it) {
        // Stopping here needs the track to list its clips by ascending start time.
        if ((*it)->GetStartTime() > position)
            break;
        auto* video = dynamic_cast<VideoClip*>(it->get());
        // The end is exclusive, and on equal z-order the later clip wins.
        if (video && !video->IsOffline() && position < video->GetEndTime() &&
            (!shown || video->GetZOrder() >= shown->GetZOrder()))
            shown = video;
    }
    // Only the winning clip's rate is checked: without a positive one nothing is shown, even if a
    // usable clip lies beneath.
    if (!shown || shown->GetReader()->GetVideoFormat().GetFrameRate().numerator() <= 0)
        return nullptr;
    return shown;
}

double VideoTrackPlaybackStream::GetFrameRateAt(int64_t time) const
{
    int64_t position = 0;
    const boost::intrusive_ptr<VideoClip> shown = ShownClip(time, position);
    return shown ? boost::rational_cast<double>(shown->GetReader()->GetVideoFormat().GetFrameRate()) : 0.0;
}

int64_t VideoTrackPlaybackStream::GetFrameAt(int64_t time) const
{
    int64_t position = 0;
    const boost::intrusive_ptr<VideoClip> shown = ShownClip(time, position);
    if (!shown)
        return -1;
    const int trackScale = track_->GetPositionTimeScale();
    const boost::rational<int64_t> rate = shown->GetReader()->GetVideoFormat().GetFrameRate();
    // Exact: media time (t - start + in-point) / time scale seconds, times the frame rate.
    const __int128 units = __int128(position - shown->GetStartTime() + shown->GetContentInPoint());
    // The 128-bit products cannot overflow here, and the division drops the fraction. One second
    // in at track scale 48000 and 30000/1001 fps gives 48000 * 30000 / (48000 * 1001) = 29.97, so
    // frame 29.
    const __int128 frame = units * rate.numerator() / (__int128(trackScale) * rate.denominator());
    return int64_t(frame);
}

boost::intrusive_ptr<VideoTrackPlaybackStream>
NewVideoPlaybackStreamFactory::Create(const boost::intrusive_ptr<MultitrackSequence>& sequence,
                                      const boost::intrusive_ptr<VideoClipTrack>& track, double timeScale, int32_t flags)
{
    if (!track)
        return nullptr;
    return new VideoTrackPlaybackStream(sequence, track, timeScale, flags);
}

} // namespace hbe

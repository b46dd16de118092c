#pragma once
// Video playback streams of a multitrack sequence's video track: which frame of the track's clip
// shows at a time of the player's time base. Pictures are never decoded here; whoever shows the
// video reads frames by their index from the clip's reader. Main thread.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "zvplayer/VideoPlaybackStream.h"

namespace hbe {

class MultitrackSequence;
class VideoClip;
class VideoClipTrack;

class VideoTrackPlaybackStream : public zvplayer::VideoPlaybackStream {
public:
    VideoTrackPlaybackStream(boost::intrusive_ptr<MultitrackSequence> sequence,
                             boost::intrusive_ptr<VideoClipTrack> track, double timeScale, int32_t flags);

    /// Units per second of the times asked: the one given, else (0) the track's position time scale.
    double GetTimeScale() const;
    /// As given at creation.
    double GetRequestedTimeScale() const { return timeScale_; }
    int32_t GetFlags() const { return flags_; }
    const boost::intrusive_ptr<VideoClipTrack>& GetTrack() const { return track_; }
    const boost::intrusive_ptr<MultitrackSequence>& GetSequence() const { return sequence_; }
    /// The frame of the track's topmost clip under `time` (time-scale units), counted from the
    /// media's first frame; -1 where no online clip is, or the clip's video has no frame rate.
    int64_t GetFrameAt(int64_t time) const;
    /// The frame rate of the video shown at `time`, in frames per second; 0 where GetFrameAt has
    /// no frame.
    double GetFrameRateAt(int64_t time) const;

protected:
    ~VideoTrackPlaybackStream() override;

private:
    /// The topmost online clip under `time` with a frame rate, and `time` in track units; null
    /// where there is none.
    boost::intrusive_ptr<VideoClip> ShownClip(int64_t time, int64_t& position) const;

    boost::intrusive_ptr<MultitrackSequence> sequence_;
    boost::intrusive_ptr<VideoClipTrack> track_;
    double timeScale_;
    int32_t flags_;
};

class NewVideoPlaybackStreamFactory {
public:
    /// A stream of the track's frames timed in `timeScale` units per second (0: the track's own).
    /// Null for a null track.
    static boost::intrusive_ptr<VideoTrackPlaybackStream>
    Create(const boost::intrusive_ptr<MultitrackSequence>& sequence, const boost::intrusive_ptr<VideoClipTrack>& track,
           double timeScale, int32_t flags);

    NewVideoPlaybackStreamFactory() = delete;
};

} // namespace hbe

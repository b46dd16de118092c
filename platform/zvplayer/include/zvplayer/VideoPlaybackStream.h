#pragma once
// A stream of video frames shown beside a player's audio. Frames are not rendered by this player
// library; the stream is held by whoever shows the video (a multitrack document's video track
// keeps it on the video asset) for as long as it is shown.

#include "zvcore/utility/RefCountedObject.h"

namespace zvplayer {

class VideoPlaybackStream : public zvcore::utility::RefCountedObject {
public:
    VideoPlaybackStream() = default;

protected:
    ~VideoPlaybackStream() override = default;
};

} // namespace zvplayer

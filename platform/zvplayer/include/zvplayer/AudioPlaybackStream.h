#pragma once
// A stream of audio that a player sends to the output device.

#include "zvplayer/PlaybackStream.h"

namespace zvplayer {

class AudioPlaybackStream : public PlaybackStream {
public:
    /// Software input monitoring: the recorded input is heard while recording.
    virtual void SetInputMonitoring(bool on) = 0;

protected:
    AudioPlaybackStream() = default;
    ~AudioPlaybackStream() override = default;
};

} // namespace zvplayer

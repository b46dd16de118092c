#pragma once
// A stream of audio that a player sends to the output device.

namespace zvplayer {

class AudioPlaybackStream {
public:
    /// Software input monitoring: the recorded input is heard while recording.
    virtual void SetInputMonitoring(bool on) = 0;

protected:
    AudioPlaybackStream() = default;
    virtual ~AudioPlaybackStream() = default;
};

} // namespace zvplayer

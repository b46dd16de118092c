#pragma once
// A stream of audio that a player sends to the output device.

#include <memory>

#include "zvplayer/AudioRenderSource.h"
#include "zvplayer/PlaybackStream.h"

namespace zvplayer {

class AudioPlaybackStream : public PlaybackStream {
public:
    /// Software input monitoring: the recorded input is heard while recording.
    virtual void SetInputMonitoring(bool on) = 0;

    /// Main thread, when a pass starts: what the pass renders from (a snapshot of the stream's
    /// audio). Null: the pass plays silence.
    virtual std::unique_ptr<AudioRenderSource> CreateRenderSource() const { return nullptr; }
    /// False when this stream's audio cannot be rendered here: a pass is then refused.
    virtual bool CanRender() const { return true; }

protected:
    AudioPlaybackStream() = default;
    ~AudioPlaybackStream() override = default;
};

} // namespace zvplayer

#pragma once
// A stream of audio that a player sends to the output device.

#include <memory>

#include "zvplayer/AudioRenderSource.h"
#include "zvplayer/PlaybackStream.h"

namespace zvplayer {

class StreamLoopedBackSignal;
class StreamDurationChangedSignal;

class AudioPlaybackStream : public PlaybackStream {
public:
    /// Software input monitoring: the recorded input is heard while recording.
    virtual void SetInputMonitoring(bool on) = 0;

    /// Main thread, when a pass starts: what the pass renders from (a snapshot of the stream's
    /// audio). Null: the pass plays silence.
    virtual std::unique_ptr<AudioRenderSource> CreateRenderSource() const { return nullptr; }
    /// False when this stream's audio cannot be rendered here: a pass is then refused.
    virtual bool CanRender() const { return true; }

    // --- loops
    /// Raised by the pass each time it loops back; see StreamLoopedBackSignal.
    StreamLoopedBackSignal& GetStreamLoopedBackSignal();
    /// Raises it for this stream, on the calling thread.
    void NotifyStreamLoopedBack();

    // --- length
    /// Raised by the stream when its length (GetDuration) changes. Main thread.
    StreamDurationChangedSignal& GetStreamDurationChangedSignal();

protected:
    /// Raises it, on the main thread.
    void NotifyStreamDurationChanged(int64_t oldDuration, int64_t newDuration);

    AudioPlaybackStream();
    ~AudioPlaybackStream() override;

private:
    std::unique_ptr<StreamLoopedBackSignal> loopedBack_;
    std::unique_ptr<StreamDurationChangedSignal> durationChanged_;
};

} // namespace zvplayer

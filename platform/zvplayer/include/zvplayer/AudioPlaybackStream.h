#pragma once
// A stream of audio that a player sends to the output device. Streams are reference counted:
// a player owns its master stream, and callers that look at it hold it for as long as they do.

#include "zvcore/utility/RefCountedObject.h"

namespace zvplayer {

class AudioPlaybackStream : public virtual zvcore::utility::RefCountedInterface {
public:
    /// Software input monitoring: the recorded input is heard while recording.
    virtual void SetInputMonitoring(bool on) = 0;

protected:
    AudioPlaybackStream() = default;
    ~AudioPlaybackStream() override = default;
};

} // namespace zvplayer

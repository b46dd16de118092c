#pragma once
// What an effect may ask the document it runs in about time, tempo and the transport. Every
// answer fills its arguments and returns whether it could.

#include <cstdint>

#include "zvaudiofilterhost/utility/Tempo.h"
#include "zvaudiofilterhost/utility/TimecodeFormat.h"

namespace zvaudiofilterhost {

class IAudioFilterHost {
public:
    /// The time display format with its frame rate and custom frame rate.
    virtual bool GetTimeInfo(utility::TimecodeFormat& format, int& framesPerSecond,
                             int& customFramesPerSecond) const = 0;
    virtual bool GetTempo(utility::Tempo& tempo) const = 0;
    /// Whether the transport is playing, recording and looping.
    virtual bool GetTransportState(bool& playing, bool& recording, bool& looping) const = 0;
    /// The time code, in samples, at which the time line starts.
    virtual bool GetSMPTEStart(int64_t& samples) const = 0;
    virtual ~IAudioFilterHost() = default;
};

} // namespace zvaudiofilterhost

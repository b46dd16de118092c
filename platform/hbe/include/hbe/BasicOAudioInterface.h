#pragma once
// Where an operation that renders from one place into another (the reverse) puts its audio: the
// frames of every channel, front to back, one call at a time.

#include <cstdint>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class BasicOAudioInterface : public virtual zvcore::utility::RefCountedObject {
public:
    virtual int GetChannelCount() const = 0;
    /// Writes `count` frames of every channel (one plane each) at `position` (a sequence position),
    /// which follows what was written before. False when it cannot; GetErrorText says why.
    virtual bool WriteAudio(int64_t position, int64_t count, const float* const* channels) = 0;
    virtual zvcore::UTF16String GetErrorText() const = 0;

protected:
    ~BasicOAudioInterface() override = default;
};

} // namespace hbe

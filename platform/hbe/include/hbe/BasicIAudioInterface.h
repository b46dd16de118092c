#pragma once
// Audio read by an operation that renders from one place into another (the reverse): some
// channels from a start position on. Reads may come from several threads at once.

#include <cstdint>

#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class BasicIAudioInterface : public virtual zvcore::utility::RefCountedObject {
public:
    virtual int GetChannelCount() const = 0;
    /// The position (in the sequence) of the first frame.
    virtual int64_t GetStart() const = 0;
    /// Frames that can be read from the start on.
    virtual int64_t GetLength() const = 0;
    /// Copies `count` frames of one channel from `position` (a sequence position) into
    /// destination; outside the audio, silence. False for a channel outside the interface.
    virtual bool ReadChannel(int channel, int64_t position, int64_t count, float* destination) const = 0;

protected:
    ~BasicIAudioInterface() override = default;
};

} // namespace hbe

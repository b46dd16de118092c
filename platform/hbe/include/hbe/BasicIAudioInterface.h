#pragma once
// Audio read by an operation that renders from one place into another (the reverse): some
// channels from a start position on. Reads may come from several threads at once.

#include <cstdint>
#include <functional>

#include "zvcore/UTF16String.h"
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

    /// Readies the reads of [GetStart(), GetStart() + length) before they begin, on the caller's
    /// thread: an interface that has to work out what it gives (the spectral one) does it here,
    /// not in the reads, telling its progress in percent. False, with the reason, when it cannot,
    /// and when `isCancelled` answered true. Nothing to do here.
    virtual bool PrepareToRead(int64_t length, const std::function<bool()>& isCancelled,
                               const std::function<void(float)>& progress, zvcore::UTF16String& error)
    {
        (void)length, (void)isCancelled, (void)progress, (void)error;
        return true;
    }

protected:
    ~BasicIAudioInterface() override = default;
};

} // namespace hbe

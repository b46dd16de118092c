#pragma once
// Writing one copy of an audio-CD layout on a drive. The layout is captured when the operation is
// made (main thread); the worker writes its tracks in disc order. Progress counts samples
// (pauses included) written against the disc's; a cancel is seen between tracks and leaves the copy marked
// unfinished. However the operation ends (finished, failed, cancelled, also before it ran) the
// drive's lock is released, so the drive is free for the next copy.

#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncOperation.h"

namespace hbe {

class CDSequence;
class WritableCDDevice;

class BurnToCDOperation : public AsyncOperation {
public:
    BurnToCDOperation(const boost::intrusive_ptr<WritableCDDevice>& device, const boost::intrusive_ptr<CDSequence>& layout);
    ~BurnToCDOperation() override;

    /// The text for the user once the copy was written; empty until then and after a failure or
    /// a cancel.
    zvcore::UTF16String GetSuccessMessage() const;
    boost::intrusive_ptr<WritableCDDevice> GetDevice() const;
    /// Tracks of this copy written whole so far.
    size_t GetTracksWritten() const;

protected:
    void Process() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace hbe

#pragma once
// The reverse of a range: `length` frames of the input from its start, written to the output
// back to front (the last frame first) at the input's start. Pieces of (channel, range) run at
// once on the compute threads; the output gets them front to back. An input that works out what
// it gives (the spectral interface) does so first (PrepareToRead). A cancel keeps what was
// written, the reversed end of the range.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncOperation.h"

namespace hbe {

class BasicIAudioInterface;
class BasicOAudioInterface;

class ReverseRenderOperation final : public AsyncOperation {
public:
    /// Fails when the interfaces are missing, differ in channels, or the input is shorter than
    /// `length`.
    ReverseRenderOperation(const boost::intrusive_ptr<BasicIAudioInterface>& input,
                           const boost::intrusive_ptr<BasicOAudioInterface>& output, int64_t length);
    ~ReverseRenderOperation() override;

    int64_t GetLength() const { return length_; }

protected:
    void Process() override;

private:
    boost::intrusive_ptr<BasicIAudioInterface> input_;
    boost::intrusive_ptr<BasicOAudioInterface> output_;
    int64_t length_;
};

} // namespace hbe

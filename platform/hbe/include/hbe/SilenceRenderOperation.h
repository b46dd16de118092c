#pragma once
// Silence of a range of the group's channels: references to silence, no samples.

#include "hbe/AsyncSequenceRenderOperation.h"

namespace hbe {

class SilenceRenderOperation final : public AsyncSequenceRenderOperation {
public:
    SilenceRenderOperation(const zvcore::UTF16String& progressDescription,
                           const zvcore::UTF16String& generalDescription,
                           const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                           const AudioSourceChannelGroup& channels, int64_t start, int64_t length);
    ~SilenceRenderOperation() override;

protected:
    void CaptureInput(const AudioSourceSequence& sequence) override;
    void Render() override;
};

} // namespace hbe

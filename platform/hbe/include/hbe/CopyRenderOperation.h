#pragma once
// A copy of a range of the group's channels: the same block references, no samples. The spectral
// form (a frequency range is selected) keeps only the content of the sequence's spectral region
// (see SpecEditRenderOperation), rendered in the frequency domain into a temporary file.

#include "hbe/AsyncSequenceRenderOperation.h"

namespace hbe {

class CopyRenderOperation final : public AsyncSequenceRenderOperation {
public:
    CopyRenderOperation(const zvcore::UTF16String& progressDescription, const zvcore::UTF16String& generalDescription,
                        const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                        const AudioSourceChannelGroup& channels, int64_t start, int64_t length, bool spectral);
    ~CopyRenderOperation() override;

protected:
    void CaptureInput(const AudioSourceSequence& sequence) override;
    void Render() override;

private:
    bool spectral_;
};

} // namespace hbe

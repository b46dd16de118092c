#pragma once
// The range of the group's channels with every sample's sign turned. The spectral form (a
// frequency range is selected) negates only the content of the sequence's spectral region (see
// SpecEditRenderOperation), in the frequency domain.

#include "hbe/AsyncSequenceRenderOperation.h"

namespace hbe {

class InvertRenderOperation final : public AsyncSequenceRenderOperation {
public:
    InvertRenderOperation(const zvcore::UTF16String& progressDescription, const zvcore::UTF16String& generalDescription,
                          const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                          const AudioSourceChannelGroup& channels, int64_t start, int64_t length, bool spectral);
    ~InvertRenderOperation() override;

protected:
    void CaptureInput(const AudioSourceSequence& sequence) override;
    void Render() override;

private:
    bool spectral_;
};

} // namespace hbe

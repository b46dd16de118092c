#pragma once
// Normalize of a range of the group's channels: a pass that measures every channel, then one
// that scales it. Values are in percent of full scale. DC adjust removes each channel's mean and
// puts the given offset in its place; linked channels share one gain (that of the channel nearest
// its limit). A channel with nothing to scale (digital silence) keeps its audio unchanged, and so
// does every channel whose scaling comes out as none: their blocks are handed on as they are.
//
// The spectral form (a frequency range is selected) measures and scales only the content of the
// sequence's spectral region (see SpecEditRenderOperation): that content is rendered in the
// frequency domain and measured, then put back scaled in place of itself.

#include "hbe/AsyncSequenceRenderOperation.h"

namespace hbe {

class NormalizeRenderOperation final : public AsyncSequenceRenderOperation {
public:
    /// A normalize value that is not a positive number fails the operation.
    NormalizeRenderOperation(const zvcore::UTF16String& progressDescription,
                             const zvcore::UTF16String& generalDescription,
                             const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                             const AudioSourceChannelGroup& channels, int64_t start, int64_t length, bool doNormalize,
                             double normalizeValue, bool doDCAdjust, double dcAdjustValue, bool linkChannels,
                             bool spectral);
    ~NormalizeRenderOperation() override;

protected:
    void CaptureInput(const AudioSourceSequence& sequence) override;
    void Render() override;

private:
    void RenderSpectral();

    bool normalize_;
    double normalizeValue_;
    bool dcAdjust_;
    double dcAdjustValue_;
    bool link_;
    bool spectral_;
};

} // namespace hbe

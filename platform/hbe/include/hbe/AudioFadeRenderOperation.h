#pragma once
// The fade the sequence's fade parameters describe (GetFadeParams, read when the sequence is
// given), rendered over the group's channels: the range runs from the fade's begin to its end
// offset, and the curve is the DSP library's fade gain, the one the multitrack mixer uses.

#include "hbe/AsyncSequenceRenderOperation.h"
#include "hbe/FadeParams.h"

namespace hbe {

class AudioFadeRenderOperation final : public AsyncSequenceRenderOperation {
public:
    AudioFadeRenderOperation(const zvcore::UTF16String& progressDescription,
                             const zvcore::UTF16String& generalDescription,
                             const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                             const AudioSourceChannelGroup& channels);
    ~AudioFadeRenderOperation() override;

    /// The fade rendered.
    FadeParams GetFadeParams() const;

protected:
    void CaptureInput(const AudioSourceSequence& sequence) override;
    void Render() override;

private:
    FadeParams fade_;
};

} // namespace hbe

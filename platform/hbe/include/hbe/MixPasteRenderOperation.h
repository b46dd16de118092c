#pragma once
// The mix of a mix paste: copied audio, repeated for every loop, combined with the audio already
// at the paste position (the DSP library's mix: modes 0 insert, 1 overlap, 2 overwrite, 3
// modulate; linear volumes; invert; a crossfade in milliseconds at both ends). The rendered range
// starts at the selection start and is the copied length times the loops long; existing audio
// past the end of the sequence is silence.
//
// The copied audio comes as a sequence of its own (SetCopiedAudio, captured then), one channel per
// channel of the group, at the sequence's rate. A mix limited to frequencies mixes only the copied
// audio's content there: the spectral parameters' band or mask, and the spectral region the
// copied sequence holds (see SpecEditRenderOperation), both where both are given. That content is
// rendered in the frequency domain first, then mixed as copied audio; the existing audio is mixed
// whole.

#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncSequenceRenderOperation.h"

namespace hbe {

namespace spectral {
class BitMask;
}

class MixPasteRenderOperation final : public AsyncSequenceRenderOperation {
public:
    MixPasteRenderOperation(const zvcore::UTF16String& progressDescription,
                            const zvcore::UTF16String& generalDescription,
                            const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                            const AudioSourceChannelGroup& channels, int64_t start, int64_t selectionLength,
                            int64_t copiedLength, double copiedVolume, double existingVolume, bool invert, int type,
                            bool crossFade, double crossFadeAmount, int loopTimes);
    ~MixPasteRenderOperation() override;

    /// The copied audio (main thread; before the render reads its input). False otherwise.
    bool SetCopiedAudio(const boost::intrusive_ptr<AudioSourceSequence>& copied);
    /// The frequencies the mix is limited to, as fractions of the Nyquist frequency, and a mask
    /// (its first column at the copied audio's start); null for the band alone. Before the render
    /// reads its input.
    void SetSpectralParams(float low, float high, const boost::intrusive_ptr<spectral::BitMask>& mask);

protected:
    void CaptureInput(const AudioSourceSequence& sequence) override;
    void Render() override;

private:
    /// Keeps only the copied audio's content in the frequencies the mix is limited to.
    void RestrictCopiedAudio();

    struct Mix;
    std::unique_ptr<Mix> mix_;
};

} // namespace hbe

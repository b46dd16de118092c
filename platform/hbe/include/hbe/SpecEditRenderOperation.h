#pragma once
// A spectral edit of a range of the group's channels: the region of the sequence's spectral
// selection (its spectral edit range, time by Hz, or its mask's cells; inverted, the range's other
// frequencies) removed, or everything but it. Only the range is rendered; frames reaching past it
// read the audio around it. The work runs in the frequency domain (frames of the STFT engine,
// channels and time segments at once on the compute threads) and streams into a temporary file;
// a cancel keeps the rendered prefix.
//
// At the range's ends the edit fades in and out over about a frame, as every windowed STFT edit
// does. A region that holds every frequency of the range is handled exactly: removing it gives
// silence, keeping it the audio as it is.

#include "hbe/AsyncSequenceRenderOperation.h"

namespace hbe {

class SpecEditRenderOperation final : public AsyncSequenceRenderOperation {
public:
    SpecEditRenderOperation(const zvcore::UTF16String& progressDescription,
                            const zvcore::UTF16String& generalDescription,
                            const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                            const AudioSourceChannelGroup& channels, int64_t start, int64_t length);
    ~SpecEditRenderOperation() override;

    /// Before the start: invert true removes the region's content, false keeps only it; log mode
    /// reads the mask's rows on a log axis (20 Hz to Nyquist) instead of an even one.
    void Initialize(bool invert, bool logMode);
    bool GetInvert() const { return invert_; }
    bool GetLogMode() const { return logMode_; }

protected:
    void CaptureInput(const AudioSourceSequence& sequence) override;
    void Render() override;

private:
    bool invert_ = true;
    bool logMode_ = false;
};

} // namespace hbe

#pragma once
// Repair (auto heal) of a damaged range of the group's channels from the audio on either side of
// it. A range of at most 50 ms over every frequency is interpolated sample by sample (a
// least-squares autoregressive fit from both sides); any other range is repaired in the frequency
// domain, where the selected cells take magnitudes interpolated between the frames around the
// range, with phases advanced from them. The cells repaired are those of the band and, given a
// mask, of its set cells (its first column at the sequence's spectral edit range start, or at the
// range's start without one).
//
// The argument is the audio taken as reference on each side, in ms: 0 chooses, values above 1000
// count as 1000. A side without audio (the range at the start or end of the audio) is left out;
// with neither, the audio stays as it is. The repaired range lands in a temporary file.

#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncSequenceRenderOperation.h"

namespace hbe {

namespace spectral {
class BitMask;
}

class RepairRenderOperation final : public AsyncSequenceRenderOperation {
public:
    RepairRenderOperation(const zvcore::UTF16String& progressDescription, const zvcore::UTF16String& generalDescription,
                          const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                          const AudioSourceChannelGroup& channels, int64_t start, int64_t length,
                          unsigned repairArgument, double lowFrequency, double highFrequency,
                          const boost::intrusive_ptr<spectral::BitMask>& mask);
    ~RepairRenderOperation() override;

    /// The arguments as given.
    unsigned GetRepairArgument() const { return argument_; }
    double GetLowFrequency() const { return lowHz_; }
    double GetHighFrequency() const { return highHz_; }
    const boost::intrusive_ptr<spectral::BitMask>& GetBitMask() const { return mask_; }

protected:
    void CaptureInput(const AudioSourceSequence& sequence) override;
    void Render() override;

private:
    unsigned argument_;
    double lowHz_;
    double highHz_;
    boost::intrusive_ptr<spectral::BitMask> mask_;
};

} // namespace hbe

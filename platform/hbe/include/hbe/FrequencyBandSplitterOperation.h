#pragma once
// The frequency band splitter: a range of the group's channels split into 2 to 8 bands that add up
// to it, each band new audio of its own in temporary files. The effect gives "BandCount" and the
// crossovers "Crossover1", "Crossover2", ... in Hz, read when the operation is made (main thread).
// Per crossover a 2nd-order Butterworth low pass runs forward over the range and backward over
// that (zero phase, half the amplitude at the crossover); the lowest band is the lowest low pass,
// each band above it the difference of two, the highest the input less the highest low pass.
// Crossovers that are not rising, at or below 0 Hz or at or above half the rate fail the
// operation clearly. The spectral flag changes nothing: the bands are of the whole range. A
// cancelled split keeps no band.

#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncSequenceRenderOperation.h"

namespace zvaudiofilterhost {
class AudioFilter;
}

namespace hbe {

class FrequencyBandSplitterOperation final : public AsyncSequenceRenderOperation {
public:
    FrequencyBandSplitterOperation(const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& effect,
                                   const zvcore::UTF16String& progressDescription,
                                   const zvcore::UTF16String& generalDescription,
                                   const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                                   const AudioSourceChannelGroup& channels, int64_t start, int64_t length,
                                   bool spectral);
    ~FrequencyBandSplitterOperation() override;

    /// The bands the effect asks for, lowest first: "Low" and "High" for two, "Low", "Mid" and
    /// "High" for three, "Band 1", "Band 2", ... for more; empty when the effect gives no split.
    std::vector<zvcore::UTF16String> GetBandNames() const;
    /// The crossovers read from the effect, Hz.
    const std::vector<double>& GetCrossovers() const { return crossovers_; }
    /// Band `band`'s audio once the split completed: one entry per channel of the group, starting at
    /// the range's start; empty before, for a band out of range, or after a failure or a cancel.
    AudioSelection GetBandData(int band) const;

protected:
    void CaptureInput(const AudioSourceSequence& sequence) override;
    void Render() override;

private:
    int bandCount_ = 0;
    std::vector<double> crossovers_;
    std::vector<AudioSelection> bands_; // guarded by the render data's mutex
};

} // namespace hbe

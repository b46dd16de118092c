#pragma once
// A streaming band editor for one channel: it removes the band [low, high] Hz from a range of
// samples as they arrive, frame by frame on the frames of the spectral edit operation, so a range
// streamed through it gives the audio SpecEditRenderOperation gives when it removes that band
// without a mask. The frames reaching before the range read GetPreProcess() samples handed to
// PreProcess; the output lags the input by GetLatency() samples, so a caller feeds that many
// samples past the range's end and drops as many at the head of the output.
//
// Use: the setters, Initialize, PreProcess once, Process for every chunk, Deinitialize.

#include <memory>

#include "zvcore/utility/RefCountedObject.h"

namespace dsp::spectral {
class StftStream;
}

namespace hbe::spectral {

class SpecEdit : public zvcore::utility::RefCountedObject {
public:
    SpecEdit();
    ~SpecEdit() override;

    void SetSampleRate(double sampleRate);
    /// The band removed, clamped to 0 ... Nyquist; an edge that is not a number, or a low edge
    /// above the high one, removes nothing.
    void SetFreqRange(double lowHz, double highHz);
    /// The range's length: frames centred in it are edited, the others pass.
    void SetNumSamples(long long count);
    /// Kept; a band without a mask reads no rows.
    void SetLogMode(unsigned int mode);
    unsigned int GetLogMode() const { return logMode_; }

    /// Samples before the range the first frames read; 0 at a rate the editor cannot frame.
    unsigned int GetPreProcess() const;
    /// By how many samples the output lags the input.
    unsigned int GetLatency() const;

    /// Starts a pass whose first processed sample is sample `position` of the range (0: its
    /// start), with the settings made before.
    void Initialize(long long position);
    /// Before the first Process: the samples preceding the first processed one. Returns the
    /// count taken, -1 outside a pass or after Process.
    int PreProcess(float* samples, unsigned int count);
    /// Writes as many output samples as it takes input samples; 0 outside a pass or for a count
    /// above what an int holds.
    int Process(float* in, float* out, unsigned int count);
    void Deinitialize();

private:
    double sampleRate_ = 0.0;
    double lowHz_ = 0.0;
    double highHz_ = 0.0;
    long long count_ = 0;
    unsigned int logMode_ = 0;
    std::unique_ptr<dsp::spectral::StftStream> stream_;
};

} // namespace hbe::spectral

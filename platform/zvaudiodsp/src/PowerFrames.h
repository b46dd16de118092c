#pragma once
// Power spectra of overlapping Hann frames of one channel, scaled so that white noise of mean
// square r^2 reads r^2 in every bin.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "zvaudiodsp/Fft.h"

namespace dsp::spectra {

class PowerFrames {
public:
    PowerFrames(int size, int hop);

    int Bins() const { return fft_.Bins(); }

    /// Feeds samples; `onFrame` gets each whole frame's Bins() powers.
    void Feed(const float* samples, int64_t count, const std::function<void(const float*)>& onFrame);
    /// For a range shorter than one frame: one frame of what was fed, under a Hann of its own
    /// length; false when nothing was fed or a whole frame was seen already.
    bool ShortFrame(const std::function<void(const float*)>& onFrame);

private:
    void Transform(const float* samples, const std::vector<float>& window, double windowEnergy, int valid,
                   const std::function<void(const float*)>& onFrame);

    int size_, hop_;
    fft::RealFft fft_;
    std::vector<float> window_;
    double windowEnergy_ = 0.0;
    std::vector<float> pending_;
    std::vector<float> power_;
    bool sawFrame_ = false;
};

} // namespace dsp::spectra

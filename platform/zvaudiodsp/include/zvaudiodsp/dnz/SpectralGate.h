#pragma once
// The rendering of dynamic sound removal: a spectral gate that lowers, bin by bin, what lies below
// the learned model of the noise.

#include <cstdint>
#include <functional>
#include <memory>

#include "zvaudiodsp/dnz/DNZDenoise.h"

namespace dsp::dnz {

struct SpectralGateSettings {
    int sampleRate = 48000;
    /// How far a bin below the gate is lowered, dB (0 leaves the audio as it is).
    double reductionDb = 20.0;
    /// Where the gate lies above the model, dB: noise rises above its own mean now and then.
    double thresholdDb = 6.0;
    /// How fast a bin's gain follows: opening towards 1 and closing towards the reduction.
    double attackMs = 5.0;
    double releaseMs = 80.0;
};

/// Receives rendered samples: `count` of every channel (channel c at channels[c]).
using GateSink = std::function<void(const float* const* channels, int64_t count)>;

/// Streams the channels of a range. Each frame (kFFTSize, Hann, 75 % overlap) is matched to the
/// model row closest to it in log power (bins with sound above the noise count little), and
/// every bin below that row raised by the threshold gets the reduction; gains are smoothed over
/// time per bin. Output trails the input; Finish gives the rest, so the output is exactly as long
/// as the input.
class SpectralGate {
public:
    /// `modelData[c]` points at `modelLength` values of channel c (rows of kBins, quietest first),
    /// copied here. Invalid for no channel, a length that is not a whole number of rows, or a
    /// setting out of range.
    SpectralGate(const SpectralGateSettings& settings, const float* const* modelData, int channelCount,
                 int64_t modelLength);
    ~SpectralGate();
    SpectralGate(const SpectralGate&) = delete;
    SpectralGate& operator=(const SpectralGate&) = delete;

    bool IsValid() const;

    /// Adds `count` samples of every channel; hands what is ready to `sink`.
    bool Process(const float* const* channels, int64_t count, const GateSink& sink);
    /// Hands the rest to `sink`; the gate takes no more input after it.
    bool Finish(const GateSink& sink);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace dsp::dnz

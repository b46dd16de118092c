#pragma once
// The analyzer that learns the sound model of dynamic noise removal from a range of noise.

#include <memory>

#include "zvaudiodsp/DSPAnalyzer.h"
#include "zvaudiodsp/dnz/DNZDenoise.h"

namespace dsp::dnz {

inline constexpr const char* kDNZNoisePrintName = "DynamicNoiseRemoval.CaptureNoisePrint";

/// Hann frames of kFFTSize samples, 75 % overlapping. Frames are grouped by their level, in steps
/// of half a dB, and the groups joined into at most kMaxSpectra rows of about equal frame counts;
/// each row is the mean power spectrum of its frames.
class DNZNoisePrint : public DSPAnalyzer {
public:
    DNZNoisePrint();
    ~DNZNoisePrint() override;

    std::string GetName() const override;
    bool Initialize(int channelCount, int sampleRate) override;
    bool Process(const float* const* channels, int64_t count) override;
    bool Finish() override;

    /// The model learned: `learned` set once Finish succeeded; `ready` stays for the component
    /// that takes the model over.
    const DNZDENOISE& GetParam() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace dsp::dnz

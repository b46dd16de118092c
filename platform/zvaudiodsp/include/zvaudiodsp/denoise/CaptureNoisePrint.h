#pragma once
// The analyzer that learns a noise-reduction print from a range of noise.

#include <memory>

#include "zvaudiodsp/DSPAnalyzer.h"
#include "zvaudiodsp/denoise/Denoise.h"

namespace dsp::denoise {

inline constexpr const char* kCaptureNoisePrintName = "Denoise.CaptureNoisePrint";

/// Hann frames of kFFTSize samples, 75 % overlapping, averaged per channel. A range shorter
/// than one frame is taken as one frame of its own length.
class CaptureNoisePrint : public DSPAnalyzer {
public:
    CaptureNoisePrint();
    ~CaptureNoisePrint() override;

    std::string GetName() const override;
    bool Initialize(int channelCount, int sampleRate) override;
    bool Process(const float* const* channels, int64_t count) override;
    bool Finish() override;

    /// The print learned; `captured` is set once Finish succeeded.
    const DENOISE& GetParam() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace dsp::denoise

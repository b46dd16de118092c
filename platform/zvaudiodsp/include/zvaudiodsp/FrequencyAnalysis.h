#pragma once
// The averaged spectrum of a range: frames of a power-of-two size, half overlapping.

#include <cstdint>
#include <memory>
#include <vector>

#include "zvaudiodsp/ParallelFor.h"

namespace dsp {

struct FrequencyAnalysisResult {
    int fftSize = 0;
    int sampleRate = 0;
    int64_t frames = 0;
    /// Per channel, fftSize / 2 + 1 levels in dB: the power average over the frames, with a
    /// full-scale sine centred on a bin reading 0 dB there. kSilenceDb where nothing was heard.
    std::vector<std::vector<float>> channelsDb;
};

/// Streams the channels of a range in chunks. Frames advance by half the size; a range shorter
/// than one frame gives one zero-padded frame.
class FrequencyAnalyzer {
public:
    static constexpr int kMaxSizeCode = 11;

    /// FFT size 2^(sizeCode + 5) (codes 0 to 11, 32 to 65536) and window code 0 to 7 (Windows.h).
    FrequencyAnalyzer(int sizeCode, int windowCode, int sampleRate, int channelCount);
    ~FrequencyAnalyzer();
    FrequencyAnalyzer(const FrequencyAnalyzer&) = delete;
    FrequencyAnalyzer& operator=(const FrequencyAnalyzer&) = delete;

    /// False for a size code, window code, rate or channel count out of range; nothing else works then.
    bool IsValid() const;
    int GetFFTSize() const;

    /// Adds `count` samples of every channel (channel c at channels[c]). The channels' frames
    /// are transformed through `parallelFor` when one is given.
    bool Process(const float* const* channels, int64_t count, const ParallelFor& parallelFor = {});
    /// The result so far, the pending tail of a short range included.
    FrequencyAnalysisResult GetResult() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace dsp

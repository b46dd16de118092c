#pragma once
// The statistics scan of a range of several channels, split into pieces that run at once.

#include <cstdint>
#include <functional>
#include <vector>

#include "zvaudiodsp/ParallelFor.h"
#include "zvaudiodsp/StatData.h"

namespace dsp {

/// Reads `count` samples of `channel` from `position` (both within the range) into `out`; false
/// on a read failure. Called from any thread, for several pieces at once.
using SampleReader = std::function<bool(int channel, int64_t position, int64_t count, float* out)>;

struct StatisticsScanSettings {
    int sampleRate = 48000;
    double rmsWindowMs = 50.0;
    bool rmsHasSquareWaveAsReference = true;
    bool accountForDC = true;
    int bitsPerSample = 32;
    /// Loudness weight per channel; empty: `DefaultLoudnessWeights` for the channel count.
    std::vector<double> loudnessWeights;
};

struct StatisticsScanResult {
    std::vector<StatData> channels;
    double loudness = kSilenceDb; ///< integrated loudness of all channels together, LUFS
};

/// Weights of the usual layouts by channel count: 4 is L R Ls Rs, 5 is L R C Ls Rs, 6 and more
/// start L R C LFE Ls Rs; surrounds weigh 1.41, the LFE nothing, every other channel 1.
std::vector<double> DefaultLoudnessWeights(int channelCount);

/// Measures `length` samples of `channelCount` channels. The range is cut into pieces of one
/// channel each, measured at once through the control's parallel-for and joined; each piece is
/// settled by the second before it. False when cancelled, when a read fails or for bad arguments
/// (`result` is then left empty).
bool ScanStatistics(const StatisticsScanSettings& settings, int channelCount, int64_t length,
                    const SampleReader& reader, const ScanControl& control, StatisticsScanResult& result);

} // namespace dsp

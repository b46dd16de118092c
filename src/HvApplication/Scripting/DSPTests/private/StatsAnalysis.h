#pragma once
// The statistics test's measurement, apart from the script class so that a test can watch the
// blocks the engines are handed.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "zvaudiodsp/StatData.h"

namespace hsc::dom::dsptests {

struct StatsOptions {
    bool squareWaveReference = false;
    float rmsWindowWidth = 10.0f; ///< milliseconds; the engine keeps its own for one it refuses
    bool accountForDC = false;    ///< measure again with each channel's DC offset taken out
};

struct StatsResults {
    int64_t rangeStart = 0;
    std::vector<dsp::StatData> channels; ///< one per channel of the sequence
};

/// Called before each block a channel's engine is handed: the channel and the block's length.
using StatsBlockObserver = std::function<void(int channel, int count)>;

/// Measures the active waveform document's selection (the whole file without one), in blocks of
/// kStatsBlock, every channel. Main thread. None without an active waveform document, its
/// sequence, or audio in the range.
std::optional<StatsResults> AnalyzeStatistics(const StatsOptions& options, const StatsBlockObserver& observer = {});

constexpr int kStatsBlock = 4096;

} // namespace hsc::dom::dsptests

#pragma once
// What a silence analysis found, as the removal of silence consumes it: the analysed blocks, the
// ranges to delete and the margin to leave around the audio that stays.

#include <cstdint>
#include <vector>

namespace dsp::nosilence {

/// One analysed block of the file.
struct SilenceAnalysisEntry {
    int64_t start = 0;  ///< samples
    int64_t length = 0; ///< samples
    double level = 0.0; ///< dB of full scale
};

/// One range to delete, in samples.
struct SilenceRange {
    int64_t start = 0;
    int32_t length = 0;
};

struct SilenceParam {
    /// Samples per second the positions count in.
    float sampleRate = 0.0f;
    /// Empty when nothing was analysed; then there is nothing to delete.
    std::vector<SilenceAnalysisEntry> analysis;
    /// In ascending order as the analysis finds them; callers that take ranges from elsewhere
    /// put them in order themselves.
    std::vector<SilenceRange> ranges;
    /// The audio left at each side of a deleted range, in milliseconds, when `leaveMargin`.
    float marginMs = 0.0f;
    bool leaveMargin = false;
};

} // namespace dsp::nosilence

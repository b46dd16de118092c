#pragma once
// Repair of a damaged range from the audio on either side of it. A short range over all
// frequencies (at most kMaxInterpolatedMs) is interpolated sample by sample: an autoregressive
// model is fitted to both sides and the missing samples are those that the model predicts with
// the least squared error, across the range and into the audio after it. Any other range is
// repaired in the STFT domain: the selected cells of the frames over the range take magnitudes
// interpolated between the frames on either side, with phases advanced from those frames at
// their measured frequencies; the cells not selected stay as they are.
//
// A side without audio (the range at the start or the end of the source) is left out and the
// other side alone is used; with neither, the audio stays as it is.

#include <cstdint>
#include <limits>

#include "zvaudiodsp/ParallelFor.h"
#include "zvaudiodsp/spectral/Stft.h"

namespace dsp::spectral {

class CellRaster;

struct RepairSettings {
    int sampleRate = 48000;
    int channelCount = 1;
    /// The range repaired; the sink receives exactly its samples.
    int64_t start = 0;
    int64_t length = 0;
    /// The source the reader gives, [0, sourceLength).
    int64_t sourceLength = 0;
    /// Audio taken as reference on each side, ms: 0 chooses from the range and the method; more
    /// than kMaxReferenceMs counts as kMaxReferenceMs.
    unsigned referenceMs = 0;
    /// The frequencies repaired, Hz; the defaults hold every frequency.
    double lowHz = 0.0;
    double highHz = std::numeric_limits<double>::infinity();
    /// The cells repaired within the band (rows over 0 Hz to Nyquist), null for the whole band.
    /// Not owned; its first column lies at maskOrigin.
    const CellRaster* mask = nullptr;
    int64_t maskOrigin = 0;
};

constexpr unsigned kMaxReferenceMs = 1000;
constexpr int kMaxInterpolatedMs = 50;

/// Whether the settings repair every frequency of a range short enough for the sample-by-sample
/// interpolation.
bool IsInterpolatedRepair(const RepairSettings& settings);

/// Repairs the range, channels at once through the control's parallel-for. False for bad
/// settings, when cancelled, or when the reader or the sink fails.
bool Repair(const RepairSettings& settings, const SourceReader& reader, const RenderSink& sink,
            const ScanControl& control = {});

} // namespace dsp::spectral

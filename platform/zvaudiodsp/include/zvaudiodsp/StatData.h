#pragma once
// The amplitude and loudness statistics of one channel over one range.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dsp {

/// Level of silence wherever a figure in dB has no finite value (never inf or NaN).
constexpr double kSilenceDb = -300.0;

/// Samples at or above this magnitude count as possibly clipped (full scale of 16-bit audio).
constexpr float kClipLevel = 32767.0f / 32768.0f;

/// At most this many positions of possibly clipped samples are kept; the count stays exact.
constexpr size_t kMaxClippedPositions = 10000;

/// Filled by `Stats::GetData`. Levels are dB of full scale, positions are samples from the start
/// of the measured range.
struct StatData {
    float minSampleValue = 0.0f;    ///< linear
    float maxSampleValue = 0.0f;    ///< linear
    double peakAmplitude = kSilenceDb;
    int32_t possiblyClippedSamples = 0;
    double dcOffset = 0.0;          ///< mean sample value, percent of full scale
    double minRMSAmplitude = kSilenceDb;
    double maxRMSAmplitude = kSilenceDb;
    double averageRMSAmplitude = kSilenceDb;
    double totalRMSAmplitude = kSilenceDb;
    int32_t measuredBitDepth = 0;   ///< fewest bits holding every sample; 0 for pure silence
    /// The loudest RMS window minus the quietest, in dB: over every window, and over the windows
    /// above silence only (0 when fewer than one such window).
    double dynamicRange = 0.0;
    double dynamicRangeUsed = 0.0;
    int64_t peakAmplitudePosition = 0;
    int64_t minSampleValuePosition = 0;
    int64_t maxSampleValuePosition = 0;
    int64_t minRMSAmplitudePosition = 0; ///< first sample of the quietest window
    int64_t maxRMSAmplitudePosition = 0; ///< first sample of the loudest window
    int64_t truePeakPosition = 0;        ///< the sample nearest the highest interpolated point
    /// Ascending; the first kMaxClippedPositions only.
    std::vector<int64_t> possiblyClippedSamplesPositions;
    double loudness = kSilenceDb;          ///< K-weighted, ungated, LUFS
    double perceivedLoudness = kSilenceDb; ///< K-weighted and gated as integrated loudness, LUFS
    float ituTruePeak = float(kSilenceDb); ///< dBTP, 4x oversampled
    int64_t sampleCount = 0;
    /// Counts of |x| in steps of kHistogramStepDb, the clip level on a step edge.
    std::vector<uint64_t> magnitudeHistogram;

    static constexpr double kHistogramStepDb = 0.05;

    /// True once the record holds a measurement of at least one sample.
    bool IsValid() const;

    /// Percent of the samples that would reach the clip level after a gain of `gainDb`.
    float GetClippingPercent(double gainDb) const;

    /// Percent of the samples whose level (dB of full scale) lies in [lowerDb, upperDb), from the
    /// histogram; a step the range cuts counts in proportion (in dB).
    double GetHistogramValue(double lowerDb, double upperDb) const;

    /// Moves the six positions and the clipped positions by `offset` (rebasing onto a file).
    void OffsetPositions(int64_t offset);
};

} // namespace dsp

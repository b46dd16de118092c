#pragma once
// The loudness standards the application matches to, and the bounds of the settings of a loudness
// match: what a target loudness, a tolerance and a limiter may be set to.

namespace dsp::loudness {

/// The standards, by index: ATSC A/85, EBU R 128, and the free ITU-R BS.1770 match, which has no
/// values of its own.
enum LoudnessStandard : int {
    kLoudnessStandard_ATSC_A85 = 0,
    kLoudnessStandard_EBU_R128 = 1,
    kLoudnessStandard_ITU1770 = 2,
};

/// The standard's target (LUFS), tolerance (LU) and highest true peak (dBTP). False, `out`
/// untouched, for a standard without that value (the free ITU match, or any other index).
bool GetTargetLoudnessForLoudnessStandard(int standard, double& out);
bool GetLoudnessToleranceForLoudnessStandard(int standard, double& out);
bool GetMaxTruePeakLevelForLoudnessStandard(int standard, double& out);

// Bounds of the settings of a loudness match.
constexpr double kTargetLoudnessMin = -40.0;   ///< LUFS
constexpr double kTargetLoudnessMax = -5.0;    ///< LUFS
constexpr double kLoudnessToleranceMin = 0.0;  ///< LU
constexpr double kLoudnessToleranceMax = 6.0;  ///< LU
constexpr double kTruePeakLevelMin = -12.0;    ///< dBTP
constexpr double kTruePeakLevelMax = -0.1;     ///< dBTP
constexpr double kLookAheadTimeMin = 5.0;      ///< ms
constexpr double kLookAheadTimeMax = 20.0;     ///< ms
constexpr double kReleaseTimeMin = 40.0;       ///< ms
constexpr double kReleaseTimeMax = 200.0;      ///< ms

} // namespace dsp::loudness

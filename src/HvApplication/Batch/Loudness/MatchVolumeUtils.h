#pragma once
// The vocabulary of loudness matching, shared by files, clips, scripts and the sound panel: the
// match types (what is measured and brought to one value), the parameter set that goes with a
// type (target, tolerance, limiter) with its per-type defaults and ranges, and the readers that
// turn a statistics scan into the one number a type compares. No state: a value class and free
// functions. The numbers of the broadcast standards come from dsp::loudness.

#include "hbe/AnalyzeStatisticsOperation.h"
#include "zvcore/UTF16String.h"

namespace app::MatchVolumeUtils {

/// Value 2 is no match type: it has no reading and no predicate holds for it.
enum MatchType : int {
    kMatchType_ITU1770 = 0,            ///< ITU-R BS.1770 loudness, free values
    kMatchType_TotalRMS = 1,           ///< total RMS, averaged over the channels
    kMatchType_PeakAmplitude = 3,      ///< the highest peak of any channel
    kMatchType_TruePeakAmplitude = 4,  ///< the highest true peak of any channel
    kMatchType_AverageVolume = 5,      ///< the channels' loudness, averaged
    kMatchType_PerceivedVolume = 6,    ///< the channels' perceived loudness, averaged
    kMatchType_ATSC_A85 = 7,           ///< ITU-R BS.1770 loudness, ATSC A/85 values
    kMatchType_EBU_R128 = 8,           ///< ITU-R BS.1770 loudness, EBU R 128 values
};

enum Parameter : int {
    kParameter_TargetValue = 0,      ///< LUFS, or dB for the peak-based types
    kParameter_Tolerance = 1,        ///< LU or dB: a reading this close to the target is left alone
    kParameter_UseLimiting = 2,      ///< 1.0 on, 0.0 off
    kParameter_MaximumAmplitude = 3, ///< the limiter's ceiling, dBTP or dB
    kParameter_LookAheadTime = 4,    ///< ms
    kParameter_ReleaseTime = 5,      ///< ms
};

/// Names under which the broadcast-standard types are shown; the custom forms name a standard
/// whose tolerance or ceiling was changed (AreCustomLoudnessValues).
extern const char* const kLocString_MatchTypeName_ATSC_A85;
extern const char* const kLocString_MatchTypeName_EBU_R128;
extern const char* const kLocString_MatchTypeName_ATSC_A85Custom;
extern const char* const kLocString_MatchTypeName_EBU_R128Custom;

/// A match type with its six values, each stored as a double. Setting a type re-derives every
/// value: the type's default where it has one, else the current value clamped into the type's
/// range, so a target, look-ahead and release survive a change of type.
class Parameters {
public:
    /// ITU-R BS.1770 with its defaults: limiting on.
    Parameters();

    MatchType GetMatchType() const { return matchType_; }
    /// Any int is taken; always true.
    bool SetMatchType(MatchType matchType);

    /// 0.0 past the last parameter.
    double GetDoubleParameter(Parameter parameter) const;
    /// The value is above 0.5; false past the last parameter.
    bool GetBoolParameter(Parameter parameter) const;
    /// False, and nothing changed, past the last parameter or for a value outside the parameter's
    /// range for the type (NaN is outside every range).
    bool SetDoubleParameter(Parameter parameter, double value);
    /// SetDoubleParameter with 1.0 or 0.0.
    bool SetBoolParameter(Parameter parameter, bool value);

private:
    static constexpr int kParameterCount = 6;
    MatchType matchType_ = kMatchType_ITU1770;
    double values_[kParameterCount];
};

bool IsITU1770BasedMatchType(MatchType matchType);
bool IsPeakAmplitudeBasedMatchType(MatchType matchType);

/// The type's fixed default for the parameter; false ("none") leaves `out` untouched.
bool GetParameterDefault(MatchType matchType, Parameter parameter, double& out);
/// The values the parameter may take for the type.
void GetParameterRange(MatchType matchType, Parameter parameter, double& minimum, double& maximum);

/// The broadcast standard's target, tolerance and ceiling, for types 7 and 8 only (false and
/// nothing written otherwise).
bool GetStandardValuesForMatchType(MatchType matchType, double& target, double& tolerance, double& maxTruePeak);
/// Whether the tolerance or the ceiling differs from the broadcast standard's (types 7 and 8;
/// false for every other type).
bool AreCustomLoudnessValues(MatchType matchType, double tolerance, double maxTruePeak);

using StatisticResultData = hbe::AnalyzeStatisticsOperation::StatisticResultData;

/// The reading a type compares; false (and `value` untouched) when there is none: no channels, a
/// value at or below -300, a channel's NaN or infinite value, type 2 or a value outside 0-8.
bool GetAnalysisValueForMatchVolumeType(const StatisticResultData& data, MatchType matchType, float& value);
bool GetITUAverageVolumeFromStatsData(const StatisticResultData& data, float& value);
bool GetAverageTotalRMSFromStatsData(const StatisticResultData& data, float& value);
bool GetAverageVolumeFromStatsData(const StatisticResultData& data, float& value);
bool GetAveragePerceivedVolumeFromStatsData(const StatisticResultData& data, float& value);
bool GetPeakAmplituedFromStatsData(const StatisticResultData& data, float& value);
bool GetTruePeakAmplituedFromStatsData(const StatisticResultData& data, float& value);

/// "LUFS" for the ITU-based types, "dBTP" for the true peak, "dB" for every other value.
zvcore::UTF16String GetUnitLabelForMatchVolumeType(MatchType matchType);

} // namespace app::MatchVolumeUtils

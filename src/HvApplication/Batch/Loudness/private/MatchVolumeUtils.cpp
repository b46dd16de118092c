#include "Batch/Loudness/MatchVolumeUtils.h"

#include <algorithm>
#include <cmath>

#include "zvaudiodsp/Loudness.h"

namespace app::MatchVolumeUtils {

const char* const kLocString_MatchTypeName_ATSC_A85 = "$$$/MatchLoudnessSettingsXML/ATSCLoudness=ATSC A/85 Loudness";
const char* const kLocString_MatchTypeName_EBU_R128 = "$$$/MatchLoudnessSettingsXML/EBULoudness=EBU R128 Loudness";
const char* const kLocString_MatchTypeName_ATSC_A85Custom =
    "$$$/MatchLoudnessSettingsXML/ATSCLoudnessCustom=ATSC A/85 (Custom)";
const char* const kLocString_MatchTypeName_EBU_R128Custom =
    "$$$/MatchLoudnessSettingsXML/EBULoudnessCustom=EBU R128 (Custom)";

namespace {

// Readings at or below this level are no readings.
constexpr double kNoReading = -300.0;

// The loudness standard an ITU-based type asks the DSP library about.
int StandardOf(MatchType matchType)
{
    switch (matchType) {
    case kMatchType_ATSC_A85:
        return dsp::loudness::kLoudnessStandard_ATSC_A85;
    case kMatchType_EBU_R128:
        return dsp::loudness::kLoudnessStandard_EBU_R128;
    default:
        return dsp::loudness::kLoudnessStandard_ITU1770;
    }
}

bool IsKnownParameter(Parameter parameter) { return parameter >= 0 && parameter < 6; }

// The mean of the channels' amplitudes (entries without statistics count as silence), in dB.
template <typename Value>
bool AverageOfChannels(const StatisticResultData& data, Value value, float& out)
{
    if (data.channelStatistics.empty())
        return false;
    double sum = 0.0;
    for (const auto& [channel, statistics] : data.channelStatistics) {
        if (!statistics)
            continue;
        const double v = value(*statistics);
        if (!std::isfinite(v))
            return false;
        sum += std::pow(10.0, v / 20.0);
    }
    const double mean = std::max(sum / double(data.channelStatistics.size()), 1e-15);
    const double reading = 20.0 * std::log10(mean);
    if (!(reading > kNoReading))
        return false;
    out = float(reading);
    return true;
}

template <typename Value>
bool MaximumOfChannels(const StatisticResultData& data, Value value, float& out)
{
    if (data.channelStatistics.empty())
        return false;
    double maximum = -800.0;
    for (const auto& [channel, statistics] : data.channelStatistics) {
        if (!statistics)
            continue;
        const double v = value(*statistics);
        if (!std::isfinite(v))
            return false;
        maximum = std::max(maximum, v);
    }
    if (!(maximum > kNoReading))
        return false;
    out = float(maximum);
    return true;
}

} // namespace

bool IsITU1770BasedMatchType(MatchType matchType)
{
    return matchType == kMatchType_ITU1770 || matchType == kMatchType_ATSC_A85 || matchType == kMatchType_EBU_R128;
}

bool IsPeakAmplitudeBasedMatchType(MatchType matchType)
{
    return matchType == kMatchType_PeakAmplitude || matchType == kMatchType_TruePeakAmplitude;
}

bool GetParameterDefault(MatchType matchType, Parameter parameter, double& out)
{
    if (IsITU1770BasedMatchType(matchType)) {
        const int standard = StandardOf(matchType);
        switch (parameter) {
        case kParameter_TargetValue:
            return dsp::loudness::GetTargetLoudnessForLoudnessStandard(standard, out);
        case kParameter_Tolerance:
            return dsp::loudness::GetLoudnessToleranceForLoudnessStandard(standard, out);
        case kParameter_MaximumAmplitude:
            return dsp::loudness::GetMaxTruePeakLevelForLoudnessStandard(standard, out);
        case kParameter_UseLimiting:
            out = 1.0;
            return true;
        default:
            return false;
        }
    }
    switch (parameter) {
    case kParameter_Tolerance:
        out = 0.1;
        return true;
    case kParameter_MaximumAmplitude:
        out = -0.1;
        return true;
    case kParameter_UseLimiting:
        if (!IsPeakAmplitudeBasedMatchType(matchType))
            return false;
        out = 0.0;
        return true;
    default:
        return false;
    }
}

void GetParameterRange(MatchType matchType, Parameter parameter, double& minimum, double& maximum)
{
    const bool itu = IsITU1770BasedMatchType(matchType);
    switch (parameter) {
    case kParameter_TargetValue:
        if (itu) {
            minimum = dsp::loudness::kTargetLoudnessMin;
            maximum = dsp::loudness::kTargetLoudnessMax;
            double target = 0.0;
            if (dsp::loudness::GetTargetLoudnessForLoudnessStandard(StandardOf(matchType), target))
                minimum = maximum = target;
        } else {
            minimum = -40.0;
            maximum = 0.0;
        }
        return;
    case kParameter_Tolerance:
        minimum = itu ? dsp::loudness::kLoudnessToleranceMin : 0.1;
        maximum = itu ? dsp::loudness::kLoudnessToleranceMax : 0.1;
        return;
    case kParameter_UseLimiting:
        if (itu)
            minimum = maximum = 1.0;
        else if (IsPeakAmplitudeBasedMatchType(matchType))
            minimum = maximum = 0.0;
        else {
            minimum = 0.0;
            maximum = 1.0;
        }
        return;
    case kParameter_MaximumAmplitude:
        minimum = itu ? dsp::loudness::kTruePeakLevelMin : -0.1;
        maximum = itu ? dsp::loudness::kTruePeakLevelMax : -0.1;
        return;
    case kParameter_LookAheadTime:
        minimum = dsp::loudness::kLookAheadTimeMin;
        maximum = dsp::loudness::kLookAheadTimeMax;
        return;
    case kParameter_ReleaseTime:
        minimum = dsp::loudness::kReleaseTimeMin;
        maximum = dsp::loudness::kReleaseTimeMax;
        return;
    }
    // No range holds any value.
    minimum = 1.0;
    maximum = 0.0;
}

Parameters::Parameters() : values_{-23.0, 0.5, 1.0, -1.0, 12.0, 200.0}
{
    SetMatchType(kMatchType_ITU1770);
}

bool Parameters::SetMatchType(MatchType matchType)
{
    matchType_ = matchType;
    for (int i = 0; i < kParameterCount; ++i) {
        const auto parameter = Parameter(i);
        if (GetParameterDefault(matchType, parameter, values_[i]))
            continue;
        double minimum = 0.0, maximum = 0.0;
        GetParameterRange(matchType, parameter, minimum, maximum);
        if (values_[i] < minimum)
            values_[i] = minimum;
        else if (values_[i] > maximum)
            values_[i] = maximum;
    }
    return true;
}

double Parameters::GetDoubleParameter(Parameter parameter) const
{
    return IsKnownParameter(parameter) ? values_[parameter] : 0.0;
}

bool Parameters::GetBoolParameter(Parameter parameter) const
{
    return IsKnownParameter(parameter) && values_[parameter] > 0.5;
}

bool Parameters::SetDoubleParameter(Parameter parameter, double value)
{
    if (!IsKnownParameter(parameter))
        return false;
    double minimum = 0.0, maximum = 0.0;
    GetParameterRange(matchType_, parameter, minimum, maximum);
    if (!(value >= minimum && value <= maximum))
        return false;
    values_[parameter] = value;
    return true;
}

bool Parameters::SetBoolParameter(Parameter parameter, bool value)
{
    return SetDoubleParameter(parameter, value ? 1.0 : 0.0);
}

bool GetStandardValuesForMatchType(MatchType matchType, double& target, double& tolerance, double& maxTruePeak)
{
    if (matchType != kMatchType_ATSC_A85 && matchType != kMatchType_EBU_R128)
        return false;
    const int standard = StandardOf(matchType);
    dsp::loudness::GetTargetLoudnessForLoudnessStandard(standard, target);
    dsp::loudness::GetLoudnessToleranceForLoudnessStandard(standard, tolerance);
    dsp::loudness::GetMaxTruePeakLevelForLoudnessStandard(standard, maxTruePeak);
    return true;
}

bool AreCustomLoudnessValues(MatchType matchType, double tolerance, double maxTruePeak)
{
    double standardTarget = 0.0, standardTolerance = 0.0, standardPeak = 0.0;
    if (!GetStandardValuesForMatchType(matchType, standardTarget, standardTolerance, standardPeak))
        return false;
    return tolerance != standardTolerance || maxTruePeak != standardPeak;
}

bool GetITUAverageVolumeFromStatsData(const StatisticResultData& data, float& value)
{
    if (data.channelStatistics.empty() || !(double(data.loudness) > kNoReading))
        return false;
    value = data.loudness;
    return true;
}

bool GetAverageTotalRMSFromStatsData(const StatisticResultData& data, float& value)
{
    return AverageOfChannels(data, [](const dsp::StatData& s) { return s.totalRMSAmplitude; }, value);
}

bool GetAverageVolumeFromStatsData(const StatisticResultData& data, float& value)
{
    return AverageOfChannels(data, [](const dsp::StatData& s) { return s.loudness; }, value);
}

bool GetAveragePerceivedVolumeFromStatsData(const StatisticResultData& data, float& value)
{
    return AverageOfChannels(data, [](const dsp::StatData& s) { return s.perceivedLoudness; }, value);
}

bool GetPeakAmplituedFromStatsData(const StatisticResultData& data, float& value)
{
    return MaximumOfChannels(data, [](const dsp::StatData& s) { return s.peakAmplitude; }, value);
}

bool GetTruePeakAmplituedFromStatsData(const StatisticResultData& data, float& value)
{
    return MaximumOfChannels(data, [](const dsp::StatData& s) { return double(s.ituTruePeak); }, value);
}

bool GetAnalysisValueForMatchVolumeType(const StatisticResultData& data, MatchType matchType, float& value)
{
    switch (matchType) {
    case kMatchType_ITU1770:
    case kMatchType_ATSC_A85:
    case kMatchType_EBU_R128:
        return GetITUAverageVolumeFromStatsData(data, value);
    case kMatchType_TotalRMS:
        return GetAverageTotalRMSFromStatsData(data, value);
    case kMatchType_PeakAmplitude:
        return GetPeakAmplituedFromStatsData(data, value);
    case kMatchType_TruePeakAmplitude:
        return GetTruePeakAmplituedFromStatsData(data, value);
    case kMatchType_AverageVolume:
        return GetAverageVolumeFromStatsData(data, value);
    case kMatchType_PerceivedVolume:
        return GetAveragePerceivedVolumeFromStatsData(data, value);
    default:
        return false;
    }
}

zvcore::UTF16String GetUnitLabelForMatchVolumeType(MatchType matchType)
{
    if (IsITU1770BasedMatchType(matchType))
        return u"LUFS";
    if (matchType == kMatchType_TruePeakAmplitude)
        return u"dBTP";
    return u"dB";
}

} // namespace app::MatchVolumeUtils

/*
 * Ties the sections to the audio filters that do their work and names their configuration keys.
 * The component getters return fixed filter IDs. ComputeDynamicsProcessorSettings turns two
 * measured levels into parameter mappings for the dynamics filter, and its result depends on its
 * arguments alone.
 */
#include "tonewise/SectionConfigs.h"

#include <algorithm>

#include "zvaudiofilters/BuiltInFilterIDs.h"

namespace tonewise {

// These strings are built during start-up, so static initialisers in another source file must not
// read them: the order between files is not fixed.
const std::string SectionLoudnessConfig::kConfig_MinLoudness = "MinLoudness";
const std::string SectionLoudnessConfig::kConfig_MaxLoudness = "MaxLoudness";
const std::string SectionLoudnessConfig::kConfig_DefaultLoudness = "DefaultLoudness";
const std::string SectionLoudnessConfig::kConfig_LoudnessStandard = "LoudnessStandard";
const std::string SectionClarityConfig::kConfig_EQPresets = "EQPresets";
const std::string SectionSoundEffectsConfig::kConfig_ReverbPresets = "ReverbPresets";

zvcore::UTF16String SectionClarityConfig::GetDynamicsComponentID() { return zvaudiofilters::kDynamicsID; }
zvcore::UTF16String SectionClarityConfig::GetEQComponentID() { return zvaudiofilters::kTrackEQID; }
zvcore::UTF16String SectionClarityConfig::GetVocalEnhanceComponentID() { return zvaudiofilters::kVocalEnhancerID; }
zvcore::UTF16String SectionRestorationConfig::GetReduceNoiseComponentID() { return zvaudiofilters::kNoiseGateID; }
zvcore::UTF16String SectionRestorationConfig::GetReduceRumbleComponentID() { return zvaudiofilters::kHighPassID; }
zvcore::UTF16String SectionRestorationConfig::GetReduceHumComponentID() { return zvaudiofilters::kHumNotchID; }
zvcore::UTF16String SectionRestorationConfig::GetReduceSibilanceComponentID() { return zvaudiofilters::kDeEsserID; }
zvcore::UTF16String SectionSoundEffectsConfig::GetReverbComponentID() { return zvaudiofilters::kReverbID; }
zvcore::UTF16String SectionStereoWidthConfig::GetStereoWidthComponentID() { return zvaudiofilters::kStereoWidthID; }
// The gain is asked of the hard limiter, so code looking for the volume section's filter must
// search for the limiter's ID.
zvcore::UTF16String SectionVolumeConfig::GetGainComponentID() { return zvaudiofilters::kHardLimiterID; }

// With an average of -20 and a minimum of -40 the threshold runs from -20 down to -35 dB, the
// ratio from 1 to 6, and the expander threshold is fixed at -46. The -60 floor shortens the run
// for quiet clips: an average of -50 gives -50 to -60, and one of -70 gives -60 at both ends.
std::vector<ParameterMapping> SectionClarityConfig::ComputeDynamicsProcessorSettings(float averageLevel,
                                                                                     float minimumLevel)
{
    namespace dyn = zvaudiofilters::dynamics;
    // Levels outside what a meter reports (silence, a failed reading) fall back to speech's.
    auto level = [](float value, float fallback) {
        // A NaN fails both comparisons and so takes the fallback too.
        return (value >= -120.0f && value <= 0.0f) ? value : fallback;
    };
    const float average = level(averageLevel, -20.0f);
    // The minimum may not lie above the average. When only the minimum is unusable, its fallback
    // of -40 could do so: with an average of -50 it is pulled down to -50, and the expander
    // threshold becomes -56.
    const float minimum = std::min(level(minimumLevel, -40.0f), average);
    // No amount leaves the signal alone (ratio 1); the full amount compresses from 15 dB under the
    // average level at 6:1. The expander keeps the floor between words down.
    return {
        ParameterMapping(dyn::kThresholdDb, kMappingCurve_Linear, {std::max(average, -60.0f), std::max(average - 15.0f, -60.0f)}),
        ParameterMapping(dyn::kRatio, kMappingCurve_Linear, {1.0f, 6.0f}),
        ParameterMapping(dyn::kExpanderThresholdDb, kMappingCurve_Constant, {std::max(minimum - 6.0f, -100.0f)}),
    };
}

} // namespace tonewise

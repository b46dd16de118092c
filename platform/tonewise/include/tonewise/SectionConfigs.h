#pragma once
// The configuration keys and effect ids of each section, and the clarity section's dynamics mapping.

#include <string>
#include <vector>

#include "tonewise/ParameterMapping.h"
#include "zvcore/UTF16String.h"

namespace tonewise {

struct SectionLoudnessConfig {
    /// Floats, in the match type's unit; the standard an int (a loudness match type).
    static const std::string kConfig_MinLoudness;
    static const std::string kConfig_MaxLoudness;
    static const std::string kConfig_DefaultLoudness;
    static const std::string kConfig_LoudnessStandard;
};

struct SectionClarityConfig {
    static zvcore::UTF16String GetDynamicsComponentID();
    static zvcore::UTF16String GetEQComponentID();
    static zvcore::UTF16String GetVocalEnhanceComponentID();
    /// The EQ presets' names (a text array), which the EQ preset parameter steps through.
    static const std::string kConfig_EQPresets;
    /// The mappings of the dynamics amount (section parameter 2) onto the dynamics effect for a clip
    /// whose measured levels are `averageLevel` and `minimumLevel` (dB): the threshold follows the
    /// average level down as the amount grows, the ratio and make-up gain rise with it, and the
    /// expander sits below the minimum level.
    static std::vector<ParameterMapping> ComputeDynamicsProcessorSettings(float averageLevel, float minimumLevel);
};

struct SectionRestorationConfig {
    static zvcore::UTF16String GetReduceNoiseComponentID();
    static zvcore::UTF16String GetReduceRumbleComponentID();
    static zvcore::UTF16String GetReduceHumComponentID();
    static zvcore::UTF16String GetReduceSibilanceComponentID();
};

struct SectionSoundEffectsConfig {
    static zvcore::UTF16String GetReverbComponentID();
    /// The reverb presets' names (a text array), which the reverb preset parameter steps through.
    static const std::string kConfig_ReverbPresets;
};

struct SectionStereoWidthConfig {
    static zvcore::UTF16String GetStereoWidthComponentID();
};

struct SectionVolumeConfig {
    /// The volume's gain rides on the hard limiter.
    static zvcore::UTF16String GetGainComponentID();
};

} // namespace tonewise

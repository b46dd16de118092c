/*
 * Holds the parameter tables of the sections and finds a table by its model name. A row gives the
 * id, default, minimum, maximum, flags, three names and, where there is one, the unit. By default
 * the sections are enabled, while the switches for single treatments inside them are off, so a
 * fresh section has its amounts ready but nothing turned on. The tables are filled during start-up
 * and constant afterwards; GetSectionParamDefinitions hands out pointers to them, not copies.
 */
#include "tonewise/SectionParams.h"

#include <utility>

#include "tonewise/ModeDescriptors.h"

namespace tonewise {

namespace {
// Used for rows that pick one of a few numbered choices: a range of 0 to 2 gives three, 0 to 3
// gives four.
constexpr uint32_t kInt = ParamDefinition::kFlag_Integer;
constexpr uint32_t kRO = ParamDefinition::kFlag_ReadOnly;
constexpr uint32_t kDerived = ParamDefinition::kFlag_Derived;

// An on/off parameter: off at or below 0.5, so not rounded to whole numbers on the way.
ParamDefinition Switch(int32_t id, const char* name, const char* display, const char* constant, float def = 0.0f)
{
    // The flags argument stays 0 on purpose. With kInt a value could be rounded before it is
    // tested, and 0.5, which means off, would become 1 under half-up rounding and turn the switch
    // on.
    return ParamDefinition(id, def, 0.0f, 1.0f, 0, name, display, constant);
}
} // namespace

// On/off parameters are not whole-number ones: off at or below 0.5 without rounding first.
// The duration's target and limits are seconds up to a day; normalised 0 is no target. The rate
// and the limits follow the session and the clip: they take no value.
const std::vector<ParamDefinition> SectionModelDurationParams::sParamDefinitions = {
    {kEnabled, 1.0f, 0.0f, 1.0f, 0, "duration_enabled", "Enabled", "DURATION_ENABLED"},
    {kTargetDuration, 0.0f, 0.0f, 86400.0f, 0, "duration_target", "Target Duration", "DURATION_TARGET", "s"},
    {kMethod, 1.0f, 0.0f, 1.0f, 0, "duration_method", "Method", "DURATION_METHOD"},
    {kRemixSwitch, 0.0f, 0.0f, 1.0f, 0, "duration_remix_switch", "Remix Setting", "DURATION_REMIX_SWITCH"},
    {kSampleRate, 0.0f, 0.0f, 384000.0f, kDerived, "duration_sample_rate", "Sample Rate", "DURATION_SAMPLE_RATE", "Hz"},
    {kMinTarget, 0.0f, 0.0f, 86400.0f, kDerived, "duration_min_target", "Shortest Target", "DURATION_MIN_TARGET", "s"},
    {kMaxTarget, 0.0f, 0.0f, 86400.0f, kDerived, "duration_max_target", "Longest Target", "DURATION_MAX_TARGET", "s"},
    {kRemixSmoothness, 0.5f, 0.0f, 1.0f, 0, "duration_remix_smoothness", "Remix Smoothness",
     "DURATION_REMIX_SMOOTHNESS"},
};

// The ids are looked up in the class that owns the table, so kEnabled here is this section's own
// and need not equal another section's. The measured rows are read-only because they report
// results; the discard row carries no flag and can be written. Loudness after gain reaches 20
// where the measured value stops at 0, which leaves room for a reading of 0 raised by the volume
// section's largest gain, 20 dB.
const std::vector<ParamDefinition> SectionModelLoudnessParams::sParamDefinitions = {
    {kEnabled, 1.0f, 0.0f, 1.0f, 0, "loudness_enabled", "Enabled", "LOUDNESS_ENABLED"},
    {kAutoMatch, 0.0f, 0.0f, 1.0f, 0, "loudness_auto_match", "Auto-Match", "LOUDNESS_AUTO_MATCH"},
    {kMeasuredLoudness, -23.0f, -70.0f, 0.0f, kRO, "loudness_measured", "Measured Loudness", "LOUDNESS_MEASURED"},
    {kLoudnessAfterGain, -23.0f, -70.0f, 20.0f, kRO, "loudness_after_gain", "Loudness After Gain",
     "LOUDNESS_AFTER_GAIN"},
    {kAnalysisStatus, 0.0f, 0.0f, 3.0f, kInt | kRO, "loudness_analysis_status", "Analysis Status",
     "LOUDNESS_ANALYSIS_STATUS"},
    {kDiscardMeasurement, 0.0f, 0.0f, 1.0f, 0, "loudness_discard_measurement", "Discard Measurement",
     "LOUDNESS_DISCARD_MEASUREMENT"},
};

// The pan default of 0.5 is the middle of its range, so an untouched clip leans to neither end.
// The lock row can be read but not set.
const std::vector<ParamDefinition> SectionModelPanParams::sParamDefinitions = {
    {kEnabled, 1.0f, 0.0f, 1.0f, 0, "pan_enabled", "Enabled", "PAN_ENABLED"},
    {kPan, 0.5f, 0.0f, 1.0f, 0, "pan_position", "Pan", "PAN_POSITION"},
    {kLocked, 0.0f, 0.0f, 1.0f, kRO, "pan_locked", "Pan Locked", "PAN_LOCKED"},
};

// Ids are plain numbers here and equal the row's position, 0 to 19; a row put in the middle would
// break that match, one added at the end takes 20. The defaults of the finer controls add nothing:
// an expander ratio of 1 does not expand, a make-up gain of 0 dB does not lift, and the emphasis
// rows start at their maximum of 1 and can only be lowered. The low band ends at 400 Hz and the
// high band starts at 3000 Hz, so the two frequencies cannot cross.
const std::vector<ParamDefinition> SectionModelClarityParams::sParamDefinitions = {
    Switch(0, "clarity_enabled", "Enabled", "CLARITY_ENABLED", 1.0f),
    Switch(1, "clarity_dynamics", "Dynamics", "CLARITY_DYNAMICS"),
    {2, 50.0f, 0.0f, 100.0f, 0, "clarity_dynamics_amount", "Dynamics Amount", "CLARITY_DYNAMICS_AMOUNT", "%"},
    Switch(3, "clarity_eq", "EQ", "CLARITY_EQ"),
    {4, 50.0f, 0.0f, 100.0f, 0, "clarity_eq_amount", "EQ Amount", "CLARITY_EQ_AMOUNT", "%"},
    {5, 0.0f, 0.0f, 2.0f, kInt, "clarity_eq_preset", "EQ Preset", "CLARITY_EQ_PRESET"},
    Switch(6, "clarity_vocal_enhancer", "Vocal Enhancer", "CLARITY_VOCAL_ENHANCER"),
    {7, 50.0f, 0.0f, 100.0f, 0, "clarity_vocal_enhancer_amount", "Vocal Enhancer Amount",
     "CLARITY_VOCAL_ENHANCER_AMOUNT", "%"},
    {8, 10.0f, 1.0f, 100.0f, 0, "clarity_dynamics_attack", "Dynamics Attack", "CLARITY_DYNAMICS_ATTACK", "ms"},
    {9, 150.0f, 20.0f, 1000.0f, 0, "clarity_dynamics_release", "Dynamics Release", "CLARITY_DYNAMICS_RELEASE", "ms"},
    {10, 1.0f, 0.0f, 1.0f, 0, "clarity_eq_low_emphasis", "EQ Low Emphasis", "CLARITY_EQ_LOW_EMPHASIS"},
    {11, 1.0f, 0.0f, 1.0f, 0, "clarity_eq_mid_emphasis", "EQ Mid Emphasis", "CLARITY_EQ_MID_EMPHASIS"},
    {12, 1.0f, 0.0f, 1.0f, 0, "clarity_eq_high_emphasis", "EQ High Emphasis", "CLARITY_EQ_HIGH_EMPHASIS"},
    {13, 100.0f, 40.0f, 400.0f, 0, "clarity_eq_low_frequency", "EQ Low Frequency", "CLARITY_EQ_LOW_FREQUENCY", "Hz"},
    {14, 8000.0f, 3000.0f, 16000.0f, 0, "clarity_eq_high_frequency", "EQ High Frequency",
     "CLARITY_EQ_HIGH_FREQUENCY", "Hz"},
    {15, 1.0f, 1.0f, 4.0f, 0, "clarity_expander_ratio", "Expander Ratio", "CLARITY_EXPANDER_RATIO"},
    {16, 0.0f, 0.0f, 12.0f, 0, "clarity_dynamics_makeup", "Dynamics Make-Up Gain", "CLARITY_DYNAMICS_MAKEUP", "dB"},
    {17, 1.0f, 0.3f, 4.0f, 0, "clarity_eq_mid_q", "EQ Mid Q", "CLARITY_EQ_MID_Q"},
    {18, 0.0f, 0.0f, 3.0f, kInt | kRO, "clarity_analysis_status", "Analysis Status", "CLARITY_ANALYSIS_STATUS"},
    Switch(19, "clarity_reanalyze", "Analyze Again", "CLARITY_REANALYZE"),
};

// Four treatments, each with a switch and an amount in percent that keeps its value while the
// switch is off. The hum frequency is a choice of 0 or 1, not a number of hertz, so code using it
// must translate the choice first.
const std::vector<ParamDefinition> SectionModelRestorationParams::sParamDefinitions = {
    Switch(0, "restoration_enabled", "Enabled", "RESTORATION_ENABLED", 1.0f),
    Switch(1, "restoration_noise", "Reduce Noise", "RESTORATION_NOISE"),
    {2, 50.0f, 0.0f, 100.0f, 0, "restoration_noise_amount", "Noise Reduction Amount", "RESTORATION_NOISE_AMOUNT", "%"},
    Switch(3, "restoration_hum", "Reduce Hum", "RESTORATION_HUM"),
    {4, 0.0f, 0.0f, 1.0f, kInt, "restoration_hum_frequency", "Hum Frequency (50/60 Hz)",
     "RESTORATION_HUM_FREQUENCY"},
    {5, 50.0f, 0.0f, 100.0f, 0, "restoration_hum_amount", "Hum Reduction Amount", "RESTORATION_HUM_AMOUNT", "%"},
    Switch(6, "restoration_rumble", "Reduce Rumble", "RESTORATION_RUMBLE"),
    {7, 50.0f, 0.0f, 100.0f, 0, "restoration_rumble_amount", "Rumble Reduction Amount",
     "RESTORATION_RUMBLE_AMOUNT", "%"},
    Switch(8, "restoration_sibilance", "Reduce Sibilance", "RESTORATION_SIBILANCE"),
    {9, 50.0f, 0.0f, 100.0f, 0, "restoration_sibilance_amount", "Sibilance Reduction Amount",
     "RESTORATION_SIBILANCE_AMOUNT", "%"},
};

// The reverb amount starts at 30 %, lower than the 50 % of the amounts in the clarity and
// restoration tables. The preset is a whole number from 0 to 2.
const std::vector<ParamDefinition> SectionModelSoundEffectsParams::sParamDefinitions = {
    Switch(0, "soundeffects_enabled", "Enabled", "SOUNDEFFECTS_ENABLED", 1.0f),
    Switch(1, "soundeffects_reverb", "Reverb", "SOUNDEFFECTS_REVERB"),
    {2, 30.0f, 0.0f, 100.0f, 0, "soundeffects_reverb_amount", "Reverb Amount", "SOUNDEFFECTS_REVERB_AMOUNT", "%"},
    {3, 0.0f, 0.0f, 2.0f, kInt, "soundeffects_reverb_preset", "Reverb Preset", "SOUNDEFFECTS_REVERB_PRESET"},
};

// The width default of 100 % lies midway between 0 and 200, so there is equal room to go down or
// up.
const std::vector<ParamDefinition> SectionModelStereoWidthParams::sParamDefinitions = {
    Switch(0, "stereowidth_enabled", "Enabled", "STEREOWIDTH_ENABLED", 1.0f),
    Switch(1, "stereowidth_width_on", "Stereo Width", "STEREOWIDTH_WIDTH_ON"),
    {2, 100.0f, 0.0f, 200.0f, 0, "stereowidth_width", "Width", "STEREOWIDTH_WIDTH", "%"},
};

// The gain is in decibels: the default of 0 dB is a factor of 1, and the ends of the range, -20
// and 20 dB, are amplitude factors of 0.1 and 10.
const std::vector<ParamDefinition> SectionModelVolumeParams::sParamDefinitions = {
    Switch(0, "volume_enabled", "Enabled", "VOLUME_ENABLED", 1.0f),
    Switch(1, "volume_gain_on", "Volume", "VOLUME_GAIN_ON"),
    {2, 0.0f, -20.0f, 20.0f, 0, "volume_gain", "Gain", "VOLUME_GAIN", "dB"},
};

// Gives null for a name that is not in the list, so callers must test the result. The tables live
// as long as the program, and the caller does not own them. A new section needs a row here as well
// as its own table, or it cannot be found by name.
const std::vector<ParamDefinition>* GetSectionParamDefinitions(const std::string& model)
{
    // The list stores the addresses of the name constants and tables, not their contents, so
    // building it does not read a string or vector that may not be set up yet.
    static const std::pair<const char* const*, const std::vector<ParamDefinition>*> tables[] = {
        {&kModelLoudness, &SectionModelLoudnessParams::sParamDefinitions},
        {&kModelRestoration, &SectionModelRestorationParams::sParamDefinitions},
        {&kModelClarity, &SectionModelClarityParams::sParamDefinitions},
        {&kModelDuration, &SectionModelDurationParams::sParamDefinitions},
        {&kModelVolume, &SectionModelVolumeParams::sParamDefinitions},
        {&kModelSoundEffects, &SectionModelSoundEffectsParams::sParamDefinitions},
        {&kModelStereoWidth, &SectionModelStereoWidthParams::sParamDefinitions},
        {&kModelPan, &SectionModelPanParams::sParamDefinitions},
    };
    // The comparison is by text, not by pointer, and upper and lower case differ.
    for (const auto& [name, table] : tables)
        if (model == *name)
            return table;
    return nullptr;
}

} // namespace tonewise

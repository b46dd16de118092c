#include "tonewise/SectionParams.h"

namespace tonewise {

namespace {
constexpr uint32_t kInt = ParamDefinition::kFlag_Integer;
constexpr uint32_t kRO = ParamDefinition::kFlag_ReadOnly;
constexpr uint32_t kDerived = ParamDefinition::kFlag_Derived;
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

const std::vector<ParamDefinition> SectionModelPanParams::sParamDefinitions = {
    {kEnabled, 1.0f, 0.0f, 1.0f, 0, "pan_enabled", "Enabled", "PAN_ENABLED"},
    {kPan, 0.5f, 0.0f, 1.0f, 0, "pan_position", "Pan", "PAN_POSITION"},
    {kLocked, 0.0f, 0.0f, 1.0f, kRO, "pan_locked", "Pan Locked", "PAN_LOCKED"},
};

} // namespace tonewise

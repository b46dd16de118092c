// The library's own modes and the configuration of each of their sections.

#include "ConfigurationSchema.h"
#include "tonewise/ModeDescriptors.h"
#include "tonewise/SectionConfigs.h"
#include "tonewise/SectionParams.h"
#include "zvaudiofilters/BuiltInFilterIDs.h"

namespace tonewise {

const char* const kModelClarity = "model_clarity";
const char* const kModelDuration = "model_duration";
const char* const kModelLoudness = "model_loudness";
const char* const kModelPan = "model_pan";
const char* const kModelRestoration = "model_restoration";
const char* const kModelSoundEffects = "model_soundeffects";
const char* const kModelStereoWidth = "model_stereowidth";
const char* const kModelVolume = "model_volume";

namespace {

using zvcore::proplist::PropList;
using Map = ControlDefinition::ParameterMap;
namespace fx = zvaudiofilters;

constexpr uint32_t kInt = ParamDefinition::kFlag_Integer;
constexpr uint32_t kRO = ParamDefinition::kFlag_ReadOnly;

// An on/off parameter: off at or below 0.5, so not rounded to whole numbers on the way.
ParamDefinition Switch(int32_t id, const char* name, const char* display, const char* constant, float def = 0.0f)
{
    return ParamDefinition(id, def, 0.0f, 1.0f, 0, name, display, constant);
}

ParameterMapping Linear(uint32_t index, float a, float b, int32_t modifier = -1)
{
    return ParameterMapping(index, kMappingCurve_Linear, {a, b}, modifier);
}
ParameterMapping Log(uint32_t index, float a, float b) { return ParameterMapping(index, kMappingCurve_Logarithmic, {a, b}); }
ParameterMapping Steps(uint32_t index, std::vector<float> values)
{
    return ParameterMapping(index, kMappingCurve_Switch, std::move(values));
}
ParameterMapping Fixed(uint32_t index, float value) { return ParameterMapping(index, kMappingCurve_Constant, {value}); }

PropList Section(const char* key, const char16_t* name, const std::vector<ParamDefinition>& params,
                 const std::vector<ControlDefinition>& controls)
{
    PropList out;
    schema::WriteSection(out, key, name, 0, params, controls);
    return out;
}

// Clarity: dynamics, EQ and vocal enhancer. Parameter 18 is the clip analysis's status, 19 asks
// for a new analysis; the dynamics amount's mapping is recomputed from that analysis.
PropList ClarityConfiguration()
{
    const std::vector<ParamDefinition> params = {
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
    namespace dyn = fx::dynamics;
    namespace eq = fx::trackeq;
    const std::vector<ControlDefinition> controls = {
        {SectionClarityConfig::GetDynamicsComponentID(), "Dynamics", 1, false,
         Map{{2, SectionClarityConfig::ComputeDynamicsProcessorSettings(-20.0f, -40.0f)},
             {8, {Linear(dyn::kAttackMs, 1.0f, 100.0f)}},
             {9, {Linear(dyn::kReleaseMs, 20.0f, 1000.0f)}},
             {15, {Linear(dyn::kExpanderRatio, 1.0f, 4.0f)}},
             {16, {Linear(dyn::kMakeupGainDb, 0.0f, 12.0f)}}}},
        {SectionClarityConfig::GetEQComponentID(), "EQ", 3, false,
         Map{{4, {Linear(eq::kLowGainDb, 0.0f, 6.0f, 10), Linear(eq::kMidGainDb, 0.0f, 4.0f, 11),
                  Linear(eq::kHighGainDb, 0.0f, 5.0f, 12)}},
             {5, {Steps(eq::kMidFrequencyHz, {1500.0f, 2500.0f, 4000.0f})}},
             {13, {Log(eq::kLowFrequencyHz, 40.0f, 400.0f)}},
             {14, {Log(eq::kHighFrequencyHz, 3000.0f, 16000.0f)}},
             {17, {Log(eq::kMidQ, 0.3f, 4.0f)}}}},
        {SectionClarityConfig::GetVocalEnhanceComponentID(), "VocalEnhancer", 6, false,
         Map{{7, {Linear(fx::vocalenhancer::kAmount, 0.0f, 100.0f)}}}},
    };
    PropList out = Section("ClaritySection", u"Clarity", params, controls);
    out.SetValue(SectionClarityConfig::kConfig_EQPresets, std::vector<std::string>{"Warm", "Presence", "Bright"});
    return out;
}

PropList RestorationConfiguration()
{
    const std::vector<ParamDefinition> params = {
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
    namespace gate = fx::noisegate;
    namespace hum = fx::humnotch;
    namespace deess = fx::deesser;
    const std::vector<ControlDefinition> controls = {
        {SectionRestorationConfig::GetReduceNoiseComponentID(), "ReduceNoise", 1, false,
         Map{{2, {Linear(gate::kReductionDb, 0.0f, 40.0f), Linear(gate::kThresholdDb, -70.0f, -40.0f)}}}},
        {SectionRestorationConfig::GetReduceHumComponentID(), "ReduceHum", 3, false,
         Map{{4, {Steps(hum::kFrequencyHz, {50.0f, 60.0f})}},
             {5, {Log(hum::kQ, 60.0f, 10.0f), Fixed(hum::kHarmonics, 4.0f)}}}},
        {SectionRestorationConfig::GetReduceRumbleComponentID(), "ReduceRumble", 6, false,
         Map{{7, {Log(fx::highpass::kCutoffHz, 40.0f, 150.0f), Fixed(fx::highpass::kSlope, 1.0f)}}}},
        {SectionRestorationConfig::GetReduceSibilanceComponentID(), "ReduceSibilance", 8, false,
         Map{{9, {Linear(deess::kThresholdDb, -10.0f, -40.0f), Fixed(deess::kRatio, 4.0f),
                  Fixed(deess::kSplitFrequencyHz, 5000.0f)}}}},
    };
    return Section("RestorationSection", u"Repair Sound", params, controls);
}

PropList SoundEffectsConfiguration()
{
    const std::vector<ParamDefinition> params = {
        Switch(0, "soundeffects_enabled", "Enabled", "SOUNDEFFECTS_ENABLED", 1.0f),
        Switch(1, "soundeffects_reverb", "Reverb", "SOUNDEFFECTS_REVERB"),
        {2, 30.0f, 0.0f, 100.0f, 0, "soundeffects_reverb_amount", "Reverb Amount", "SOUNDEFFECTS_REVERB_AMOUNT", "%"},
        {3, 0.0f, 0.0f, 2.0f, kInt, "soundeffects_reverb_preset", "Reverb Preset", "SOUNDEFFECTS_REVERB_PRESET"},
    };
    namespace rev = fx::reverb;
    // The reverb is the one panel effect that is worth rendering ahead.
    const std::vector<ControlDefinition> controls = {
        {SectionSoundEffectsConfig::GetReverbComponentID(), "Reverb", 1, true,
         Map{{2, {Linear(rev::kWetPercent, 0.0f, 60.0f)}},
             {3, {Steps(rev::kRoomSize, {25.0f, 50.0f, 85.0f}), Steps(rev::kDamping, {70.0f, 50.0f, 30.0f})}}}},
    };
    PropList out = Section("SoundEffectsSection", u"Sound Effects", params, controls);
    out.SetValue(SectionSoundEffectsConfig::kConfig_ReverbPresets,
                 std::vector<std::string>{"Small Room", "Hall", "Large Hall"});
    return out;
}

PropList StereoWidthConfiguration()
{
    const std::vector<ParamDefinition> params = {
        Switch(0, "stereowidth_enabled", "Enabled", "STEREOWIDTH_ENABLED", 1.0f),
        Switch(1, "stereowidth_width_on", "Stereo Width", "STEREOWIDTH_WIDTH_ON"),
        {2, 100.0f, 0.0f, 200.0f, 0, "stereowidth_width", "Width", "STEREOWIDTH_WIDTH", "%"},
    };
    const std::vector<ControlDefinition> controls = {
        {SectionStereoWidthConfig::GetStereoWidthComponentID(), "StereoWidth", 1, false,
         Map{{2, {Linear(fx::stereowidth::kWidthPercent, 0.0f, 200.0f)}}}},
    };
    return Section("StereoWidthSection", u"Stereo Width", params, controls);
}

PropList VolumeConfiguration()
{
    const std::vector<ParamDefinition> params = {
        Switch(0, "volume_enabled", "Enabled", "VOLUME_ENABLED", 1.0f),
        Switch(1, "volume_gain_on", "Volume", "VOLUME_GAIN_ON"),
        {2, 0.0f, -20.0f, 20.0f, 0, "volume_gain", "Gain", "VOLUME_GAIN", "dB"},
    };
    namespace lim = fx::hardlimiter;
    const std::vector<ControlDefinition> controls = {
        {SectionVolumeConfig::GetGainComponentID(), "Gain", 1, false,
         Map{{2, {Linear(lim::kInputGainDb, -20.0f, 20.0f), Fixed(lim::kCeilingDb, -0.1f)}}}},
    };
    return Section("VolumeSection", u"Volume", params, controls);
}

PropList LoudnessConfiguration()
{
    PropList out = Section("LoudnessSection", u"Loudness", SectionModelLoudnessParams::sParamDefinitions, {});
    out.SetValue(SectionLoudnessConfig::kConfig_MinLoudness, -35.0f);
    out.SetValue(SectionLoudnessConfig::kConfig_MaxLoudness, -12.0f);
    out.SetValue(SectionLoudnessConfig::kConfig_DefaultLoudness, -23.0f);
    out.SetValue(SectionLoudnessConfig::kConfig_LoudnessStandard, int32_t(0));
    return out;
}

PropList Configuration(const std::string& model)
{
    if (model == kModelClarity)
        return ClarityConfiguration();
    if (model == kModelDuration)
        return Section("DurationSection", u"Duration", SectionModelDurationParams::sParamDefinitions, {});
    if (model == kModelLoudness)
        return LoudnessConfiguration();
    if (model == kModelPan)
        return Section("PanSection", u"Pan", SectionModelPanParams::sParamDefinitions, {});
    if (model == kModelRestoration)
        return RestorationConfiguration();
    if (model == kModelSoundEffects)
        return SoundEffectsConfiguration();
    if (model == kModelStereoWidth)
        return StereoWidthConfiguration();
    return VolumeConfiguration();
}

AdjustmentsModeDescriptor Mode(const char* id, ClipType type, const char* nameKey, std::vector<std::string> sections)
{
    std::map<std::string, PropList> configurations;
    for (const std::string& model : sections)
        configurations.emplace(model, Configuration(model));
    return AdjustmentsModeDescriptor(id, type, nameKey, std::move(sections), std::move(configurations));
}

} // namespace

AdjustmentsModeDescriptors GetDefaultAdjustmentsModeDescriptors()
{
    const std::string loudness = kModelLoudness, restoration = kModelRestoration, clarity = kModelClarity,
                      duration = kModelDuration, effects = kModelSoundEffects, width = kModelStereoWidth,
                      volume = kModelVolume, pan = kModelPan;
    AdjustmentsModeDescriptors modes;
    modes.push_back(Mode("mode_dialogue", kClipType_Dialog, "$$$/tonewise/Modes/Dialogue=Dialogue",
                         {loudness, restoration, clarity, duration, effects, volume, pan}));
    modes.push_back(Mode("mode_music", kClipType_Music, "$$$/tonewise/Modes/Music=Music",
                         {loudness, duration, effects, width, volume, pan}));
    modes.push_back(Mode("mode_backgroundmusic", kClipType_BackgroundMusic,
                         "$$$/tonewise/Modes/BackgroundMusic=Background Music",
                         {loudness, duration, effects, width, volume, pan}));
    modes.push_back(Mode("mode_sfx", kClipType_SFX, "$$$/tonewise/Modes/SFX=SFX",
                         {loudness, duration, effects, width, volume, pan}));
    modes.push_back(Mode("mode_ambience", kClipType_Ambience, "$$$/tonewise/Modes/Ambience=Ambience",
                         {loudness, effects, width, volume, pan}));
    modes.push_back(Mode("mode_other", kClipType_Other, "$$$/tonewise/Modes/Other=Other",
                         {loudness, restoration, clarity, duration, effects, width, volume, pan}));
    return modes;
}

} // namespace tonewise

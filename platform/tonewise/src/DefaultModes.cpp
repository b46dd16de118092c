// The library's own modes and the configuration of each of their sections.

#include "ConfigurationSchema.h"
#include "tonewise/ModeDescriptors.h"
#include "tonewise/SectionConfigs.h"
#include "tonewise/SectionParams.h"
#include "zvaudiofilters/BuiltInFilterIDs.h"

namespace tonewise {

// These ids list a mode's sections, key its configurations and select the builder in
// Configuration(), so all three must agree on the spelling.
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

// The two points are stored in the order given and may fall, as for the de-esser threshold from
// -10 to -40 dB. A modifier of -1 means none; otherwise it is the id of a second parameter.
ParameterMapping Linear(uint32_t index, float a, float b, int32_t modifier = -1)
{
    return ParameterMapping(index, kMappingCurve_Linear, {a, b}, modifier);
}
// Both points must be above zero for the logarithm to exist, which holds for the frequencies and Q
// values used here.
ParameterMapping Log(uint32_t index, float a, float b) { return ParameterMapping(index, kMappingCurve_Logarithmic, {a, b}); }
// Takes a list because the number of steps varies: two for the hum frequency, three for the
// reverb's room size.
ParameterMapping Steps(uint32_t index, std::vector<float> values)
{
    return ParameterMapping(index, kMappingCurve_Switch, std::move(values));
}
// Holds a single point, for effect settings that go along with a parameter's own mapping, such as
// the limiter ceiling beside the input gain.
ParameterMapping Fixed(uint32_t index, float value) { return ParameterMapping(index, kMappingCurve_Constant, {value}); }

// The 0 makes parameter 0 the enabling parameter of each section built here, so the list must not
// be empty or ReadSection refuses it. Keys special to one section are added to the returned list
// afterwards.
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
    // The numbers in the maps below are ids in this list, so reordering it would silently attach
    // the mappings to other parameters.
    const std::vector<ParamDefinition>& params = SectionModelClarityParams::sParamDefinitions;
    namespace dyn = fx::dynamics;
    namespace eq = fx::trackeq;
    // The number after each control key is its enabling parameter: 1, 3 and 6. Parameter 4 moves
    // three EQ gains at once, with upper points of 6, 4 and 5 dB, and parameters 10, 11 and 12 act
    // as the modifiers of the low, mid and high gain.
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
    // There are as many names as parameter 5 has mid frequency steps: three.
    out.SetValue(SectionClarityConfig::kConfig_EQPresets, std::vector<std::string>{"Warm", "Presence", "Bright"});
    return out;
}

PropList RestorationConfiguration()
{
    const std::vector<ParamDefinition>& params = SectionModelRestorationParams::sParamDefinitions;
    namespace gate = fx::noisegate;
    namespace hum = fx::humnotch;
    namespace deess = fx::deesser;
    // One amount often sets several effect values. Parameter 2 moves the noise reduction from 0 to
    // 40 dB and the gate threshold from -70 to -40 dB together. For hum, parameter 4 picks 50 or
    // 60 Hz, while the Q points of parameter 5 fall from 60 to 10, and a lower Q means a wider
    // notch. The fixed values, such as the de-esser's ratio of 4, hang on a parameter only because
    // each mapping must belong to one.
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
    // Parameter 3 sets two reverb values with one choice: its steps pair room size 25 with damping
    // 70, 50 with 50, and 85 with 30. Both lists must therefore keep the same length and order.
    const std::vector<ParamDefinition>& params = SectionModelSoundEffectsParams::sParamDefinitions;
    namespace rev = fx::reverb;
    // The reverb is the one panel effect that is worth rendering ahead.
    const std::vector<ControlDefinition> controls = {
        {SectionSoundEffectsConfig::GetReverbComponentID(), "Reverb", 1, true,
         Map{{2, {Linear(rev::kWetPercent, 0.0f, 60.0f)}},
             {3, {Steps(rev::kRoomSize, {25.0f, 50.0f, 85.0f}), Steps(rev::kDamping, {70.0f, 50.0f, 30.0f})}}}},
    };
    PropList out = Section("SoundEffectsSection", u"Sound Effects", params, controls);
    // Three names, as many as the steps of parameter 3 above.
    out.SetValue(SectionSoundEffectsConfig::kConfig_ReverbPresets,
                 std::vector<std::string>{"Small Room", "Hall", "Large Hall"});
    return out;
}

PropList StereoWidthConfiguration()
{
    const std::vector<ParamDefinition>& params = SectionModelStereoWidthParams::sParamDefinitions;
    // The linear curve from 0 to 200 percent puts 100 percent at its midpoint.
    const std::vector<ControlDefinition> controls = {
        {SectionStereoWidthConfig::GetStereoWidthComponentID(), "StereoWidth", 1, false,
         Map{{2, {Linear(fx::stereowidth::kWidthPercent, 0.0f, 200.0f)}}}},
    };
    return Section("StereoWidthSection", u"Stereo Width", params, controls);
}

PropList VolumeConfiguration()
{
    const std::vector<ParamDefinition>& params = SectionModelVolumeParams::sParamDefinitions;
    namespace lim = fx::hardlimiter;
    // The gain is the input gain of a hard limiter, so a clip raised by up to 20 dB is held at the
    // fixed ceiling of -0.1 dB instead of clipping. The midpoint of the -20 to 20 range is 0 dB,
    // which leaves the level unchanged.
    const std::vector<ControlDefinition> controls = {
        {SectionVolumeConfig::GetGainComponentID(), "Gain", 1, false,
         Map{{2, {Linear(lim::kInputGainDb, -20.0f, 20.0f), Fixed(lim::kCeilingDb, -0.1f)}}}},
    };
    return Section("VolumeSection", u"Volume", params, controls);
}

PropList LoudnessConfiguration()
{
    // There are no controls, so this section maps none of its parameters to an effect.
    PropList out = Section("LoudnessSection", u"Loudness", SectionModelLoudnessParams::sParamDefinitions, {});
    // The default of -23 has to stay between these limits of -35 and -12 if any of the three is
    // changed.
    out.SetValue(SectionLoudnessConfig::kConfig_MinLoudness, -35.0f);
    out.SetValue(SectionLoudnessConfig::kConfig_MaxLoudness, -12.0f);
    out.SetValue(SectionLoudnessConfig::kConfig_DefaultLoudness, -23.0f);
    // The explicit int32_t fixes the type stored in the property list, which a reader must ask
    // for.
    out.SetValue(SectionLoudnessConfig::kConfig_LoudnessStandard, int32_t(0));
    return out;
}

PropList Configuration(const std::string& model)
{
    // The argument is a std::string, so these tests compare the text and not the pointers.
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
    // Reached by the volume model and also by any name not tested above. A new model needs its own
    // branch, or it gets the volume section without an error.
    return VolumeConfiguration();
}

AdjustmentsModeDescriptor Mode(const char* id, ClipType type, const char* nameKey, std::vector<std::string> sections)
{
    std::map<std::string, PropList> configurations;
    // Each mode gets its own copy of the configurations. A model listed twice would keep its first
    // one, since emplace does not overwrite.
    for (const std::string& model : sections)
        configurations.emplace(model, Configuration(model));
    // The section list is moved only after the loop has read it. It carries the order of the
    // sections, which the map loses by sorting on the model name.
    return AdjustmentsModeDescriptor(id, type, nameKey, std::move(sections), std::move(configurations));
}

} // namespace

// Builds all modes and their configurations anew on each call, so a caller that needs them often
// should keep the result.
AdjustmentsModeDescriptors GetDefaultAdjustmentsModeDescriptors()
{
    const std::string loudness = kModelLoudness, restoration = kModelRestoration, clarity = kModelClarity,
                      duration = kModelDuration, effects = kModelSoundEffects, width = kModelStereoWidth,
                      volume = kModelVolume, pan = kModelPan;
    AdjustmentsModeDescriptors modes;
    // Restoration and clarity appear only here and in the "other" mode, and this is the one mode
    // without stereo width.
    modes.push_back(Mode("mode_dialogue", kClipType_Dialog, "$$$/tonewise/Modes/Dialogue=Dialogue",
                         {loudness, restoration, clarity, duration, effects, volume, pan}));
    modes.push_back(Mode("mode_music", kClipType_Music, "$$$/tonewise/Modes/Music=Music",
                         {loudness, duration, effects, width, volume, pan}));
    modes.push_back(Mode("mode_backgroundmusic", kClipType_BackgroundMusic,
                         "$$$/tonewise/Modes/BackgroundMusic=Background Music",
                         {loudness, duration, effects, width, volume, pan}));
    modes.push_back(Mode("mode_sfx", kClipType_SFX, "$$$/tonewise/Modes/SFX=SFX",
                         {loudness, duration, effects, width, volume, pan}));
    // Unlike the other modes, ambience has no duration section, so a lookup of that model's
    // configuration has no entry to find here.
    modes.push_back(Mode("mode_ambience", kClipType_Ambience, "$$$/tonewise/Modes/Ambience=Ambience",
                         {loudness, effects, width, volume, pan}));
    // The only mode that lists all eight models, so a newly added model belongs here as well to
    // keep that true.
    modes.push_back(Mode("mode_other", kClipType_Other, "$$$/tonewise/Modes/Other=Other",
                         {loudness, restoration, clarity, duration, effects, width, volume, pan}));
    return modes;
}

} // namespace tonewise

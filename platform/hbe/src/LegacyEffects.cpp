/*
 * Translates effect IDs and presets of older effects into those of the current ones. A single
 * table ties each old ID to a current ID and to the ordered names and ranges of its parameters.
 * Both public functions look an ID up in that table: one returns the current ID, the other
 * rewrites the preset's array of 0 to 1 values as named values in real units. An ID without a
 * table entry gives an empty string or false.
 */
#include "hbe/LegacyEffects.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "zvcore/proplist/PropList.h"

namespace hbe::effects {

// The table keeps the addresses of these strings and compares their contents at each lookup, so
// they have to be constructed before the first lookup.
const zvcore::UTF16String kVST2AnalogDelayComponentID = u"vst2.hv.AnalogDelay";
const zvcore::UTF16String kVST2ChorusFlangerComponentID = u"vst2.hv.ChorusFlanger";
const zvcore::UTF16String kVST2ConvolutionReverbComponentID = u"vst2.hv.ConvolutionReverb";
const zvcore::UTF16String kVST2DeEsserComponentID = u"vst2.hv.DeEsser";
const zvcore::UTF16String kVST2DeHummerComponentID = u"vst2.hv.DeHummer";
const zvcore::UTF16String kVST2GuitarSuiteComponentID = u"vst2.hv.GuitarSuite";
const zvcore::UTF16String kVST2MultiBandCompressorComponentID = u"vst2.hv.MultiBandCompressor";
const zvcore::UTF16String kVST2PhaserComponentID = u"vst2.hv.Phaser";
const zvcore::UTF16String kVST2SimpleMasteringComponentID = u"vst2.hv.SimpleMastering";
const zvcore::UTF16String kVST2SingleBandCompressorComponentID = u"vst2.hv.SingleBandCompressor";
const zvcore::UTF16String kVST2SurroundReverbComponentID = u"vst2.hv.SurroundReverb";
const zvcore::UTF16String kVST2TubeModeledCompressorComponentID = u"vst2.hv.TubeModeledCompressor";
const zvcore::UTF16String kVST2VocalEnhancerComponentID = u"vst2.hv.VocalEnhancer";
const zvcore::UTF16String kVST2DistortionComponentID = u"vst2.hv.Distortion";
// Has no entry in the table, so GetMappedLegacyFilterID returns an empty string for it.
const zvcore::UTF16String kLoudnessRadarMeterComponentID = u"hv.LoudnessRadarMeter";

namespace {

// One named value and the real range that 0 to 1 is stretched over.
struct Parameter {
    const char* name;
    double minimum;
    double maximum;
};

// Position in parameters is the only link between an old value and its name. Reordering or
// inserting an entry would give later values the wrong names.
struct Mapping {
    const zvcore::UTF16String* legacyID;
    const char16_t* currentID;
    std::vector<Parameter> parameters; // in the old effect's order
};

const std::vector<Mapping>& Mappings()
{
    // Built on the first call and kept for the life of the program, so the pointers FindMapping
    // returns stay valid.
    static const std::vector<Mapping> mappings = {
        {&kVST2AnalogDelayComponentID, u"hv.AnalogDelay",
         {{"DryMix", 0, 100}, {"WetMix", 0, 100}, {"DelayMs", 0, 8000}, {"Feedback", 0, 100}}},
        {&kVST2ChorusFlangerComponentID, u"hv.ChorusFlanger",
         {{"Mode", 0, 1}, {"SpeedHz", 0.1, 10}, {"Depth", 0, 100}, {"Feedback", 0, 100}}},
        {&kVST2ConvolutionReverbComponentID, u"hv.ConvolutionReverb",
         {{"Mix", 0, 100}, {"PreDelayMs", 0, 200}, {"Damping", 0, 100}}},
        {&kVST2DeEsserComponentID, u"hv.DeEsser",
         {{"ThresholdDb", -60, 0}, {"CenterHz", 1000, 16000}, {"BandwidthHz", 100, 8000}}},
        {&kVST2DeHummerComponentID, u"hv.DeHummer",
         {{"FrequencyHz", 40, 70}, {"Harmonics", 1, 10}, {"Reduction", 0, 100}}},
        {&kVST2GuitarSuiteComponentID, u"hv.GuitarSuite", {{"Drive", 0, 100}, {"Tone", 0, 100}, {"Mix", 0, 100}}},
        {&kVST2MultiBandCompressorComponentID, u"hv.MultiBandCompressor",
         {{"ThresholdDb", -60, 0}, {"Ratio", 1, 30}, {"GainDb", -18, 18}}},
        {&kVST2PhaserComponentID, u"hv.Phaser", {{"Stages", 2, 16}, {"Depth", 0, 100}, {"RateHz", 0.01, 20}}},
        {&kVST2SimpleMasteringComponentID, u"hv.SimpleMastering",
         {{"Loudness", 0, 100}, {"Width", 0, 100}, {"Exciter", 0, 100}}},
        {&kVST2SingleBandCompressorComponentID, u"hv.SingleBandCompressor",
         {{"ThresholdDb", -60, 0}, {"Ratio", 1, 30}, {"AttackMs", 0, 500}, {"ReleaseMs", 0, 5000}}},
        {&kVST2SurroundReverbComponentID, u"hv.SurroundReverb",
         {{"DecaySeconds", 0.1, 60}, {"Mix", 0, 100}, {"Width", 0, 100}}},
        {&kVST2TubeModeledCompressorComponentID, u"hv.TubeModeledCompressor",
         {{"ThresholdDb", -60, 0}, {"Ratio", 1, 30}, {"GainDb", -18, 18}}},
        {&kVST2VocalEnhancerComponentID, u"hv.VocalEnhancer", {{"Mode", 0, 2}, {"Amount", 0, 100}}},
        {&kVST2DistortionComponentID, u"hv.Distortion", {{"Drive", 0, 100}, {"Mix", 0, 100}}},
    };
    return mappings;
}

// Compares whole IDs exactly and returns null when nothing matches; both callers test for that.
const Mapping* FindMapping(const zvcore::UTF16String& legacyID)
{
    for (const Mapping& m : Mappings())
        if (*m.legacyID == legacyID)
            return &m;
    return nullptr;
}

} // namespace

zvcore::UTF16String GetMappedLegacyFilterID(const zvcore::UTF16String& legacyID)
{
    const Mapping* m = FindMapping(legacyID);
    return m ? zvcore::UTF16String(m->currentID) : zvcore::UTF16String();
}

// Returns false before changing any value when the ID is not in the table or the preset has no
// readable array.
bool ConvertPresetDataForMappedLegacy(const zvcore::UTF16String& legacyID, zvcore::proplist::PropList& data)
{
    static const std::string kParameters = "Parameters";
    const Mapping* m = FindMapping(legacyID);
    std::vector<float> normalised;
    if (!m || !data.GetValue(kParameters, normalised))
        return false;
    // Lengths may differ: surplus old values are ignored, and parameters without an old value are
    // not set. With 2 values for hv.AnalogDelay only DryMix and WetMix are written.
    const size_t count = std::min(normalised.size(), m->parameters.size());
    for (size_t i = 0; i < count; ++i) {
        const Parameter& p = m->parameters[i];
        double v = normalised[i];
        // std::clamp would pass NaN through, so it is turned into 0 first and ends up as the
        // parameter's minimum.
        if (std::isnan(v))
            v = 0.0;
        v = std::clamp(v, 0.0, 1.0);
        // For DelayMs (0 to 8000) 0.25 becomes 2000; for ThresholdDb (-60 to 0) 0.5 becomes -60 +
        // 0.5 * 60 = -30.
        data.SetValue(p.name, p.minimum + v * (p.maximum - p.minimum));
    }
    // Dropped only after the named values are written, and also when the array was empty.
    data.RemoveValue(kParameters);
    return true;
}

} // namespace hbe::effects

/*
 * Keeps the table of built-in effects and finds descriptors by ID. The constructor fills the table
 * once with each effect's IDs, parameters and factory presets, and filters then refer to those
 * entries by pointer. A lookup accepts an effect's present ID or one of its former ones, so saved
 * references to a replaced effect still lead somewhere. IDs that the table lacks can be passed on
 * to the factory, which creates a filter just to reach its descriptor.
 */
#include "zvaudiofilterhost/AudioFilterDescriptorManager.h"

#include "zvaudiofilterhost/AudioFilterFactory.h"

#include <algorithm>

namespace zvaudiofilterhost {

// Parameter order is part of the contract: it sets the index used by AudioFilter's numeric
// accessors and the slot in its value array. Limits and defaults are not checked here, and
// AudioFilter copies the defaults as they stand, so each row has to be consistent in itself.
AudioFilterDescriptor::AudioFilterDescriptor(zvcore::UTF16String uniqueID, zvcore::UTF16String name,
                                             std::vector<zvcore::UTF16String> formerIDs,
                                             std::vector<AudioFilterParameter> parameters,
                                             std::vector<FactoryPreset> factoryPresets)
    : uniqueID_(std::move(uniqueID)), name_(std::move(name)), formerIDs_(std::move(formerIDs)),
      parameters_(std::move(parameters)), factoryPresets_(std::move(factoryPresets))
{
}

// The built-in effects. Parameter names and ranges of the effects that replace older ones match
// what the back end converts those effects' presets into.
AudioFilterDescriptorManager::AudioFilterDescriptorManager()
{
    // A parameter row gives name, minimum, maximum, default, logarithmic flag, unit and label,
    // with an optional kind at the end. The name is the key under which presets store the value,
    // so renaming one makes existing presets lose that setting on loading. The former ID lets a
    // lookup of "hv.Gain" end at this entry.
    descriptors_.emplace_back(
        u"hv.Amplify", u"Amplify", std::vector<zvcore::UTF16String>{u"hv.Gain"},
        std::vector<AudioFilterParameter>{{"GainDb", -96.0, 48.0, 0.0, false, "dB", "Gain"}},
        std::vector<FactoryPreset>{{"$$$/AudioComponents/Amplify/Boost3dB=+3 dB Boost", {{"GainDb", 3.0}}},
                                   {"$$$/AudioComponents/Amplify/Cut3dB=-3 dB Cut", {{"GainDb", -3.0}}}});
    // A factory preset lists just the values that differ from the defaults, because
    // AudioFilter::GetFactoryDefaultPresets applies them to a fresh filter. Slapback thus keeps
    // DryMix at 100, and Echoes also keeps WetMix at 50. DelayMs starts at 0, so it could not use
    // the logarithmic scale, which needs a minimum above zero.
    descriptors_.emplace_back(
        u"hv.AnalogDelay", u"Analog Delay", std::vector<zvcore::UTF16String>{},
        std::vector<AudioFilterParameter>{{"DryMix", 0.0, 100.0, 100.0, false, "%", "Dry"},
                                          {"WetMix", 0.0, 100.0, 50.0, false, "%", "Wet"},
                                          {"DelayMs", 0.0, 8000.0, 250.0, false, "ms", "Delay"},
                                          {"Feedback", 0.0, 100.0, 30.0, false, "%", "Feedback"}},
        std::vector<FactoryPreset>{
            {"$$$/AudioComponents/AnalogDelay/Slapback=Slapback", {{"DelayMs", 90.0}, {"Feedback", 0.0}, {"WetMix", 40.0}}},
            {"$$$/AudioComponents/AnalogDelay/Echoes=Echoes", {{"DelayMs", 400.0}, {"Feedback", 55.0}}}});
    // Mode is 0 for chorus and 1 for flanger, as the two presets show. It isn't marked as a
    // switch, so it gets the generic parameter info and values between 0 and 1 are accepted.
    // SpeedHz is on the linear scale: its default of 1 sits at (1 - 0.1) / 9.9, about 0.09 of the
    // way along.
    descriptors_.emplace_back(
        u"hv.ChorusFlanger", u"Chorus/Flanger", std::vector<zvcore::UTF16String>{},
        std::vector<AudioFilterParameter>{{"Mode", 0.0, 1.0, 0.0, false, "", "Mode"},
                                          {"SpeedHz", 0.1, 10.0, 1.0, false, "Hz", "Speed"},
                                          {"Depth", 0.0, 100.0, 50.0, false, "%", "Depth"},
                                          {"Feedback", 0.0, 100.0, 0.0, false, "%", "Feedback"}},
        std::vector<FactoryPreset>{
            {"$$$/AudioComponents/ChorusFlanger/Chorus=Chorus", {{"Mode", 0.0}, {"Depth", 40.0}}},
            {"$$$/AudioComponents/ChorusFlanger/Flanger=Flanger", {{"Mode", 1.0}, {"Feedback", 60.0}}}});
    // Its levels are found by the click/pop scan over the audio it is to clean: the detection
    // threshold in dB above the residual's floor, and that floor in dB of full scale.
    descriptors_.emplace_back(u"hv.ClickRemover", u"Click Remover", std::vector<zvcore::UTF16String>{},
                              std::vector<AudioFilterParameter>{{"ThresholdDb", 0.0, 200.0, 30.0, false, "dB", "Threshold"},
                                                                {"FloorDb", -300.0, 0.0, -60.0, false, "dB", "Floor"}},
                              std::vector<FactoryPreset>{});
    // The equaliser every audio track has; flat until a band is raised or cut.
    descriptors_.emplace_back(u"hv.TrackEQ", u"Track EQ", std::vector<zvcore::UTF16String>{},
                              std::vector<AudioFilterParameter>{{"LowGainDb", -24.0, 24.0, 0.0, false, "dB", "Low Gain"},
                                                                {"LowFrequencyHz", 20.0, 1000.0, 100.0, true, "Hz", "Low Frequency"},
                                                                {"MidGainDb", -24.0, 24.0, 0.0, false, "dB", "Mid Gain"},
                                                                {"MidFrequencyHz", 100.0, 10000.0, 1000.0, true, "Hz", "Mid Frequency"},
                                                                {"MidQ", 0.1, 10.0, 1.0, true, "", "Mid Q"},
                                                                {"HighGainDb", -24.0, 24.0, 0.0, false, "dB", "High Gain"},
                                                                {"HighFrequencyHz", 1000.0, 20000.0, 8000.0, true, "Hz", "High Frequency"}},
                              std::vector<FactoryPreset>{});
    // The effects the sound panel drives (parameter order: zvaudiofilters/BuiltInFilterIDs.h).
    // Times in ms, levels in dB, amounts in percent.
    descriptors_.emplace_back(u"hv.Dynamics", u"Dynamics", std::vector<zvcore::UTF16String>{},
                              std::vector<AudioFilterParameter>{{"threshold", -60.0, 0.0, -20.0, false, "dB", "Threshold"},
                                                                {"ratio", 1.0, 20.0, 2.0, false, "", "Ratio"},
                                                                {"attack", 0.1, 200.0, 10.0, false, "ms", "Attack"},
                                                                {"release", 5.0, 2000.0, 100.0, false, "ms", "Release"},
                                                                {"makeup", 0.0, 30.0, 0.0, false, "dB", "Makeup Gain"},
                                                                {"expanderThreshold", -100.0, 0.0, -100.0, false, "dB", "Expander Threshold"},
                                                                {"expanderRatio", 1.0, 10.0, 1.0, false, "", "Expander Ratio"}},
                              std::vector<FactoryPreset>{});
    // Look-ahead and release in ms; "link" 1 gives all channels one gain; "truePeak" and
    // "truePeakOversample" both at 1 make the ceiling a true-peak ceiling.
    descriptors_.emplace_back(u"hv.HardLimiter", u"Hard Limiter", std::vector<zvcore::UTF16String>{},
                              std::vector<AudioFilterParameter>{{"ceiling", -100.0, 0.0, -0.1, false, "dB", "Ceiling"},
                                                                {"inputGain", -100.0, 50.0, 0.0, false, "dB", "Input Gain"},
                                                                {"lookAhead", 5.0, 20.0, 12.0, false, "ms", "Look-Ahead"},
                                                                {"release", 40.0, 200.0, 200.0, false, "ms", "Release"},
                                                                {"link", 0.0, 1.0, 1.0, false, "", "Link Channels", kParameterKind_Switch},
                                                                {"truePeak", 0.0, 1.0, 0.0, false, "", "True Peak", kParameterKind_Switch},
                                                                {"truePeakOversample", 0.0, 1.0, 0.0, false, "", "True Peak Oversampling", kParameterKind_Switch}},
                              std::vector<FactoryPreset>{});
    // "slope" 0 is 12 dB per octave, 1 is 24.
    descriptors_.emplace_back(u"hv.HighPass", u"High-Pass", std::vector<zvcore::UTF16String>{},
                              std::vector<AudioFilterParameter>{{"cutoff", 10.0, 2000.0, 80.0, true, "Hz", "Cutoff"},
                                                                {"slope", 0.0, 1.0, 0.0, false, "", "Slope"}},
                              std::vector<FactoryPreset>{});
    // "frequency" 50 or 60 Hz (below 55 is 50).
    descriptors_.emplace_back(u"hv.HumNotch", u"Hum Notch", std::vector<zvcore::UTF16String>{},
                              std::vector<AudioFilterParameter>{{"frequency", 50.0, 60.0, 50.0, false, "Hz", "Frequency"},
                                                                {"harmonics", 1.0, 8.0, 4.0, false, "", "Harmonics"},
                                                                {"q", 1.0, 100.0, 30.0, true, "", "Q"}},
                              std::vector<FactoryPreset>{});
    // "bandOnly" 1 lowers only the band above the split, 0 the whole signal.
    descriptors_.emplace_back(u"hv.DeEsser", u"De-Esser", std::vector<zvcore::UTF16String>{},
                              std::vector<AudioFilterParameter>{{"threshold", -60.0, 0.0, -30.0, false, "dB", "Threshold"},
                                                                {"split", 2000.0, 12000.0, 5000.0, true, "Hz", "Split Frequency"},
                                                                {"ratio", 1.0, 20.0, 4.0, false, "", "Ratio"},
                                                                {"bandOnly", 0.0, 1.0, 0.0, false, "", "Band Only", kParameterKind_Switch}},
                              std::vector<FactoryPreset>{});
    // With an empty preset list, GetFactoryDefaultPresets adds nothing for this effect; its
    // starting point is simply the default of 50 percent.
    descriptors_.emplace_back(u"hv.VocalEnhancer", u"Vocal Enhancer", std::vector<zvcore::UTF16String>{},
                              std::vector<AudioFilterParameter>{{"amount", 0.0, 100.0, 50.0, false, "%", "Amount"}},
                              std::vector<FactoryPreset>{});
    // Reduction is a positive number of dB, while the threshold is zero or negative. A negative
    // reduction would be clamped to 0. Attack and release have minimums above zero, so a time of 0
    // ms set through AudioFilter becomes 0.1 or 5.
    descriptors_.emplace_back(u"hv.NoiseGate", u"Noise Gate", std::vector<zvcore::UTF16String>{},
                              std::vector<AudioFilterParameter>{{"threshold", -100.0, 0.0, -50.0, false, "dB", "Threshold"},
                                                                {"reduction", 0.0, 100.0, 20.0, false, "dB", "Reduction"},
                                                                {"attack", 0.1, 100.0, 2.0, false, "ms", "Attack"},
                                                                {"release", 5.0, 2000.0, 150.0, false, "ms", "Release"}},
                              std::vector<FactoryPreset>{});
    // The default of 100 is the middle of the range, so it normalizes to 0.5 and leaves equal room
    // for narrowing and widening.
    descriptors_.emplace_back(u"hv.StereoWidth", u"Stereo Width", std::vector<zvcore::UTF16String>{},
                              std::vector<AudioFilterParameter>{{"width", 0.0, 200.0, 100.0, false, "%", "Width"}},
                              std::vector<FactoryPreset>{});
    // Wet and dry are separate amounts and need not add up to 100: the defaults are 30 and 100. As
    // in the other entries, a row inserted in the middle would shift the index of those after it,
    // so code that addresses parameters by number would reach the wrong ones.
    descriptors_.emplace_back(u"hv.Reverb", u"Reverb", std::vector<zvcore::UTF16String>{},
                              std::vector<AudioFilterParameter>{{"roomSize", 0.0, 100.0, 50.0, false, "%", "Room Size"},
                                                                {"damping", 0.0, 100.0, 50.0, false, "%", "Damping"},
                                                                {"preDelay", 0.0, 200.0, 10.0, false, "ms", "Pre-Delay"},
                                                                {"wet", 0.0, 100.0, 30.0, false, "%", "Wet"},
                                                                {"dry", 0.0, 100.0, 100.0, false, "%", "Dry"},
                                                                {"width", 0.0, 100.0, 100.0, false, "%", "Width"}},
                              std::vector<FactoryPreset>{});
    // Made to the conventions of effects from other makers: its neutral preset is "Default".
    descriptors_.emplace_back(
        u"hv.TubeModeledCompressor", u"Tube-Modeled Compressor", std::vector<zvcore::UTF16String>{},
        std::vector<AudioFilterParameter>{{"ThresholdDb", -60.0, 0.0, -20.0, false, "dB", "Threshold"},
                                          {"Ratio", 1.0, 30.0, 4.0, false, "", "Ratio"},
                                          {"GainDb", -18.0, 18.0, 0.0, false, "dB", "Gain"}},
        std::vector<FactoryPreset>{
            {"Default", {}},
            {"$$$/AudioComponents/TubeModeledCompressor/Gentle=Gentle", {{"Ratio", 2.0}, {"ThresholdDb", -12.0}}}});
}

// The single shared table. Code that keeps a descriptor pointer, as AudioFilter does, depends on
// this object staying alive.
AudioFilterDescriptorManager& AudioFilterDescriptorManager::GetInstance()
{
    // Built on the first call, and the language guarantees that this happens once even if several
    // threads arrive together. It lasts until static objects are destroyed at exit, so descriptor
    // pointers must not be used after that.
    static AudioFilterDescriptorManager manager;
    return manager;
}

// Gives a pointer into the table, owned by the manager, or null for an unknown ID. The lookups in
// this class read the table without changing it, so the pointer isn't invalidated by further
// searches.
const AudioFilterDescriptor* AudioFilterDescriptorManager::FindDescriptor(const zvcore::UTF16String& id) const
{
    // An empty ID means no effect, so it is turned away before it could match an entry.
    if (id.empty())
        return nullptr;
    for (const AudioFilterDescriptor& d : descriptors_) {
        const auto& former = d.GetFormerIDs();
        // Present and former IDs are tested together, entry by entry, and the first match wins. An
        // ID must therefore be unique across both kinds: a former ID in an early entry would hide
        // a later effect that uses the same text as its present ID.
        if (d.GetUniqueID() == id || std::find(former.begin(), former.end(), id) != former.end())
            return &d;
    }
    return nullptr;
}

// Brings a stored ID up to date: "hv.Gain" becomes "hv.Amplify", and a present ID comes back
// unchanged. This consults the built-in table alone, so an effect known just to the factory yields
// an empty string, although GetComponentDescriptorForID can find it.
zvcore::UTF16String AudioFilterDescriptorManager::GetCurrentID(const zvcore::UTF16String& id) const
{
    const AudioFilterDescriptor* d = FindDescriptor(id);
    // The empty string stands for "not found", so callers have to test for it before using the
    // result as an ID.
    return d ? d->GetUniqueID() : zvcore::UTF16String();
}

// Covers built-in and registered effects alike, and gives null when neither the table nor the
// factory knows the ID.
const AudioFilterDescriptor* AudioFilterDescriptorManager::GetComponentDescriptorForID(const zvcore::UTF16String& id) const
{
    // The table is tried first because it needs no filter to be created. It also means that a
    // built-in effect wins over a registered one with the same ID, and that former IDs are
    // resolved here.
    if (const AudioFilterDescriptor* builtIn = FindDescriptor(id))
        return builtIn;
    // A registered effect's descriptor is held by the library that registers it, so it outlives
    // the instance made to reach it.
    const boost::intrusive_ptr<AudioFilter> filter = AudioFilterFactory::GetInstance().CreateAudioFilter(id);
    // The local reference to the filter is dropped on return. A descriptor stored inside the
    // effect object could vanish with it and leave the caller a dangling pointer, so a registered
    // effect has to keep its descriptor elsewhere.
    return filter ? &filter->GetDescriptor() : nullptr;
}

} // namespace zvaudiofilterhost

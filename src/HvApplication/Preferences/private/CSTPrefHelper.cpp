/*
 * Supplies the starting values for a sample type conversion and stores new defaults, all in one
 * section of the application settings file. The getters first assign a built-in default and then
 * let a stored value replace it, so a missing key needs no handling by the caller. The commit
 * functions write the same keys with the same value types, so a later getter finds what was
 * committed. Nothing here asks the settings to save themselves to disk.
 */
#include "Preferences/CSTPrefHelper.h"

#include <string>

#include "Constants/PreferenceKeys.h"
#include "Preferences/ApplicationSettings.h"
#include "hbe/AudioFormat.h"

namespace app::CSTPrefHelper {

using zvcore::UTF16String;

namespace {

constexpr ApplicationSettings::SettingsFileSpecifier kAppFile = ApplicationSettings::ApplicationSettingsFile;

// The result is dropped on purpose of the pattern used below: the caller has already put the
// default into value, and a missing key is meant to leave it there.
template <typename T>
void Read(const UTF16String& key, T& value)
{
    ApplicationSettings::Get().GetValue<T>(kCST_Section, key, value, kAppFile);
}

// Failure is not reported, and the sender is null, so a listener cannot tell from it who made the
// change.
template <typename T>
void Write(const UTF16String& key, const T& value)
{
    ApplicationSettings::Get().SetValue<T>(kCST_Section, key, value, nullptr, kAppFile);
}

// Enumerations are stored as "int32" numbers.
template <typename E>
void ReadEnum(const UTF16String& key, E& value)
{
    // The detour through an int is needed because the value is stored under that type; the
    // enumeration changes only when the read succeeded.
    int number = int(value);
    if (ApplicationSettings::Get().GetValue<int>(kCST_Section, key, number, kAppFile))
        value = E(number);
}

// Gives each channel pair a key of its own: source 2 and target 1 append "_From_2_To_1" to the
// prefix.
template <typename Count>
UTF16String MixKey(const UTF16String& prefix, uint32_t source, Count target)
{
    return prefix + u"_From_" + zvcore::UTF8to16(std::to_string(source)) + u"_To_" +
           zvcore::UTF8to16(std::to_string(target));
}

// Bits of the back end's sample types 10, 20, 30 and 40; 0 for any other.
int BitDepth(const hbe::AudioFormat& format)
{
    switch (int(format.GetSampleType())) {
    case 10: return 8;
    case 20: return 16;
    case 30: return 24;
    case 40: return 32;
    default: return 0;
    }
}

} // namespace

// Combines both formats with the stored defaults. The helpers write straight into the fields of
// params through references.
hbe::ConvertSampleTypeParameters GetDefaultParams(const hbe::AudioFormat& source, const hbe::AudioFormat& target)
{
    hbe::ConvertSampleTypeParameters params;
    params.targetSampleRate = target.GetSampleRate();
    GetDefaultResamplingParams(params.quality, params.prePostFilter);
    params.targetChannelLayout = target.GetChannelLayout();
    GetDefaultChannelsParams(uint32_t(source.GetChannelCount()), uint32_t(target.GetChannelCount()), params.leftMix,
                             params.rightMix);
    params.targetBitDepth = BitDepth(target);
    // Dither is switched on only when depth is lost: 32 to 16 gives true, 16 to 24 and 16 to 16
    // give false. The flag of GetDefaultDitherEnablement is not consulted here.
    params.dither = BitDepth(target) < BitDepth(source);
    GetDefaultDitherParams(params.ditherPDF, params.ditherShaping, params.crossover, params.strength,
                           params.adaptiveMode, params.dynamicAmount);
    return params;
}

void GetDefaultChannelsParams(uint32_t sourceChannels, uint32_t targetChannels, double& leftMix, double& rightMix)
{
    // Going from 1 to 2 channels starts at 100 for both sides; 2 to 1 and 2 to 2 start at 50.
    leftMix = rightMix = targetChannels > sourceChannels ? 100.0 : 50.0;
    Read(MixKey(kCST_DefaultLeftMix, sourceChannels, targetChannels), leftMix);
    Read(MixKey(kCST_DefaultRightMix, sourceChannels, targetChannels), rightMix);
}

bool GetDefaultDitherEnablement()
{
    bool enabled = true;
    Read(kCST_DefaultDitherEnabled, enabled);
    return enabled;
}

void GetDefaultDitherParams(dsp::DitherPDF& pdf, dsp::DitherShaping& shaping, double& crossover, double& strength,
                            dsp::DitherAdaptive& adaptive, hbe::DitherDynamicAmountType& dynamicAmount)
{
    // The enumerations start from plain numbers, the same form in which ReadEnum finds them in the
    // settings.
    pdf = dsp::DitherPDF(1);
    shaping = dsp::DitherShaping(0);
    crossover = 16000.0;
    strength = 24.0;
    adaptive = dsp::DitherAdaptive(0);
    dynamicAmount = hbe::DitherDynamicAmountType(1);
    ReadEnum(kCST_DefaultDitherType, pdf);
    ReadEnum(kCST_DefaultDitherShaping, shaping);
    Read(kCST_DefaultCrossover, crossover);
    Read(kCST_DefaultStrength, strength);
    ReadEnum(kCST_DefaultAdaptiveMode, adaptive);
    ReadEnum(kCST_DitherDynamicAmount, dynamicAmount);
}

void GetDefaultResamplingParams(double& quality, bool& prePostFilter)
{
    quality = 50.0;
    prePostFilter = true;
    Read(kCST_DefaultQuality, quality);
    Read(kCST_DefaultPrePostFilter, prePostFilter);
}

// The target count is signed here and unsigned in the getter, but a count that is not negative
// prints the same digits, so both build the same key.
void CommitDefaultChannelsParams(uint32_t sourceChannels, int32_t targetChannels, double leftMix, double rightMix)
{
    Write(MixKey(kCST_DefaultLeftMix, sourceChannels, targetChannels), leftMix);
    Write(MixKey(kCST_DefaultRightMix, sourceChannels, targetChannels), rightMix);
}

void CommitDefaultDitherEnablement(bool enabled) { Write(kCST_DefaultDitherEnabled, enabled); }

void CommitDefaultDitherParams(dsp::DitherPDF pdf, dsp::DitherShaping shaping, double crossover, double strength,
                               dsp::DitherAdaptive adaptive, hbe::DitherDynamicAmountType dynamicAmount)
{
    // Cast to int because ReadEnum asks for an int; writing another type would break the pair.
    Write(kCST_DefaultDitherType, int(pdf));
    Write(kCST_DefaultDitherShaping, int(shaping));
    Write(kCST_DefaultCrossover, crossover);
    Write(kCST_DefaultStrength, strength);
    Write(kCST_DefaultAdaptiveMode, int(adaptive));
    Write(kCST_DitherDynamicAmount, int(dynamicAmount));
}

void CommitDefaultResamplingParams(double quality, bool prePostFilter)
{
    Write(kCST_DefaultQuality, quality);
    Write(kCST_DefaultPrePostFilter, prePostFilter);
}

} // namespace app::CSTPrefHelper

/*
 * Converts a waveform document's sample rate, channel layout and bit depth, each as a stage that
 * can be switched on or off. The same settings serve two uses: GetResultingFormat and the free
 * functions predict the format without touching a document, while ExecuteOnDocument turns them
 * into back-end parameters and starts the conversion. Saved favorites and last-used settings share
 * one preset form, written by SaveSettingsAsPreset and read by LoadSettingsFromPreset. The
 * prediction and the parameters use the same helpers for layouts and sample types, so a change to
 * one of these helpers reaches both.
 */
#include "Batch/Actions/ConvertSampleTypeBatchAction.h"

#include "Asset/WaveAsset.h"
#include "Batch/Actions/BatchActionManager.h"
#include "Document/DocumentManager.h"
#include "Localization/LocString.h"
#include "Preferences/PresetManager.h"
#include "Wave/WaveDocument.h"
#include "zvaudiofilterhost/PresetData.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/utility/NumberConversion.h"
#include "zvmediatypes/AudioChannelLayout.h"
#include "zvplayer/Player.h"

namespace app {

const zvcore::UTF16String ConvertSampleTypeBatchAction::kID = u"ConvertSampleType";

namespace {

using zvcore::proplist::PropList;

// Reads kID during static initialization, so it has to stay below kID's definition.
const BatchActionManager::Registration kRegistration(ConvertSampleTypeBatchAction::kID,
                                                     &ConvertSampleTypeBatchAction::Create);

const zvcore::UTF16String kPresetID = u"ConvertSampleTypePresetID";
// The version and type are written into each preset and compared for equality on load. Changing
// either one makes presets and favorites saved before the change unreadable.
constexpr float kPresetVersion = 1.0f;
constexpr int32_t kPresetType = 3;

// Bits of a sample type, as a format of it counts them; 0 for any other.
uint32_t BitsOf(pliox::AudioSampleType type)
{
    hbe::AudioFormat format;
    format.SetSampleType(type);
    return uint32_t(format.GetBitDepth());
}

// Rounds a depth up to the next sample type: 12 gives 16-bit, 20 gives 24-bit, and anything above
// 24 gives 32-bit float. A depth of 0 would come out as 8-bit, so callers treat 0 as "keep the
// source" before calling.
pliox::AudioSampleType SampleTypeOf(uint32_t bits)
{
    if (bits <= 8)
        return pliox::kAudioSampleType_8Bit;
    if (bits <= 16)
        return pliox::kAudioSampleType_16Bit;
    if (bits <= 24)
        return pliox::kAudioSampleType_24Bit;
    return pliox::kAudioSampleType_32BitFloat;
}

// The layout of a channel count the conversion makes; empty for the others.
zvmediatypes::AudioChannelLayout LayoutOf(uint32_t channels)
{
    switch (channels) {
    case 1:
        return zvmediatypes::CreateMonoChannelLayout();
    case 2:
        return zvmediatypes::CreateStereoChannelLayout();
    case 6:
        return zvmediatypes::CreateBroadcast51ChannelLayout();
    // The empty layout is the callers' sign to keep the source's layout. A request for 4 channels,
    // for example, leaves a stereo format stereo in both the prediction and the parameters.
    default:
        return {};
    }
}

zvcore::UTF16String Decimal(uint64_t value) { return zvcore::UTF8to16(std::to_string(value)); }

} // namespace

ConvertSampleTypeBatchAction::ConvertSampleTypeBatchAction() : BatchAction(kID)
{
    SetDisplayString(GetLocString("$$$/app/batch/ConvertSampleTypeBatchAction=Convert Sample Type"));
}

boost::intrusive_ptr<BatchAction> ConvertSampleTypeBatchAction::Create() { return new ConvertSampleTypeBatchAction; }

void ConvertSampleTypeBatchAction::GetSampleRateSettings(bool& doResampling, uint32_t& newSampleRate, double& quality,
                                                         bool& useFilter) const
{
    doResampling = doResampling_;
    newSampleRate = newSampleRate_;
    quality = resampleQuality_;
    useFilter = useResampleFilter_;
}

// Stores the values as given, without checking a range. A zero rate is dealt with in
// GetResultingFormat, and a rate that is too high is refused in ExecuteOnDocument.
void ConvertSampleTypeBatchAction::SetSampleRateSettings(bool doResampling, uint32_t newSampleRate, double quality,
                                                         bool useFilter)
{
    doResampling_ = doResampling;
    newSampleRate_ = newSampleRate;
    resampleQuality_ = quality;
    useResampleFilter_ = useFilter;
}

void ConvertSampleTypeBatchAction::GetChannelSettings(bool& doChannelConversion, uint32_t& newChannelCount,
                                                      double& leftMix, double& rightMix) const
{
    doChannelConversion = doChannelConversion_;
    newChannelCount = newNumChannels_;
    leftMix = leftMix_;
    rightMix = rightMix_;
}

// A count that LayoutOf does not know is stored as well; it is the use of the count that falls
// back to the source's layout.
void ConvertSampleTypeBatchAction::SetChannelSettings(bool doChannelConversion, uint32_t newChannelCount,
                                                      double leftMix, double rightMix)
{
    doChannelConversion_ = doChannelConversion;
    newNumChannels_ = newChannelCount;
    leftMix_ = leftMix;
    rightMix_ = rightMix;
}

void ConvertSampleTypeBatchAction::GetBitDepthSettings(bool& doBitDepthConversion, uint32_t& newBitDepth,
                                                       bool& useDithering, bool& ditherAtSameBitDepth,
                                                       dsp::DitherPDF& ditherType, dsp::DitherShaping& noiseShaping,
                                                       double& crossover, double& strength,
                                                       dsp::DitherAdaptive& adaptiveMode,
                                                       hbe::DitherDynamicAmountType& dynamicAmount) const
{
    doBitDepthConversion = doBitDepthConversion_;
    newBitDepth = newBitDepth_;
    useDithering = useDithering_;
    ditherAtSameBitDepth = ditherAtSameBitDepth_;
    ditherType = ditherType_;
    noiseShaping = ditherNoiseShaping_;
    crossover = ditherCrossover_;
    strength = ditherStrength_;
    adaptiveMode = ditherAdaptiveMode_;
    dynamicAmount = ditherDynamicAmount_;
}

// The depth is kept as asked for, even one such as 20 that has no sample type of its own. It is
// rounded when it is used, so GetDescription still shows the number that was set.
void ConvertSampleTypeBatchAction::SetBitDepthSettings(bool doBitDepthConversion, uint32_t newBitDepth,
                                                       bool useDithering, bool ditherAtSameBitDepth,
                                                       dsp::DitherPDF ditherType, dsp::DitherShaping noiseShaping,
                                                       double crossover, double strength,
                                                       dsp::DitherAdaptive adaptiveMode,
                                                       hbe::DitherDynamicAmountType dynamicAmount)
{
    doBitDepthConversion_ = doBitDepthConversion;
    newBitDepth_ = newBitDepth;
    useDithering_ = useDithering;
    ditherAtSameBitDepth_ = ditherAtSameBitDepth;
    ditherType_ = ditherType;
    ditherNoiseShaping_ = noiseShaping;
    ditherCrossover_ = crossover;
    ditherStrength_ = strength;
    ditherAdaptiveMode_ = adaptiveMode;
    ditherDynamicAmount_ = dynamicAmount;
}

hbe::AudioFormat ConvertSampleTypeBatchAction::GetResultingFormat(const hbe::AudioFormat& format) const
{
    // Starts from the source format and overwrites just the stages that are on and usable. A 48000
    // Hz stereo 24-bit source with only the bit depth stage on, set to 16, gives 48000 Hz stereo
    // 16-bit.
    hbe::AudioFormat result = format;
    if (doResampling_ && newSampleRate_ != 0)
        result.SetSampleRate(int(newSampleRate_));
    if (doChannelConversion_) {
        const zvmediatypes::AudioChannelLayout layout = LayoutOf(newNumChannels_);
        if (!layout.empty())
            result.SetChannelLayout(layout);
    }
    if (doBitDepthConversion_ && newBitDepth_ != 0)
        result.SetSampleType(SampleTypeOf(newBitDepth_));
    return result;
}

bool ConvertSampleTypeBatchAction::IsConversionNeeded(const hbe::AudioFormat& format) const
{
    // Widened to 64 bits so that an unsigned rate above the int range is compared by its value and
    // does not turn negative.
    if (doResampling_ && int64_t(newSampleRate_) != format.GetSampleRate())
        return true;
    if (doChannelConversion_) {
        if (int64_t(newNumChannels_) != format.GetChannelCount())
            return true;
        // An equal count is not enough, since the same number of channels can be arranged
        // differently. A six-channel file whose layout differs from the default one for six
        // channels still needs converting. Only the layout of `wanted` is used.
        const hbe::AudioFormat wanted =
            hbe::AudioFormat::CreateDefaultAudioFormat(int(newNumChannels_), int(newSampleRate_));
        if (wanted.GetChannelLayout() != format.GetChannelLayout())
            return true;
    }
    if (doBitDepthConversion_)
        return newBitDepth_ != BitsOf(format.GetSampleType()) || ditherAtSameBitDepth_;
    return false;
}

// Fills the parameters for all three stages at once. A stage that is off gets the source's own
// value as its target, which asks the back end for no change there; the quality, mix and dither
// details are passed along regardless.
hbe::ConvertSampleTypeParameters ConvertSampleTypeBatchAction::GetSettingsAsCSTParameters(const hbe::AudioFormat& format) const
{
    hbe::ConvertSampleTypeParameters parameters;
    parameters.targetSampleRate = doResampling_ ? int32_t(newSampleRate_) : format.GetSampleRate();
    parameters.quality = resampleQuality_;
    parameters.prePostFilter = useResampleFilter_;
    const zvmediatypes::AudioChannelLayout layout = doChannelConversion_ ? LayoutOf(newNumChannels_)
                                                                          : zvmediatypes::AudioChannelLayout();
    // An empty layout means the channel stage is off or the count has no layout; the source's
    // layout is then the target.
    parameters.targetChannelLayout = layout.empty() ? format.GetChannelLayout() : layout;
    parameters.leftMix = leftMix_;
    parameters.rightMix = rightMix_;
    const uint32_t sourceBits = BitsOf(format.GetSampleType());
    if (doBitDepthConversion_) {
        // The depth of the sample type the format is predicted to get: the back end converts
        // to 8, 16, 24 and 32 bits only.
        const uint32_t bits = newBitDepth_ == 0 ? sourceBits : BitsOf(SampleTypeOf(newBitDepth_));
        parameters.targetBitDepth = int32_t(bits);
        // Dither applies when the depth goes down, or at an equal depth if that was asked for.
        // From 24 to 16 bits useDithering_ alone is enough, from 16 to 16 ditherAtSameBitDepth_ is
        // needed too, and from 16 to 24 there is none.
        parameters.dither = useDithering_ && (bits < sourceBits || (ditherAtSameBitDepth_ && bits == sourceBits));
    } else {
        parameters.targetBitDepth = int32_t(sourceBits);
        parameters.dither = false;
    }
    parameters.ditherPDF = ditherType_;
    parameters.ditherShaping = ditherNoiseShaping_;
    parameters.crossover = ditherCrossover_;
    parameters.strength = ditherStrength_;
    parameters.adaptiveMode = ditherAdaptiveMode_;
    parameters.dynamicAmount = ditherDynamicAmount_;
    return parameters;
}

// Builds one line from the three stages, naming the source for a stage that is off or set to 0. In
// English, 44100 Hz with the channel stage off and a depth of 16 reads "44100 Hz, Source Channels,
// 16-bit".
zvcore::UTF16String ConvertSampleTypeBatchAction::GetDescription() const
{
    if (!doResampling_ && !doChannelConversion_ && !doBitDepthConversion_)
        return GetLocString("$$$/app/ConvertSampleTypeBatchAction/SameAsSource=Same as Source");
    zvcore::UTF16String rate = doResampling_ && newSampleRate_ != 0
                                   ? Decimal(newSampleRate_) + u" Hz"
                                   : GetLocString("$$$/app/ConvertSampleTypeBatchAction/SourceSampleRate=Source Sample Rate");
    zvcore::UTF16String channels;
    if (!doChannelConversion_ || newNumChannels_ == 0)
        channels = GetLocString("$$$/app/ConvertSampleTypeBatchAction/SourceChannels=Source Channels");
    else if (newNumChannels_ == 1)
        channels = GetLocString("$$$/hvi/SaveAsDialog/Mono=Mono");
    else if (newNumChannels_ == 2)
        channels = GetLocString("$$$/hvi/SaveAsDialog/Stereo=Stereo");
    else if (newNumChannels_ == 6)
        channels = GetLocString("$$$/hvi/SaveAsDialog/51=5.1");
    else {
        // Counts without a name of their own are shown as a number, such as "4 Channels".
        const zvcore::UTF16String count[] = {Decimal(newNumChannels_)};
        channels = zvcore::utility::ReplaceInString(GetLocString("$$$/hvi/SaveAsDialog/NumChannels=@0 Channels"), count, 1);
    }
    zvcore::UTF16String depth = doBitDepthConversion_ && newBitDepth_ > 0
                                    ? Decimal(newBitDepth_) + u"-bit"
                                    : GetLocString("$$$/app/ConvertSampleTypeBatchAction/SourceBitDepth=Source Bit Depth");
    return rate + u", " + channels + u", " + depth;
}

bool ConvertSampleTypeBatchAction::ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document)
{
    if (!document)
        return false;
    // Playback is stopped first, and synchronously, because a playing document is refused just
    // below. Without this, a step run during playback would fail.
    if (document->IsPlaying())
        if (const auto player = document->GetPlayer())
            player->StopSynchronous(true, true);
    // The playing state is checked again: the document may have had no player to stop, or may
    // still report that it plays.
    if (document->IsBusy() || document->IsPlaying())
        return false;
    const boost::intrusive_ptr<WaveAsset> asset = document->GetWaveAsset();
    if (!asset)
        return false;
    hbe::AudioFormat current;
    asset->GetAudioFormat(current);
    // A rate from a favorite that no reader takes would resample a file to thousands of times
    // its size.
    if (doResampling_ && newSampleRate_ > kMaxSampleRate)
        return false;
    // A document that others refer to must keep its rate. With such referrers a change from 48000
    // to 44100 Hz is refused as a whole, while a conversion of only channels or bit depth goes on.
    // The referrers are searched for only when the rate would really change.
    if (doResampling_ && int64_t(newSampleRate_) != current.GetSampleRate() &&
        !DocumentManager::Get().FindDocumentReferrers(document, true).empty())
        return false;
    // The parameters are built from the asset's present format, so the stages that are off resolve
    // to this document's values and not to those of the file the step was set up with.
    document->ConvertSampleType(GetSettingsAsCSTParameters(current));
    return true;
}

void ConvertSampleTypeBatchAction::SaveSettingsAsPreset(zvaudiofilterhost::PresetData& preset) const
{
    // Clearing comes first, as it would otherwise wipe the version and type.
    // LoadSettingsFromPreset refuses a preset without the right ones.
    preset.Clear();
    preset.SetVersion(kPresetVersion);
    preset.SetPresetType(kPresetType);
    PropList* data = preset.GetCustomDataSection();
    if (!data)
        return;
    // LoadSettingsFromPreset requires each of these keys. A key added here and made mandatory
    // there makes presets saved earlier fail to load, unless the version is handled too.
    data->SetValue("DoResampling", doResampling_);
    data->SetValue("NewSampleRate", newSampleRate_);
    data->SetValue("ResampleQuality", resampleQuality_);
    data->SetValue("UseResampleFilter", useResampleFilter_);
    data->SetValue("DoChannelConversion", doChannelConversion_);
    data->SetValue("NewNumChannels", newNumChannels_);
    data->SetValue("LeftMix", leftMix_);
    data->SetValue("RightMix", rightMix_);
    data->SetValue("DoBitDepthConversion", doBitDepthConversion_);
    data->SetValue("NewBitDepth", newBitDepth_);
    data->SetValue("UseDithering", useDithering_);
    data->SetValue("UseDitherAtSameBitDepth", ditherAtSameBitDepth_);
    // The enumerations are stored as plain numbers, so the order of their values is part of the
    // saved form. Renumbering one changes the meaning of saved presets.
    data->SetValue("DitherType", uint32_t(ditherType_));
    data->SetValue("DitherNoiseShaping", uint32_t(ditherNoiseShaping_));
    data->SetValue("DitherCrossover", ditherCrossover_);
    data->SetValue("DitherStrength", ditherStrength_);
    data->SetValue("DitherAdaptiveMode", uint32_t(ditherAdaptiveMode_));
    data->SetValue("DitherDynamicAmount", uint32_t(ditherDynamicAmount_));
}

// Loads all settings or none: false for an empty preset, another version or type, no data section
// or any missing key, with this action left as it was.
bool ConvertSampleTypeBatchAction::LoadSettingsFromPreset(const zvaudiofilterhost::PresetData& preset)
{
    if (preset.IsEmpty() || preset.GetVersion() != kPresetVersion || preset.GetPresetType() != kPresetType)
        return false;
    const PropList* data = preset.GetCustomDataSection();
    if (!data)
        return false;
    // The values go into a temporary action first. If a key halfway down is missing, the function
    // returns before the setters below run, and this action keeps its old settings.
    ConvertSampleTypeBatchAction read;
    uint32_t ditherType = 0, shaping = 0, adaptive = 0, dynamic = 0;
    if (!data->GetValue("DoResampling", read.doResampling_) || !data->GetValue("NewSampleRate", read.newSampleRate_) ||
        !data->GetValue("ResampleQuality", read.resampleQuality_) ||
        !data->GetValue("UseResampleFilter", read.useResampleFilter_) ||
        !data->GetValue("DoChannelConversion", read.doChannelConversion_) ||
        !data->GetValue("NewNumChannels", read.newNumChannels_) || !data->GetValue("LeftMix", read.leftMix_) ||
        !data->GetValue("RightMix", read.rightMix_) ||
        !data->GetValue("DoBitDepthConversion", read.doBitDepthConversion_) ||
        !data->GetValue("NewBitDepth", read.newBitDepth_) || !data->GetValue("UseDithering", read.useDithering_) ||
        !data->GetValue("UseDitherAtSameBitDepth", read.ditherAtSameBitDepth_) ||
        !data->GetValue("DitherType", ditherType) || !data->GetValue("DitherNoiseShaping", shaping) ||
        !data->GetValue("DitherCrossover", read.ditherCrossover_) ||
        !data->GetValue("DitherStrength", read.ditherStrength_) || !data->GetValue("DitherAdaptiveMode", adaptive) ||
        !data->GetValue("DitherDynamicAmount", dynamic))
        return false;
    SetSampleRateSettings(read.doResampling_, read.newSampleRate_, read.resampleQuality_, read.useResampleFilter_);
    SetChannelSettings(read.doChannelConversion_, read.newNumChannels_, read.leftMix_, read.rightMix_);
    SetBitDepthSettings(read.doBitDepthConversion_, read.newBitDepth_, read.useDithering_, read.ditherAtSameBitDepth_,
                        dsp::DitherPDF(ditherType), dsp::DitherShaping(shaping), read.ditherCrossover_,
                        read.ditherStrength_, dsp::DitherAdaptive(adaptive), hbe::DitherDynamicAmountType(dynamic));
    return true;
}

bool ConvertSampleTypeBatchAction::LoadSettingsFromPropList(const PropList& list)
{
    // The preset view writes nothing when it only reads; the list is not changed.
    PropList copy = list;
    return LoadSettingsFromPreset(zvaudiofilterhost::PresetData(copy));
}

// The preset is a view over `list`, so saving the preset fills the list itself. Clone depends on
// this together with LoadSettingsFromPropList: the copy is made by writing this form and reading
// it back.
void ConvertSampleTypeBatchAction::SaveSettingsAsPropList(PropList& list) const
{
    zvaudiofilterhost::PresetData preset(list);
    SaveSettingsAsPreset(preset);
}

bool ConvertSampleTypeBatchAction::LoadSettingsFromPrefs()
{
    const auto preset = PresetManager::Get().GetLastSettingsForID(kPresetID);
    // No last-used settings yet: false, and the action keeps the settings it has.
    if (!preset || preset->IsEmpty())
        return false;
    return LoadSettingsFromPreset(*preset);
}

void ConvertSampleTypeBatchAction::SaveSettingsToPrefs() const
{
    PresetManager& presets = PresetManager::Get();
    const auto preset = presets.GetLastSettingsForID(kPresetID);
    if (!preset)
        return;
    // Writes into the preset the manager returned, replacing its content. The name is then set to
    // the custom one, because the values come from this action and not from a named preset.
    SaveSettingsAsPreset(*preset);
    presets.SetLastPresetNameForID(kPresetID, PresetManager::GetCustomPresetName());
}

// Predicts the format the document would get, with a kept rate where others refer to it.
// `referenced` tells that there are referrers, and `rateKept` that they really held back a rate
// change. Both are reset first, so they are valid for a null document too, which gives a default
// format.
hbe::AudioFormat GetAudioFormatForDoc(boost::intrusive_ptr<WaveDocument> document,
                                      const ConvertSampleTypeBatchAction& action, bool checkReferrers,
                                      bool& referenced, bool& rateKept)
{
    referenced = false;
    rateKept = false;
    if (!document)
        return {};
    hbe::AudioFormat current;
    if (const boost::intrusive_ptr<WaveAsset> asset = document->GetWaveAsset())
        asset->GetAudioFormat(current);
    hbe::AudioFormat result = action.GetResultingFormat(current);
    if (checkReferrers && !DocumentManager::Get().FindDocumentReferrers(document, true).empty()) {
        referenced = true;
        // Compared before the rate is put back, or the two would be equal and the flag never set.
        // For a referenced 48000 Hz document and a target of 44100 Hz, rateKept becomes true and
        // the result goes back to 48000 Hz.
        rateKept = result.GetSampleRate() != current.GetSampleRate();
        result.SetSampleRate(current.GetSampleRate());
    }
    return result;
}

// Collects the distinct predicted formats of the documents. Formats that the set's comparison
// treats as equal appear once, so the result can be smaller than the list, and it is empty for no
// documents.
std::set<hbe::AudioFormat, hbe::AudioFormatSimpleCompare>
GetAudioFormatsForDocs(const std::vector<boost::intrusive_ptr<WaveDocument>>& documents,
                       const ConvertSampleTypeBatchAction& action, bool checkReferrers, bool& anyRateKept)
{
    anyRateKept = false;
    std::set<hbe::AudioFormat, hbe::AudioFormatSimpleCompare> formats;
    for (const auto& document : documents) {
        bool referenced = false, rateKept = false;
        formats.insert(GetAudioFormatForDoc(document, action, checkReferrers, referenced, rateKept));
        // Accumulated over the loop, so one document with a kept rate is enough to set the flag
        // and later ones can't clear it.
        anyRateKept = anyRateKept || rateKept;
    }
    return formats;
}

} // namespace app

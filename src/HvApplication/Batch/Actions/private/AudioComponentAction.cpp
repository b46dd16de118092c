/*
 * Runs one audio effect as a step of a batch chain: the step holds the effect's component ID, a
 * property list of its settings and optional channel maps, and applies them to a waveform
 * document. The settings come from a live filter, a saved list or the last-used presets, and each
 * of these routes marks them as not yet converted. ExecuteOnDocument maps an older component ID to
 * its present one, builds the filter, fits it to the document's format and selection, converts the
 * settings if needed and hands the filter to the document. Subclasses join in through
 * LoadAdditionalSettings, just before the effect is applied.
 */
#include "Batch/Actions/AudioComponentAction.h"

#include <string>
#include <vector>

#include "Batch/Actions/BatchActionManager.h"
#include "Localization/LocString.h"
#include "Preferences/PresetManager.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioFormat.h"
#include "hbe/LegacyEffects.h"
#include "hvc/components/ComponentIDs.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/AudioFilterDescriptorManager.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"
#include "zvaudiofilterhost/PresetData.h"
#include "zvcore/proplist/PropListUtils.h"

namespace app {

const zvcore::UTF16String AudioComponentAction::kID = u"AudioComponent";

namespace {

using zvcore::proplist::PropList;
using zvaudiofilterhost::AudioFilter;

// Reads kID while the statics are being initialized, so kID must stay defined above it: statics of
// one file are set up from top to bottom.
const BatchActionManager::Registration kRegistration(AudioComponentAction::kID, &AudioComponentAction::Create);

// Both key names are part of the saved form. Renaming one makes lists saved earlier fail in
// LoadSettingsFromPropList.
const std::string kIDKey = "ID";
const std::string kSettingsKey = "Settings";
constexpr int32_t kBlockSize = 2048;

/// `to` becomes a deep copy of `from`, through the text form.
void CopyList(const PropList& from, PropList& to)
{
    std::string text;
    zvcore::proplist::utils::WritePropList(from, text);
    // Text that does not read back leaves `to` empty, not half filled.
    if (!zvcore::proplist::utils::ReadPropList(text, to))
        to.Clear();
}

bool IsGeneratorID(const zvcore::UTF16String& id)
{
    return id == hvc::components::kNoiseComponentID || id == hvc::components::kSpeechComponentID ||
           id == hvc::components::kTonesComponentID;
}

} // namespace

zvcore::UTF16String GetMappedComponentID(const zvcore::UTF16String& id)
{
    // An empty result means the ID has no newer counterpart. The ID itself then comes back, so a
    // caller detects a mapping by comparing the result with what it passed in.
    const zvcore::UTF16String mapped = hbe::effects::GetMappedLegacyFilterID(id);
    return mapped.empty() ? id : mapped;
}

// `id` names the kind of step and goes to the base; the effect to run is in componentID_, which is
// set separately.
AudioComponentAction::AudioComponentAction(const zvcore::UTF16String& id) : BatchAction(id)
{
    InitializeDisplayString();
}

AudioComponentAction::~AudioComponentAction() = default;

boost::intrusive_ptr<BatchAction> AudioComponentAction::Create() { return new AudioComponentAction(kID); }

// Leaves settings_ and converted_ as they are: settings for the new effect have to be given
// through SetComponentSettings, which also resets the conversion mark.
void AudioComponentAction::SetComponentID(const zvcore::UTF16String& id)
{
    if (&id != &componentID_)
        componentID_ = id;
    InitializeDisplayString();
}

void AudioComponentAction::GetComponentSettings(PropList& out) const { CopyList(settings_, out); }

void AudioComponentAction::SetComponentSettings(const PropList& settings)
{
    if (&settings != &settings_)
        CopyList(settings, settings_);
    // The new settings may be in the form of an older effect, so the next ExecuteOnDocument has to
    // consider converting them again.
    converted_ = false;
}

void AudioComponentAction::SetChannelMaps(const zvmediatypes::ChannelMap* first, const zvmediatypes::ChannelMap* second)
{
    channelMaps_[0] = first ? *first : zvmediatypes::ChannelMap();
    channelMaps_[1] = second ? *second : zvmediatypes::ChannelMap();
    // Maps count as custom only as a pair. With either one null the flag is false, and
    // ExecuteOnDocument works out both maps from the file's layout.
    customChannelMaps_ = first && second;
}

void AudioComponentAction::InitializeFromAudioComponent(const AudioFilter& filter)
{
    PropList saved;
    zvaudiofilterhost::PresetData preset(saved);
    filter.SaveSettings(preset);
    componentID_ = filter.GetID();
    InitializeDisplayString();
    CopyList(saved, settings_);
    converted_ = false;
    // Default maps are not recorded, so that a step taken from a stereo file can get a fresh best
    // fit on a mono one. If either map is not the default, both are stored and replayed as they
    // are.
    if (filter.IsChannelMapDefault(AudioFilter::kChannelMap_Input) && filter.IsChannelMapDefault(AudioFilter::kChannelMap_Output))
        SetChannelMaps(nullptr, nullptr);
    else
        SetChannelMaps(&filter.GetChannelMap(AudioFilter::kChannelMap_Input),
                       &filter.GetChannelMap(AudioFilter::kChannelMap_Output));
}

bool AudioComponentAction::LoadSettingsFromPropList(const PropList& list)
{
    // The ID is read straight into componentID_, so it stays changed even when "Settings" is
    // missing and the load fails. That is why the display string is rebuilt on both paths.
    const bool haveID = list.GetValue(kIDKey, componentID_);
    if (const PropList* settings = list.GetSubList(kSettingsKey); haveID && settings) {
        SetComponentSettings(*settings);
        InitializeDisplayString();
        return true;
    }
    InitializeDisplayString();
    return false;
}

void AudioComponentAction::SaveSettingsAsPropList(PropList& list) const
{
    list.Clear();
    list.SetValue(kIDKey, componentID_);
    if (PropList* settings = list.NewSubList(kSettingsKey))
        GetComponentSettings(*settings);
}

bool AudioComponentAction::LoadSettingsFromPrefs()
{
    if (componentID_.empty())
        return false;
    const boost::intrusive_ptr<zvaudiofilterhost::PresetData> stored = PresetManager::Get().GetLastSettingsForID(componentID_);
    if (!stored || stored->IsEmpty())
        return false;
    zvaudiofilterhost::PresetData(settings_).SetDataFromExistingPreset(*stored);
    converted_ = false;
    return true;
}

void AudioComponentAction::SaveSettingsToPrefs() const
{
    // Empty settings are not stored, so they can't wipe the last-used ones.
    if (componentID_.empty() || settings_.IsEmpty())
        return;
    PresetManager& presets = PresetManager::Get();
    const boost::intrusive_ptr<zvaudiofilterhost::PresetData> stored = presets.GetLastSettingsForID(componentID_);
    if (!stored)
        return;
    // The view is over our own list; the store only reads from it.
    stored->SetDataFromExistingPreset(zvaudiofilterhost::PresetData(const_cast<PropList&>(settings_)));
    presets.SetLastPresetNameForID(componentID_, PresetManager::GetCustomPresetName());
}

// Hook for steps that carry data besides the settings. It runs after the filter has taken its
// settings and before it is applied; returning false cancels the step.
bool AudioComponentAction::LoadAdditionalSettings(boost::intrusive_ptr<AudioFilter>, boost::intrusive_ptr<WaveDocument>)
{
    return true;
}

void AudioComponentAction::InitializeDisplayString()
{
    // Looked up by the mapped ID, so a step that still holds an older ID shows the name of the
    // effect that will really run.
    const zvaudiofilterhost::AudioFilterDescriptor* descriptor =
        zvaudiofilterhost::AudioFilterDescriptorManager::GetInstance().GetComponentDescriptorForID(
            GetMappedComponentID(componentID_));
    if (!descriptor) {
        SetDisplayString(GetLocString("$$$/app/batch/AudioComponentAction/GenericUnknown=Effect: (unknown)"));
        return;
    }
    const char* pattern = "$$$/app/batch/AudioComponentAction/GenericTemplate=Effect: @0";
    zvcore::UTF16String name = descriptor->GetName();
    // The descriptor's name is compared with the localized title, and this effect is shown without
    // the "Effect: " prefix that others get.
    if (name == GetLocString("$$$/AudioComponents/FrequencyBandSplitterTitle=Frequency Band Splitter"))
        pattern = "$$$/app/batch/AudioComponentAction/GenericTemplateForFrequencySpliter=@0";
    else if (name == u"DeEsser")
        name = GetLocString("$$$/app/batch/AudioComponentAction/DeEsser=DeEsser");
    SetDisplayString(zvcore::utility::ReplaceInString(GetLocString(pattern), name));
}

bool AudioComponentAction::ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document)
{
    if (!document)
        return false;
    const zvcore::UTF16String mappedID = GetMappedComponentID(componentID_);
    const bool mapped = mappedID != componentID_;
    const boost::intrusive_ptr<AudioFilter> filter = zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(mappedID);
    if (!filter)
        return false;

    hbe::AudioFormat format;
    document->GetAudioFormat(format);
    const zvmediatypes::AudioChannelLayout& layout = format.GetChannelLayout();
    const std::vector<zvmediatypes::AudioChannelLayout> offered{layout};
    // The file's layout is offered for both input and output. This must come before
    // GetBusConfiguration below, which reads the buses that the best-fit maps are built for.
    filter->RequestIOConfiguration(offered, offered);

    const zvaudiofilterhost::AudioFilterDescriptor* descriptor =
        zvaudiofilterhost::AudioFilterDescriptorManager::GetInstance().GetComponentDescriptorForID(mappedID);
    bool applicable = descriptor != nullptr;
    if (customChannelMaps_) {
        filter->SetChannelMap(channelMaps_[0], AudioFilter::kChannelMap_Input);
        filter->SetChannelMap(channelMaps_[1], AudioFilter::kChannelMap_Output);
    } else {
        std::vector<zvmediatypes::AudioChannelLayout> inputs, outputs;
        filter->GetBusConfiguration(inputs, outputs);
        const zvmediatypes::ChannelMap input = AudioFilter::BuildBestFitChannelMap(inputs, layout);
        const zvmediatypes::ChannelMap output = AudioFilter::BuildBestFitChannelMap(outputs, layout);
        // A map without assignments connects no channel of the file to the effect, so the effect
        // can't be applied to this layout.
        if (input.GetNumberOfAssignments() == 0 || output.GetNumberOfAssignments() == 0) {
            applicable = false;
        } else {
            filter->SetChannelMap(input, AudioFilter::kChannelMap_Input);
            filter->SetChannelMap(output, AudioFilter::kChannelMap_Output);
        }
    }
    filter->SetChannelMapTargetChannelLayout(layout);
    filter->SetUseChannelMap(true);

    if (!applicable) {
        // The alert is left out while the document is busy; the step fails either way.
        if (!document->IsBusy()) {
            const zvcore::UTF16String message =
                descriptor ? zvcore::utility::ReplaceInString(
                                 GetLocString("$$$/app/AudioComponentAction/UnsupportedChannelsWithName='@0' cannot be applied to this file"),
                                 descriptor->GetName())
                           : GetLocString("$$$/app/AudioComponentAction/UnsupportedChannels=The effect cannot be applied to this file");
            document->CreateAlert(message, Document::kAlertType_Error, false);
        }
        return false;
    }

    // With nothing selected the effect covers the whole file. Generators keep the empty selection.
    // This must precede the reads of the selection below, which go to the filter.
    if (document->GetSelectionLength() == 0 && !IsGeneratorID(componentID_))
        document->SetTimeSelection(0, document->GetDuration(), kCTISync_Always, true);

    const double rate = double(format.GetSampleRate());
    filter->SetSampleRate(float(rate));
    filter->SetSelectionLeft(double(document->GetSelectionLeft()));
    const int64_t selection = document->GetSelectionLength();
    const int64_t duration = document->GetDuration();
    // A selection gives the length. Without one it is the file's duration, and for an empty file
    // ten seconds: at 44100 Hz that is 441000 samples.
    filter->SetCurrentDuration(selection != 0 ? double(selection) : duration > 0 ? double(duration) : 10.0 * rate);
    filter->SetBlockSize(kBlockSize);

    // A view over settings_, not a copy: the conversion below changes settings_, and LoadSettings
    // then reads the converted values through this view.
    zvaudiofilterhost::PresetData preset(settings_);
    // The conversion needs the older ID, so componentID_ is replaced after it. The step keeps the
    // new ID and settings from then on, and converted_ prevents converting the same settings
    // twice.
    if (mapped && !converted_) {
        hbe::effects::ConvertPresetDataForMappedLegacy(componentID_, settings_);
        componentID_ = mappedID;
        converted_ = true;
    }
    if (!filter->LoadSettings(preset))
        return false;
    if (!LoadAdditionalSettings(filter, document))
        return false;
    document->ApplyAudioComponent(filter);
    return true;
}

} // namespace app

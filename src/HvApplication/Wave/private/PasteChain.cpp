/*
 * Steps of the chain never refer to each other: each takes its input from the shared holder when
 * it starts and stores its output there when it completes, so the order in which they run decides
 * what each one sees. The reactions recognise a step by its dynamic type and ignore other
 * operations. The remaining functions prepare what travels beside the audio, namely markers,
 * playlist items and lengths, and read the preferences that steer this. A rate of 0 stands for an
 * unknown rate throughout and turns the rescaling off.
 */
#include "PasteChain.h"

#include <map>

#include <boost/bind/bind.hpp>

#include "Asset/WaveAsset.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Localization/LocString.h"
#include "Preferences/ApplicationSettings.h"
#include "Wave/MultiOperationDataManager.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ChannelMappingRenderOperation.h"
#include "hbe/ConvertSampleTypeRenderOperation.h"
#include "hbe/afs/VirtualAudioFile.h"

namespace app {

namespace {

// Signal groups run in ascending order, so a completion connected in a higher group finds the
// holder already updated.
constexpr int kChainGroup = 50;

boost::intrusive_ptr<hbe::AudioSourceSequence> SequenceOf(const hbe::AudioSelection& audio)
{
    return hbe::AudioSourceSequence::Create(zvcore::UTF16String(), audio, pliox::kAudioSampleType_32BitFloat);
}

// The input is set at the start and not when the step is created, because a second step's input
// does not exist until the first has finished.
void OnStepStarted(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                   boost::intrusive_ptr<MultiOperationDataManager> holder)
{
    if (auto* conversion = dynamic_cast<hbe::ConvertSampleTypeRenderOperation*>(operation.get()))
        conversion->SetAudioSourceSequence(SequenceOf(holder->GetSelection()));
    else if (auto* mapping = dynamic_cast<hbe::ChannelMappingRenderOperation*>(operation.get()))
        mapping->SetAudioSourceSequence(SequenceOf(holder->GetSelection()));
}

void OnStepFinished(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                    boost::intrusive_ptr<MultiOperationDataManager> holder)
{
    // A cancelled or failed step leaves the holder with the audio it had before, so its content
    // alone does not tell whether the step succeeded.
    if (!operation || operation->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed)
        return;
    hbe::AudioSelection output;
    if (auto* conversion = dynamic_cast<hbe::ConvertSampleTypeRenderOperation*>(operation.get()))
        conversion->GetAudioData(output);
    else if (auto* mapping = dynamic_cast<hbe::ChannelMappingRenderOperation*>(operation.get()))
        mapping->GetAudioData(output);
    else
        return;
    hbe::AudioSelection replaced;
    hbe::CopySelection(output, replaced);
    holder->SetSelection(std::move(replaced));
}

} // namespace

void CloneMarkersAndPlayListItems(const hbe::MarkerList& markers, const hbe::PlayListItemList& items,
                                  hbe::MarkerList& markersOut, hbe::PlayListItemList& itemsOut)
{
    // The outputs are emptied before the inputs are read, so they must not be the same lists as
    // the inputs.
    markersOut.clear();
    itemsOut.clear();
    markersOut.reserve(markers.size());
    itemsOut.reserve(items.size());
    // Items refer to markers by pointer, so the source marker's address is the key. Two items on
    // one marker, with loop counts 2 and 5, end up on the same clone.
    std::map<const hbe::Marker*, boost::intrusive_ptr<hbe::Marker>> clones;
    for (const auto& marker : markers) {
        if (!marker)
            continue;
        boost::intrusive_ptr<hbe::Marker> clone = marker->Clone();
        markersOut.push_back(clone);
        clones[marker.get()] = clone;
    }
    if (clones.empty())
        return;
    for (const auto& item : items) {
        if (!item)
            continue;
        const auto found = clones.find(item->GetMarker().get());
        // Null markers are not entered in the map, so an item without a marker is dropped here
        // too.
        if (found != clones.end())
            itemsOut.push_back(new hbe::PlayListItem(found->second, item->GetNumLoops()));
    }
}

void RescaleMarkers(hbe::MarkerList& markers, int32_t fromRate, int32_t toRate)
{
    if (fromRate == toRate || fromRate == 0 || toRate == 0)
        return;
    // The markers are changed in place: pass clones, or the clipboard's own markers move.
    const double ratio = double(toRate) / double(fromRate);
    for (const auto& marker : markers) {
        // Start and length are truncated separately, so the end can fall a sample short. From
        // 48000 to 24000, start 1001 and length 1001 both become 500, ending at 1000, while the
        // old end 2002 would scale to 1001.
        if (marker)
            marker->SetStartAndLength(int64_t(double(marker->GetStart()) * ratio),
                                      int64_t(double(marker->GetLength()) * ratio), false);
    }
}

int64_t ConvertLengthToRate(int64_t length, int32_t fromRate, int32_t toRate)
{
    if (fromRate == toRate || fromRate <= 0 || toRate <= 0)
        return length;
    // Multiplying before dividing keeps whole results exact: 44100 samples at 44100 become 48000
    // at 48000. RescaleMarkers forms the ratio first, so the two can differ by one sample.
    return int64_t(double(length) * double(toRate) / double(fromRate));
}

int32_t GetFirstEntrySampleRate(const hbe::AudioSelection& audio)
{
    // The 0 for an empty selection makes RescaleMarkers and ConvertLengthToRate leave their input
    // unchanged.
    return audio.empty() ? 0 : int32_t(audio.begin()->second.GetSampleRate());
}

boost::intrusive_ptr<hbe::AsyncOperation> CreateSampleRateConversion(const WaveAsset& asset,
                                                                     const hbe::AudioSelection& audio,
                                                                     const zvcore::UTF16String& progress,
                                                                     const zvcore::UTF16String& description)
{
    // These values stand when the preferences hold none.
    double quality = 50.0;
    bool prePostFilter = true;
    ApplicationSettings& settings = ApplicationSettings::Get();
    settings.GetValue<double>(kSection_RootPrefsData, kPref_Data_ResampleQuality, quality,
                              ApplicationSettings::ApplicationSettingsFile);
    settings.GetValue<bool>(kSection_RootPrefsData, kPref_Data_ResamplePrePostFilter, prePostFilter,
                            ApplicationSettings::ApplicationSettingsFile);

    hbe::AudioFormat target;
    asset.GetAudioFormat(target);
    // The copied audio keeps its own channels here; a mapping step, if any, follows.
    if (boost::intrusive_ptr<hbe::AudioSourceSequence> layoutOnly = SequenceOf(audio)) {
        target.SetChannelLayout(layoutOnly->GetAudioFormat().GetChannelLayout());
    }

    // Only the rate comes from the asset: a mono clip at 44100 bound for a stereo asset at 48000
    // leaves this step as mono at 48000.
    hbe::ConvertSampleTypeParameters parameters;
    parameters.targetSampleRate = target.GetSampleRate();
    parameters.targetBitDepth = 32;
    parameters.targetChannelLayout = target.GetChannelLayout();
    parameters.quality = quality;
    parameters.prePostFilter = prePostFilter;
    parameters.dither = false;
    return new hbe::ConvertSampleTypeRenderOperation(
        GetLocString("$$$/app/WaveDocument/ConvertSampleTypeHistory=Convert Sample Type"), progress, description,
        nullptr, parameters, false, nullptr);
}

void ConnectChainStep(const boost::intrusive_ptr<hbe::AsyncOperation>& step,
                      const boost::intrusive_ptr<MultiOperationDataManager>& holder)
{
    using boost::placeholders::_1;
    // Each bind stores its own reference to the holder, which therefore lives at least as long as
    // these connections. Steps of one chain must be given the same holder.
    step->ConnectToProcessingStartedSignal(boost::bind(&OnStepStarted, _1, holder), kChainGroup);
    step->ConnectToProcessingFinishedSignal(boost::bind(&OnStepFinished, _1, holder), kChainGroup);
}

bool AreMarkersIncludedInCutCopy()
{
    bool include = true;
    ApplicationSettings::Get().GetValue<bool>(kSection_RootPrefsData, kPref_Data_IncludeMarkersInCutCopy, include,
                                              ApplicationSettings::ApplicationSettingsFile);
    return include;
}

} // namespace app

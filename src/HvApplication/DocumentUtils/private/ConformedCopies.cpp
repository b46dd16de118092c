/*
 * Turns a waveform document into an export operation that writes a converted or partial copy. Each
 * path ends in a local ExportController that is first given all its settings and then asked for
 * the operation. QueueConformToFormat builds its parameters from the asset's format and the
 * preferences, runs through both CreateConformNewWaveDocumentOperation overloads and queues the
 * result itself. The other functions hand the operation back unstarted, so queueing it is up to
 * their caller.
 */
#include "DocumentUtils/DocumentUtils.h"

#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Export/ExportController.h"
#include "Preferences/ApplicationSettings.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceChannel.h"
#include "hbe/ConvertSampleTypeParameters.h"
#include "hbe/PlioxHost.h"
#include "zvcore/filesupport/File.h"

namespace app::DocumentUtils {

namespace {

/// Bits per sample of the stored sample type; 0 (keep the source's) for any other.
int32_t BitDepthOf(pliox::AudioSampleType type)
{
    switch (type) {
    case pliox::kAudioSampleType_8Bit: return 8;
    case pliox::kAudioSampleType_16Bit: return 16;
    case pliox::kAudioSampleType_24Bit: return 24;
    case pliox::kAudioSampleType_32BitFloat: return 32;
    default: return 0;
    }
}

/// The file of the document's asset: the export controller writes the copy from it.
zvcore::filesupport::File FileOf(const WaveAsset& asset)
{
    // An asset without a specifier gives a default-constructed File, which the callers pass to
    // CreateExportOperation without testing it.
    boost::intrusive_ptr<AssetSpecifier> specifier = asset.GetAssetSpecifier();
    return specifier ? zvcore::filesupport::File(specifier->GetPath()) : zvcore::filesupport::File();
}

// Using the handler of the document's own file keeps the copy in the same file format. A missing
// asset or specifier gives a default-constructed handler ID instead.
hbe::PlioxHandlerID HandlerOf(WaveDocument& document)
{
    boost::intrusive_ptr<Asset> asset = document.GetAsset();
    boost::intrusive_ptr<AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
    return specifier ? specifier->GetPlioxHandlerID() : hbe::PlioxHandlerID();
}

} // namespace

void QueueConformToFormat(WaveDocumentPtr document, int sampleRate)
{
    // The caller gets no result: a null document, a missing asset, no operation and a refused
    // queue request all end quietly.
    boost::intrusive_ptr<WaveAsset> asset = document ? document->GetWaveAsset() : nullptr;
    if (!asset)
        return;
    hbe::AudioFormat format;
    asset->GetAudioFormat(format);
    // 50.0 and true are the values used unless GetValue writes over them.
    double quality = 50.0;
    bool prePostFilter = true;
    ApplicationSettings& settings = ApplicationSettings::Get();
    const ApplicationSettings::SettingsFileSpecifier file = ApplicationSettings::ApplicationSettingsFile;
    settings.GetValue(kSection_RootPrefsData, kPref_Data_ResampleQuality, quality, file);
    settings.GetValue(kSection_RootPrefsData, kPref_Data_ResamplePrePostFilter, prePostFilter, file);

    hbe::ConvertSampleTypeParameters parameters;
    parameters.targetSampleRate = sampleRate;
    // Depth and channel layout come from the present format, so only the rate is asked to change:
    // a 24-bit stereo document conformed to 48000 asks for 48000, 24 and the same stereo layout.
    parameters.targetBitDepth = BitDepthOf(format.GetSampleType());
    parameters.targetChannelLayout = format.GetChannelLayout();
    parameters.quality = quality;
    parameters.prePostFilter = prePostFilter;
    // The sample type is kept, so there is no reduction in bit depth that dither would have to
    // mask.
    parameters.dither = false;
    OperationPtr operation = CreateConformNewWaveDocumentOperation(document, parameters);
    if (!operation)
        return;
    // The asset keeps the books of the job, the operation itself is the queue's: listed only once
    // queued, or a refused job would keep the document busy for good.
    if (hbe::AsyncQueueManager::Queue(operation, hbe::AsyncQueueManager::kQueue_Normal))
        asset->StartNewJob(operation);
}

OperationPtr CreateConformNewWaveDocumentOperation(WaveDocumentPtr document,
                                                   const hbe::ConvertSampleTypeParameters& parameters)
{
    // The other overload tests for null too, but HandlerOf(*document) is evaluated before that
    // call, so the test is also needed here.
    if (!document)
        return nullptr;
    return CreateConformNewWaveDocumentOperation(document, parameters, HandlerOf(*document));
}

OperationPtr CreateConformNewWaveDocumentOperation(WaveDocumentPtr document,
                                                   const hbe::ConvertSampleTypeParameters& parameters,
                                                   const hbe::PlioxHandlerID& handler)
{
    boost::intrusive_ptr<WaveAsset> asset = document ? document->GetWaveAsset() : nullptr;
    if (!asset)
        return nullptr;
    ExportController controller(document, asset, true);
    controller.SetMetadataInclusion(true);
    controller.SetFileConversionSettings(parameters);
    controller.SetFilterID(handler);
    controller.SetExecuteWithoutUndo(true);
    // The call needs a string for its message, but the text is dropped on return. A caller sees a
    // failure only as a null operation.
    zvcore::UTF16String message;
    return controller.CreateExportOperation(FileOf(*asset), message);
}

OperationPtr CreateConformNewWaveDocumentForSelectionOperation(WaveDocumentPtr document, const ChannelMap& channels,
                                                               int64_t start, int64_t length, bool selection)
{
    boost::intrusive_ptr<WaveAsset> asset = document ? document->GetWaveAsset() : nullptr;
    if (!asset)
        return nullptr;
    // Unlike the conform path, this one sets no conversion settings, which is what leaves the
    // audio unconverted.
    ExportController controller(document, asset, true);
    controller.SetMetadataInclusion(true);
    controller.SetFilterID(HandlerOf(*document));
    controller.SetExecuteWithoutUndo(true);
    // Range and channel map are passed on as given; nothing here checks them against the length or
    // the channels of the audio.
    controller.SetSelectionToExport(start, length, selection);
    controller.SetChannelsToExport(channels);
    zvcore::UTF16String message;
    return controller.CreateExportOperation(FileOf(*asset), message);
}

} // namespace app::DocumentUtils

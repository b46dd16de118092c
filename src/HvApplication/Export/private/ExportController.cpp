#include "Export/ExportController.h"

#include <utility>

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "Asset/WaveAssetOriginalInfo.h"
#include "AudioFileExportOperation.h"
#include "Document/Document.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Metadata/MetadataEditor.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/InjectXmpOperation.h"
#include "hbe/XmpMetadata.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AudioSourceChannel.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ExportAudioOperation.h"
#include "hbe/PlioxAudioFileSettings.h"
#include "zvcore/filesupport/File.h"

namespace app {

namespace {

ExportController::OperationMaker& Maker()
{
    static ExportController::OperationMaker maker;
    return maker;
}

/// The handler that writes a wave asset back by default: the one its file was read with when it
/// can write, else the native WAVE handler.
hbe::PlioxHandlerID DefaultHandler(const WaveAsset& asset)
{
    boost::intrusive_ptr<hbe::PlioxAudioFileSettings> settings = asset.GetOriginalInfo()->GetSettings();
    if (settings && settings->GetHandlerID().handlerID != zvcore::utility::Guid() &&
        hbe::PlioxHost::Instance().CanExport(settings->GetHandlerID()))
        return settings->GetHandlerID();
    return hbe::PlioxHandlerID(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave));
}

zvcore::UTF16String NoExporterText()
{
    return GetLocString("$$$/app/ExportController/NoExporter=No exporter is available for this document.");
}

/// The packet written with the audio: the asset's metadata with its markers written in, cut to
/// the exported range.
boost::intrusive_ptr<hbe::XmpMetadata> BuildExportXmp(const ExportController::Settings& settings, WaveAsset& asset,
                                                      int32_t rate)
{
    const boost::intrusive_ptr<Metadata> metadata = settings.includeMetadata ? asset.GetMetadata() : nullptr;
    const boost::intrusive_ptr<Metadata> clone = metadata ? metadata->Clone() : nullptr;
    if (!clone)
        return nullptr;
    if (settings.exportingSelection)
        if (const boost::intrusive_ptr<MetadataEditor> editor = clone->GetEditor())
            if (const auto crop =
                    editor->CreateCropAction(settings.rangeStart, settings.rangeLength, asset.GetDuration(), rate))
                crop->Redo();
    clone->UpdateXMPFromMarkers(rate);
    return clone->GetXmpMetadata();
}

/// What a finished write tells the document: a complete save of its own audio makes the file its
/// saved state, and the document announces the end either way.
void OnAudioFileExportFinished(const boost::intrusive_ptr<WaveDocument>& document,
                               const boost::intrusive_ptr<hbe::AsyncOperation>& operation)
{
    const auto* save = dynamic_cast<const hbe::ExportAudioOperation*>(operation.get());
    const bool success = save && operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed &&
                         save->DidSaveComplete();
    if (success && (save->GetExportType() == 1 || save->GetExportType() == 2))
        document->SaveAsCompletion(zvcore::filesupport::File(save->GetFileName()));
    document->OnExportFinished(success);
}

/// The controller's own writer: the waveform document's audio (its channels and range as chosen)
/// written by the back end's file writer in the type of the chosen handler.
ExportController::OperationPtr BuildAudioFileExport(const ExportController::Settings& settings,
                                                    const zvcore::filesupport::File& target,
                                                    zvcore::UTF16String& message)
{
    const boost::intrusive_ptr<WaveAsset> asset(dynamic_cast<WaveAsset*>(settings.asset.get()));
    const boost::intrusive_ptr<WaveDocument> document(dynamic_cast<WaveDocument*>(settings.document.get()));
    boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = asset ? asset->GetAudioSourceSequence(false) : nullptr;
    if (!asset || !document || !sequence) {
        message = NoExporterText();
        return nullptr;
    }
    hbe::AudioFileWriteSettings write;
    if (!hbe::PlioxHost::Instance().GetExportFileType(settings.filterID, write.type)) {
        message = GetLocString("$$$/app/ExportController/CannotWriteFormat=Files of this format cannot be written.");
        return nullptr;
    }
    if (settings.doingFileConversion && settings.fileConversionSettings.DoesSequenceNeedConversion(sequence)) {
        message = GetLocString(
            "$$$/app/ExportController/CannotConvert=The audio cannot be converted to another format while it is written.");
        return nullptr;
    }
    if (!settings.channelsToExport.empty() && int(settings.channelsToExport.size()) != sequence->GetChannelCount())
        sequence = hbe::AudioSourceSequence::CreateByCopy(sequence, settings.channelsToExport, true);
    // Always a copy: the worker writes audio that the document's edits no longer reach.
    const int64_t start = settings.exportingSelection ? settings.rangeStart : 0;
    const int64_t length = settings.exportingSelection ? settings.rangeLength : (sequence ? sequence->GetDuration() : 0);
    if (!sequence || start < 0 || length < 0 || length > sequence->GetDuration() - start) {
        message = GetLocString("$$$/app/ExportController/NoRange=The range to export lies outside the audio.");
        return nullptr;
    }
    sequence = hbe::AudioSourceSequence::CreateByCopy(sequence, start, start + length);
    const boost::intrusive_ptr<WaveAssetOriginalInfo> original = asset->GetOriginalInfo();
    const boost::intrusive_ptr<hbe::PlioxAudioFileSettings> originalSettings = original ? original->GetSettings() : nullptr;
    const bool newMediaFile = !originalSettings || !(originalSettings->GetHandlerID() == settings.filterID);
    const boost::intrusive_ptr<app::exporter::AudioFileExportOperation> operation(
        new app::exporter::AudioFileExportOperation(
            GetLocString("$$$/app/export/SaveFileProgress=Saving..."),
            GetLocString("$$$/app/export/SaveFileDescription=Save"), sequence, write, target.FullPath(),
            settings.filterID, 2, newMediaFile, BuildExportXmp(settings, *asset, sequence->GetSampleRate())));
    operation->ConnectToProcessingFinishedSignal(
        [asset](boost::intrusive_ptr<hbe::AsyncOperation> job) { asset->OnExportFinished(std::move(job)); }, 50);
    operation->ConnectToProcessingFinishedSignal(
        [document](boost::intrusive_ptr<hbe::AsyncOperation> job) { OnAudioFileExportFinished(document, job); }, 50);
    message.clear();
    return operation;
}

} // namespace

void ExportController::SetOperationMaker(OperationMaker maker) { Maker() = std::move(maker); }

ExportController::ExportController(boost::intrusive_ptr<Document> document, boost::intrusive_ptr<Asset> asset,
                                   bool isSaveAs)
{
    if (!asset)
        return;
    settings_ = std::make_unique<Settings>();
    settings_->document = std::move(document);
    settings_->isSaveAs = isSaveAs;
    if (auto* wave = dynamic_cast<WaveAsset*>(asset.get())) {
        if (boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = wave->GetAudioSourceSequence(false))
            settings_->rangeLength = sequence->GetDuration();
        settings_->filterID = DefaultHandler(*wave);
    }
    settings_->asset = std::move(asset);
}

ExportController::~ExportController() = default;

bool ExportController::SetFilterID(const hbe::PlioxHandlerID& handlerID)
{
    if (!settings_)
        return false;
    settings_->filterID = handlerID;
    return true;
}

hbe::PlioxHandlerID ExportController::GetFilterID() const
{
    return settings_ ? settings_->filterID : hbe::PlioxHandlerID();
}

void ExportController::SetFileConversionSettings(const hbe::ConvertSampleTypeParameters& settings)
{
    if (!settings_)
        return;
    settings_->fileConversionSettings = settings;
    settings_->doingFileConversion = true;
}

const hbe::ConvertSampleTypeParameters& ExportController::GetFileConversionSettings() const
{
    static const hbe::ConvertSampleTypeParameters none;
    return settings_ ? settings_->fileConversionSettings : none;
}

bool ExportController::IsDoingFileConversion() const { return settings_ && settings_->doingFileConversion; }

void ExportController::SetChannelsToExport(const ChannelMap& channels)
{
    if (!settings_)
        return;
    settings_->channelsToExport = channels;
    settings_->exportingSelection = true;
}

void ExportController::SetSelectionToExport(int64_t start, int64_t length, bool passRangeToOperation)
{
    if (!settings_)
        return;
    settings_->rangeStart = start;
    settings_->rangeLength = length;
    settings_->passRangeToOperation = passRangeToOperation;
    settings_->exportingSelection = true;
}

void ExportController::SetMetadataInclusion(bool include)
{
    if (settings_)
        settings_->includeMetadata = include;
}

bool ExportController::GetMetadataInclusion() const { return settings_ && settings_->includeMetadata; }

void ExportController::SetExecuteWithoutUndo(bool withoutUndo)
{
    if (settings_)
        settings_->executeWithoutUndo = withoutUndo;
}

bool ExportController::GetExecuteWithoutUndo() const { return settings_ && settings_->executeWithoutUndo; }

void ExportController::SetForceMetadataOnly(bool metadataOnly)
{
    if (settings_)
        settings_->forceMetadataOnly = metadataOnly;
}

bool ExportController::GetForceMetadataOnly() const { return settings_ && settings_->forceMetadataOnly; }

const ExportController::Settings* ExportController::GetSettings() const { return settings_.get(); }

ExportController::OperationPtr ExportController::CreateExportOperation(const zvcore::filesupport::File& target,
                                                                      zvcore::UTF16String& message)
{
    if (!settings_)
        return nullptr;
    const OperationMaker& maker = Maker();
    if (maker.empty())
        return BuildAudioFileExport(*settings_, target, message);
    return maker(*settings_, target, message);
}

bool ExportController::PerformExport(const zvcore::filesupport::File& target, zvcore::UTF16String& message)
{
    if (!settings_)
        return false;
    OperationPtr operation;
    if (settings_->forceMetadataOnly) {
        const boost::intrusive_ptr<Metadata> metadata = settings_->asset->GetMetadata();
        if (!metadata || !metadata->GetXmpMetadata()) {
            message = GetLocString("$$$/app/ExportController/NoMetadata=The document has no metadata to write.");
            return false;
        }
        operation = new hbe::InjectXmpOperation(
            GetLocString("$$$/app/export/SaveMetadataProgress=Saving Metadata..."),
            GetLocString("$$$/app/export/SaveMetadataDescription=Save Metadata"), target.FullPath(),
            metadata->GetXmpMetadata(), hbe::PlioxHost::GetXmpHandlerIdForPlugin(settings_->filterID));
    } else {
        operation = CreateExportOperation(target, message);
    }
    if (!operation)
        return false;
    settings_->asset->StartNewJob(operation);
    hbe::AsyncQueueManager::Queue(operation, 0);
    return true;
}

bool ExportMetadataOnly(boost::intrusive_ptr<Document> document)
{
    const boost::intrusive_ptr<Asset> asset = document ? document->GetAsset() : nullptr;
    const boost::intrusive_ptr<AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
    if (!specifier || specifier->GetPath().empty())
        return false;
    const boost::intrusive_ptr<ExportController> controller(new ExportController(document, asset, false));
    controller->SetMetadataInclusion(true);
    controller->SetFilterID(specifier->GetPlioxHandlerID());
    controller->SetExecuteWithoutUndo(true);
    controller->SetForceMetadataOnly(true);
    zvcore::UTF16String ignored;
    return controller->PerformExport(zvcore::filesupport::File(specifier->GetPath()), ignored);
}

} // namespace app

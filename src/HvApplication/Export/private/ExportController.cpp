#include "Export/ExportController.h"

#include <algorithm>
#include <utility>

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "Asset/WaveAssetOriginalInfo.h"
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
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocumentSignals.h"
#include "hbe/ConvertSampleTypeRenderOperation.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "hbe/spectral/BitMask.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/PlioxAudioWriter.h"
#include "hbe/PlioxFileWrapper.h"
#include "zvcore/config/UsageLogger.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/utility/FileUtils.h"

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
/// the exported range and moved to the written length when a conversion changes the rate.
boost::intrusive_ptr<hbe::XmpMetadata> BuildExportXmp(const ExportController::Settings& settings, WaveAsset& asset,
                                                      int64_t length, int64_t newLength, int32_t rate, bool cropToRange)
{
    const boost::intrusive_ptr<Metadata> metadata = settings.includeMetadata ? asset.GetMetadata() : nullptr;
    const boost::intrusive_ptr<Metadata> clone = metadata ? metadata->Clone() : nullptr;
    if (!clone)
        return nullptr;
    if (const boost::intrusive_ptr<MetadataEditor> editor = clone->GetEditor()) {
        if (settings.exportingSelection && cropToRange)
            if (const auto crop =
                    editor->CreateCropAction(settings.rangeStart, settings.rangeLength, asset.GetDuration(), rate))
                crop->Redo();
        if (length != newLength)
            if (const auto resample = editor->CreateResampleAction(length, newLength, true, rate))
                resample->Redo();
    }
    clone->UpdateXMPFromMarkers(rate);
    return clone->GetXmpMetadata();
}

/// [start, start + length) of the sequence with the sequence repeating before and after itself,
/// as a looped clip plays it; null for an empty sequence or a negative length.
boost::intrusive_ptr<hbe::AudioSourceSequence> LoopFilled(const boost::intrusive_ptr<hbe::AudioSourceSequence>& source,
                                                          int64_t start, int64_t length)
{
    const int64_t period = source->GetDuration();
    if (period <= 0 || length < 0)
        return nullptr;
    const boost::intrusive_ptr<hbe::AudioSourceSequence> filled =
        hbe::AudioSourceSequence::CreateEmpty(u"", source->GetAudioFormat());
    int64_t from = start % period;
    if (from < 0)
        from += period;
    // Whole periods share their blocks: the fill costs a few references per repeat.
    for (int64_t done = 0; done < length;) {
        const int64_t count = std::min(period - from, length - done);
        hbe::AudioSelection piece;
        if (!source->CopyAllBlocksInTimeRange(piece, from, from + count))
            return nullptr;
        hbe::SetStartOffsetOfSelection(piece, done);
        if (!filled->AddAudio(piece, true))
            return nullptr;
        done += count;
        from = 0;
    }
    return filled;
}

const char* UsageKind(int exportType)
{
    switch (exportType) {
    case 1: return "Save";
    case 2: return "Save As";
    case 3: return "Export";
    case 4: return "Export OMF";
    default: return "Unknown Export";
    }
}

/// The converted audio becomes the audio the export writes.
void OnConversionFinished(const boost::intrusive_ptr<hbe::AsyncOperation>& operation,
                          const boost::intrusive_ptr<hbe::ExportAudioOperation>& exportOperation)
{
    const auto* conversion = dynamic_cast<const hbe::ConvertSampleTypeRenderOperation*>(operation.get());
    if (!conversion || !exportOperation || operation->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed)
        return;
    hbe::AudioSelection audio;
    conversion->GetAudioData(audio);
    boost::intrusive_ptr<hbe::AudioSourceSequence> sequence;
    if (!audio.empty())
        sequence = hbe::AudioSourceSequence::Create(u"", audio, pliox::AudioSampleType(40));
    if (!sequence)
        sequence = hbe::AudioSourceSequence::CreateEmpty(u"", conversion->GetFormat());
    exportOperation->SetAudioSourceSequence(sequence);
}

/// What a finished export tells the document: a complete save makes the file its saved state (a
/// conversion before it becomes the document's too; without metadata its metadata is redacted),
/// warnings become an alert, and the export-finished signals fire either way.
void OnExportOperationFinished(const boost::intrusive_ptr<hbe::AsyncOperation>& operation,
                               const boost::intrusive_ptr<hbe::ExportAudioOperation>& exportOperation,
                               const boost::intrusive_ptr<hbe::AsyncOperation>& conversion,
                               const boost::intrusive_ptr<WaveDocument>& document)
{
    const int type = exportOperation ? exportOperation->GetExportType() : 0;
    if (operation && exportOperation && document) {
        if (const std::shared_ptr<zvcore::config::UsageLogger> logger = zvcore::config::UsageLogger::Get())
            logger->LogEvent("Media", UsageKind(type),
                             zvcore::filesupport::File(exportOperation->GetFileName()).GetExtension(true));
        const bool success = operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed &&
                             exportOperation->DidSaveComplete();
        if (success) {
            if (type == 1 || type == 2) {
                if (conversion) {
                    document->SetExecuteWithoutUndo(exportOperation->GetExecuteWithoutUndo());
                    document->OnConvertSampleTypeProcessComplete(conversion, false);
                    document->SetExecuteWithoutUndo(false);
                }
                boost::intrusive_ptr<hbe::XmpMetadata> written;
                const boost::intrusive_ptr<Asset> asset = document->GetAsset();
                if (!exportOperation->GetXmpMetadata(written) && asset && asset->GetMetadata())
                    if (const boost::intrusive_ptr<MultiUndoer> undoer = document->GetUndoer())
                        if (const auto redact = MetadataEditor(asset->GetMetadata()).CreateMetadataRedactAction())
                            undoer->PostAction(redact);
                document->SaveAsCompletion(zvcore::filesupport::File(exportOperation->GetFileName()));
            }
            const zvcore::UTF16String warnings = exportOperation->GetWarningText();
            if (!warnings.empty())
                document->CreateAlert(
                    zvcore::utility::ReplaceInString(
                        GetLocString("$$$/app/ExportController/FinishedWithWarnings=The operation completed, but "
                                     "with the following warning:  @0"),
                        warnings),
                    Document::kAlertType_Warning, false);
        } else if (conversion) {
            document->GetConformFinishedSignal()(document, false);
        }
        document->OnExportFinished(success);
    }
    ExportController::GetExportFinishedSignal()(
        document, hbe::ExportConstants::ExportType(type),
        exportOperation ? exportOperation->GetOperationError().GetErrorText() : zvcore::UTF16String(),
        exportOperation ? exportOperation->GetWarningText() : zvcore::UTF16String(),
        operation ? operation->GetDurationOfOperationInSeconds() : 0.0);
}

/// The controller's own build: the waveform document's audio (its channels and range as chosen,
/// converted first when asked) written through the chosen handler's writer.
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
    hbe::PlioxFileWrapper file;
    hbe::AudioFileType fileType{};
    if (!hbe::PlioxHost::Instance().GetExportFileType(settings.filterID, fileType) ||
        !hbe::PlioxHost::Instance().NewFile(settings.filterID, file) || !file.GetAudioWriter()) {
        message = GetLocString("$$$/app/ExportController/CannotWriteFormat=Files of this format cannot be written.");
        return nullptr;
    }
    const boost::intrusive_ptr<hbe::PlioxAudioWriter> writer = file.GetAudioWriter();
    const boost::intrusive_ptr<AssetSpecifier> specifier = asset->GetAssetSpecifier();
    const zvcore::UTF16String assetPath = specifier ? specifier->GetPath() : zvcore::UTF16String();

    int exportType = settings.savingACopy ? 3 : 2;
    zvcore::filesupport::File writeFile = target;
    if (target.Exists()) {
        writeFile = zvcore::filesupport::File(zvcore::utility::FileUtils::UniqueFileName(
            target.Parent().FullPath(), u"~$" + target.GetTitle(), target.GetExtension(true)));
        if (writeFile.FullPath().empty()) {
            message = GetLocString("$$$/app/ExportController/NoWriteName=No name is free beside the file to write.");
            return nullptr;
        }
        if (target.FullPath() == assetPath)
            exportType = 1;
    }

    if (!settings.channelsToExport.empty() && int(settings.channelsToExport.size()) != sequence->GetChannelCount())
        sequence = hbe::AudioSourceSequence::CreateByCopy(sequence, settings.channelsToExport, true);
    const int64_t start = settings.exportingSelection ? settings.rangeStart : 0;
    const int64_t length = settings.exportingSelection ? settings.rangeLength : sequence->GetDuration();
    const bool inside = start >= 0 && length >= 0 && length <= sequence->GetDuration() - start;
    // A range the operation takes itself may reach past the audio: the audio repeats to fill it.
    const bool loopFill = settings.exportingSelection && settings.passRangeToOperation && !inside;
    if (loopFill)
        sequence = LoopFilled(sequence, start, length);
    else if (inside)
        // Always a copy: the write reads audio that the document's edits no longer reach.
        sequence = hbe::AudioSourceSequence::CreateByCopy(sequence, start, start + length);
    else
        sequence = nullptr;
    if (!sequence) {
        message = GetLocString("$$$/app/ExportController/NoRange=The range to export lies outside the audio.");
        return nullptr;
    }
    if (document->IsFrequencySelectionEnabled() && document->IsValidFrequencySelection() &&
        !document->IsFullFrequencySelection()) {
        const float rate = float(sequence->GetSampleRate());
        sequence->SetSpecEditBitMask(document->GetSpectralBitMask());
        sequence->SetSpecEditRange(0, sequence->GetDuration(), double(float(document->GetFrequencyLow()) * rate * 0.5f),
                                   double(float(document->GetFrequencyHigh()) * rate * 0.5f));
    }

    const bool needsConversion =
        settings.doingFileConversion && settings.fileConversionSettings.DoesSequenceNeedConversion(sequence);
    const int64_t oldLength = sequence->GetDuration();
    int32_t rate = sequence->GetSampleRate();
    int64_t newLength = oldLength;
    boost::intrusive_ptr<hbe::ConvertSampleTypeRenderOperation> conversion;
    hbe::AudioFormat format = sequence->GetAudioFormat();
    const bool partialExport = settings.exportingSelection && !document->IsFullFrequencySelection();
    if (needsConversion) {
        conversion = new hbe::ConvertSampleTypeRenderOperation(
            GetLocString("$$$/app/WaveDocument/ConvertSampleTypeOnSaveAs=Convert Sample Type on Save As"),
            GetLocString("$$$/app/WaveDocument/ConvertSampleTypeProgress=Converting Sample Type..."),
            GetLocString("$$$/app/WaveDocument/ConvertSampleTypeDescription=Convert Sample Type"), sequence,
            settings.fileConversionSettings, partialExport, nullptr);
        format = conversion->GetFormat();
        newLength = conversion->GetLength();
        rate = format.GetSampleRate();
    }
    const boost::intrusive_ptr<hbe::PlioxAudioFileSettings> fileSettings(
        new hbe::PlioxAudioFileSettings(format, newLength, settings.filterID));
    hbe::PlioxPlugin::ExtendedExportSettingsInfo info;
    writer->GetExtendedExportSettingsInfo(*fileSettings, info);
    boost::intrusive_ptr<hbe::PlioxAudioFileSettings> written = fileSettings;
    if (!info.valid) {
        zvcore::UTF16String reason;
        boost::intrusive_ptr<hbe::PlioxAudioFileSettings> fixed;
        if (!writer->IsSupportedFormat(*fileSettings, hbe::PlioxAudioWriter::kFixMode_Nearest, fixed, &reason) ||
            !fixed) {
            message = reason.empty() ? GetLocString("$$$/app/ExportController/CannotWriteFormat=Files of this format "
                                                    "cannot be written.")
                                     : reason;
            return nullptr;
        }
        written = fixed;
        writer->GetExtendedExportSettingsInfo(*written, info);
    }
    const boost::intrusive_ptr<hbe::XmpMetadata> xmp =
        BuildExportXmp(settings, *asset, oldLength, newLength, rate, !loopFill);

    zvcore::UTF16String progress, description;
    if (!settings.savingACopy) {
        progress = GetLocString("$$$/app/export/SaveFileProgress=Saving...");
        description = GetLocString("$$$/app/export/SaveFileDescription=Save");
    } else if (!settings.exportingSelection) {
        progress = GetLocString("$$$/app/export/ExportFileProgress=Exporting File...");
        description = GetLocString("$$$/app/export/ExportFileDescription=File Export");
    } else {
        progress = GetLocString("$$$/app/export/ExportSelectionProgress=Exporting Selection...");
        description = GetLocString("$$$/app/export/ExportSelectionDescription=Selection Export");
    }
    const boost::intrusive_ptr<hbe::ExportAudioOperation> exportOperation(new hbe::ExportAudioOperation(
        progress, description, needsConversion ? nullptr : sequence, assetPath, zvcore::filesupport::File(), target,
        writeFile, writer, written, xmp, info.flags1, info.flags2, false,
        hbe::ExportConstants::ExportType(exportType), partialExport, 0, newLength, false));
    exportOperation->SetExecuteWithoutUndo(settings.executeWithoutUndo);
    exportOperation->ConnectToProcessingFinishedSignal(
        [asset](boost::intrusive_ptr<hbe::AsyncOperation> job) { asset->OnExportFinished(std::move(job)); }, 50);

    ExportController::OperationPtr final = exportOperation;
    if (conversion) {
        conversion->ConnectToProcessingFinishedSignal(
            [exportOperation](boost::intrusive_ptr<hbe::AsyncOperation> job) {
                OnConversionFinished(job, exportOperation);
            },
            50);
        final = new hbe::MultiAsyncOperation(
            GetLocString("$$$/app/export/ExportFileProgress=Exporting File..."),
            GetLocString("$$$/app/export/ExportFileDescription=File Export"),
            std::vector<boost::intrusive_ptr<hbe::AsyncOperation>>{conversion, exportOperation});
    }
    // The operation (itself, or as a child of the chain) outlives the calls of its own signals, so
    // these slots hold plain pointers: a strong one from an operation to itself would keep an
    // operation that never runs alive for ever.
    hbe::ExportAudioOperation* const exportPointer = exportOperation.get();
    hbe::AsyncOperation* const conversionPointer = conversion.get();
    final->ConnectToProcessingStartedSignal(
        [exportPointer, document](boost::intrusive_ptr<hbe::AsyncOperation>) {
            ExportController::GetExportStartedSignal()(document, exportPointer->GetExportType() == 1
                                                                     ? hbe::ExportConstants::kExportType_Save
                                                                     : hbe::ExportConstants::ExportType(
                                                                           exportPointer->GetExportType()));
        },
        50);
    final->ConnectToProcessingFinishedSignal(
        [exportPointer, conversionPointer, document](boost::intrusive_ptr<hbe::AsyncOperation> job) {
            OnExportOperationFinished(job, boost::intrusive_ptr<hbe::ExportAudioOperation>(exportPointer),
                                      boost::intrusive_ptr<hbe::AsyncOperation>(conversionPointer), document);
        },
        50);
    message.clear();
    return final;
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

void ExportController::SetIsSavingACopy(bool copy)
{
    if (settings_)
        settings_->savingACopy = copy;
}

bool ExportController::GetIsSavingACopy() const { return settings_ && settings_->savingACopy; }

ExportController::ExportStartedSignal& ExportController::GetExportStartedSignal()
{
    static ExportStartedSignal signal;
    return signal;
}

ExportController::ExportFinishedSignal& ExportController::GetExportFinishedSignal()
{
    static ExportFinishedSignal signal;
    return signal;
}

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

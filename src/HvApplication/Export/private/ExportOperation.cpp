// Building and running the operation that writes a waveform document's file: the export type, the
// name written, the audio (channels, range, spectral selection, a conversion first), the packet,
// and what the document, the asset and the listeners hear when it starts and ends.

#include <algorithm>
#include <utility>

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Document/Document.h"
#include "Export/ExportController.h"
#include "Export/WaveExportOperationSettings.h"
#include "Export/private/ExportControllerSteps.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Metadata/MetadataEditor.h"
#include "Preferences/ApplicationSettings.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "Wave/WaveDocumentSignals.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ConvertSampleTypeRenderOperation.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "hbe/ExportAudioOperation.h"
#include "hbe/InjectXmpOperation.h"
#include "hbe/MetadataResourceBuffer.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/XmpMetadata.h"
#include "hbe/spectral/BitMask.h"
#include "zvcore/config/UsageLogger.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/utility/FileUtils.h"

namespace app {

using namespace exportsteps;

namespace {

ExportController::OperationMaker& Maker()
{
    static ExportController::OperationMaker maker;
    return maker;
}

zvcore::UTF16String NoExporterText()
{
    return GetLocString("$$$/app/ExportController/NoExporter=No exporter is available for this document.");
}

zvcore::UTF16String CannotWriteText()
{
    return GetLocString("$$$/app/ExportController/CannotWriteFormat=Files of this format cannot be written.");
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

/// The asset's audio with the chosen channels, cut to the range unless the operation takes it.
/// A range the operation takes itself may reach past the audio: the audio then repeats to fill it
/// and `loopFilled` is set (the result is the range alone). Null, with the reason in `message`,
/// when the range lies outside the audio.
boost::intrusive_ptr<hbe::AudioSourceSequence> BuildExportSequence(const ExportController::Settings& s,
                                                                   zvcore::UTF16String& message, bool& loopFilled)
{
    loopFilled = false;
    boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = s.waveAsset->GetAudioSourceSequence(false);
    if (!s.channelsToExport.empty() && int(s.channelsToExport.size()) != sequence->GetChannelCount())
        sequence = hbe::AudioSourceSequence::CreateByCopy(sequence, s.channelsToExport, true);
    const bool inside =
        s.rangeStart >= 0 && s.rangeLength >= 0 && s.rangeLength <= sequence->GetDuration() - s.rangeStart;
    if (!inside && s.exportingSelection && s.passRangeToOperation) {
        sequence = LoopFilled(sequence, s.rangeStart, s.rangeLength);
        loopFilled = sequence != nullptr;
    } else if (!inside) {
        sequence = nullptr;
    } else if (!s.passRangeToOperation) {
        // Always a copy: the write reads audio that the document's edits no longer reach.
        sequence = hbe::AudioSourceSequence::CreateByCopy(sequence, s.rangeStart, s.rangeStart + s.rangeLength);
    }
    if (!sequence)
        message = GetLocString("$$$/app/ExportController/NoRange=The range to export lies outside the audio.");
    return sequence;
}

/// The packet written with the audio: a copy of the metadata cut to the exported range, moved to
/// the written length when a conversion changes the rate, its markers written in, and finalised
/// for a save or a save as. The copy becomes the controller's metadata.
boost::intrusive_ptr<hbe::XmpMetadata> BuildExportXmp(ExportController::Settings& s, int64_t length, int64_t newLength,
                                                      int32_t rate, bool cropToRange)
{
    if (!s.includeMetadata || !s.asset || !s.metadata)
        return nullptr;
    const boost::intrusive_ptr<Metadata> clone = s.metadata->Clone();
    if (!clone)
        return nullptr;
    if (const boost::intrusive_ptr<MetadataEditor> editor = clone->GetEditor()) {
        if (s.exportingSelection && cropToRange)
            if (const auto crop = editor->CreateCropAction(s.rangeStart, s.rangeLength, s.waveAsset->GetDuration(), rate))
                crop->Redo();
        if (length != newLength)
            if (const auto resample = editor->CreateResampleAction(length, newLength, true, rate))
                resample->Redo();
    }
    clone->UpdateXMPFromMarkers(rate);
    s.metadata = clone;
    if (s.destinationFileSettings) {
        const boost::intrusive_ptr<hbe::PlioxAudioFileSettings> settings(
            new hbe::PlioxAudioFileSettings(*s.destinationFileSettings));
        UpdateMetadataForSettings(s, *settings);
        ApplyDestinationSettings(s, settings, false);
    }
    const boost::intrusive_ptr<hbe::XmpMetadata> xmp = clone->GetXmpMetadata();
    if (!xmp)
        return nullptr;
    if (s.document && s.document->IsDirty(Document::kDirtyState_Audio))
        xmp->MarkContentChanged();
    xmp->MarkMetadataChanged();
    if (s.isSaveAs)
        xmp->ApplyChangesForSaveAs(s.writerInfo.xmpFormatText);
    else
        xmp->ApplyChangesForSave(s.writerInfo.xmpFormatText);
    return xmp;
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


void OnExportOperationStarted(const boost::intrusive_ptr<hbe::ExportAudioOperation>& exportOperation,
                              const boost::intrusive_ptr<WaveDocument>& document)
{
    if (exportOperation)
        ExportController::GetExportStartedSignal()(
            document, hbe::ExportConstants::ExportType(exportOperation->GetExportType()));
}

/// What a finished export tells the document: a complete save makes the file its saved state (a
/// conversion before it becomes the document's too; without metadata its metadata is redacted),
/// warnings become an alert, and the export-finished signals fire either way. A document closed
/// meanwhile is not reached; the listeners still hear of the end.
void OnExportOperationFinished(const boost::intrusive_ptr<hbe::AsyncOperation>& operation,
                               const boost::intrusive_ptr<hbe::ExportAudioOperation>& exportOperation,
                               const boost::intrusive_ptr<hbe::AsyncOperation>& conversion,
                               const boost::intrusive_ptr<WaveDocument>& document)
{
    const int type = exportOperation ? exportOperation->GetExportType() : 0;
    // A document made ready for close has given up its history: it takes no more changes.
    const bool live = document && document->GetUndoer();
    if (operation && exportOperation && live) {
        if (const std::shared_ptr<zvcore::config::UsageLogger> logger = zvcore::config::UsageLogger::Get())
            logger->LogEvent("Media", UsageKind(type),
                             zvcore::filesupport::File(exportOperation->GetFileName()).GetExtension(true));
        const bool success = operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed &&
                             exportOperation->DidSaveComplete();
        if (success) {
            if (type == hbe::ExportConstants::kExportType_Save || type == hbe::ExportConstants::kExportType_SaveAs) {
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
    // A conversion that failed ends the chain before the write: its reason is the export's.
    zvcore::UTF16String error = exportOperation ? exportOperation->GetOperationError().GetErrorText() : u"";
    if (error.empty() && exportOperation && conversion)
        error = conversion->GetOperationError().GetErrorText();
    ExportController::GetExportFinishedSignal()(
        document, hbe::ExportConstants::ExportType(type), error,
        exportOperation ? exportOperation->GetWarningText() : zvcore::UTF16String(),
        operation ? operation->GetDurationOfOperationInSeconds() : 0.0);
}

/// Whether the file's extension is one the writer's format is named with (any case); a writer
/// that names none takes any.
bool NamedForTheWriter(const zvcore::filesupport::File& file, const std::vector<zvcore::UTF16String>& extensions)
{
    if (extensions.empty())
        return true;
    const auto lower = [](zvcore::UTF16String text) {
        for (char16_t& c : text)
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c - u'A' + u'a');
        return text;
    };
    const zvcore::UTF16String ext = lower(file.GetExtension(false));
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](const zvcore::UTF16String& allowed) { return lower(allowed) == ext; });
}

/// The natives whose files the export rewrites whole unless told otherwise (whatever file type
/// of theirs the handler names).
bool IsNativeWithoutMetadataOnlyCopy(const hbe::PlioxHandlerID& handler)
{
    return IsNative(handler, hbe::PlioxHost::kNativePlugin_Wave) ||
           IsNative(handler, hbe::PlioxHost::kNativePlugin_Aiff) ||
           IsNative(handler, hbe::PlioxHost::kNativePlugin_QuickTime);
}

} // namespace

void ExportController::SetOperationMaker(OperationMaker maker) { Maker() = std::move(maker); }

bool ExportController::CreateExportOperation(const zvcore::filesupport::File& target,
                                             exporter::WaveExportOperationSettings& record)
{
    if (!settings_)
        return false;
    Settings& s = *settings_;
    if (const OperationMaker& maker = Maker(); !maker.empty()) {
        zvcore::UTF16String message;
        const OperationPtr operation = maker(s, target, message);
        record.message = message;
        if (!operation)
            return false;
        record.file = target;
        record.fileSettings = s.destinationFileSettings;
        record.operation = operation;
        record.document = s.document;
        return true;
    }

    const boost::intrusive_ptr<WaveDocument> document(dynamic_cast<WaveDocument*>(s.document.get()));
    if (!s.waveAsset || !document || !s.waveAsset->GetAudioSourceSequence(false)) {
        record.message = NoExporterText();
        return false;
    }
    if (!s.audioWriter || !s.destinationFileSettings) {
        record.message = CannotWriteText();
        return false;
    }
    // A write the writer already refused would only fail later, as a job.
    if (zvcore::UTF16String why; !IsValid(why)) {
        record.message = why.empty() ? CannotWriteText() : why;
        return false;
    }
    // A file is written in the format its name says: a file whose own format has no writer is
    // not saved as another format under its name.
    if (!s.ownFormatRefusal.empty() && !NamedForTheWriter(target, s.writerInfo.restrictedExtensions)) {
        record.message = s.ownFormatRefusal;
        return false;
    }

    bool savePeakFiles = true;
    ApplicationSettings::Get().GetValue(kSection_RootPrefsMedia, kPref_Media_SavePeakFiles, savePeakFiles,
                                        ApplicationSettings::ApplicationSettingsFile);
    const boost::intrusive_ptr<AssetSpecifier> specifier = s.asset->GetAssetSpecifier();
    const zvcore::UTF16String assetPath = specifier ? specifier->GetPath() : zvcore::UTF16String();

    hbe::ExportConstants::ExportType exportType =
        s.savingACopy ? hbe::ExportConstants::kExportType_Export : hbe::ExportConstants::kExportType_SaveAs;
    zvcore::filesupport::File writeFile = target;
    if (target.Exists()) {
        writeFile = zvcore::filesupport::File(zvcore::utility::FileUtils::UniqueFileName(
            target.Parent().FullPath(), u"~$" + target.GetTitle(), target.GetExtension(true)));
        if (writeFile.FullPath().empty()) {
            record.message =
                GetLocString("$$$/app/ExportController/NoWriteName=No name is free beside the file to write.");
            return false;
        }
        if (target.FullPath() == assetPath)
            exportType = hbe::ExportConstants::kExportType_Save;
    }

    bool loopFilled = false;
    boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = BuildExportSequence(s, record.message, loopFilled);
    if (!sequence)
        return false;
    if (document->IsFrequencySelectionEnabled() && document->IsValidFrequencySelection() &&
        !document->IsFullFrequencySelection()) {
        const float rate = float(sequence->GetSampleRate());
        sequence->SetSpecEditBitMask(document->GetSpectralBitMask());
        sequence->SetSpecEditRange(0, s.rangeLength, double(float(document->GetFrequencyLow()) * rate * 0.5f),
                                   double(float(document->GetFrequencyHigh()) * rate * 0.5f));
    }

    const bool needsConversion =
        s.doingFileConversion && s.fileConversionSettings.DoesSequenceNeedConversion(sequence);
    bool passRange = s.passRangeToOperation && !loopFilled;
    if (needsConversion && passRange) {
        // The conversion renders what is written: it is given the range alone.
        sequence = hbe::AudioSourceSequence::CreateByCopy(sequence, s.rangeStart, s.rangeStart + s.rangeLength);
        passRange = false;
    }
    const int64_t length = passRange ? s.rangeLength : sequence->GetDuration();
    int32_t rate = sequence->GetSampleRate();
    int64_t newLength = length;
    if (needsConversion && s.fileConversionSettings.targetSampleRate > 0) {
        const int32_t sequenceRate = rate;
        rate = s.fileConversionSettings.targetSampleRate;
        if (sequenceRate != 0 && sequenceRate != rate)
            newLength = int64_t((double(rate) / double(sequenceRate)) * double(length));
    }

    const boost::intrusive_ptr<hbe::XmpMetadata> xmp = BuildExportXmp(s, length, newLength, rate, !loopFilled);
    const boost::intrusive_ptr<hbe::PlioxAudioFileSettings> settings(
        new hbe::PlioxAudioFileSettings(*s.destinationFileSettings));
    if (xmp && (s.writerInfo.flags2 & hbe::PlioxPlugin::kExportFlag2_CarriesXmp)) {
        hbe::MetadataResourceList resources;
        settings->GetMetadata(resources);
        std::string payload;
        xmp->GetPayload(payload);
        resources.push_back(new hbe::MetadataResourceBuffer(hbe::MetadataResource::GetXmpMetadataResourceID(),
                                                            payload.data(), int32_t(payload.size())));
        settings->SetMetadata(resources);
    }

    zvcore::filesupport::File metadataOnlyFile;
    if (IsOnlyMetadataAffected() && (s.forceMetadataOnly || !IsNativeWithoutMetadataOnlyCopy(settings->GetHandlerID())))
        metadataOnlyFile = zvcore::filesupport::File(assetPath);

    zvcore::UTF16String progress, description;
    if (!s.savingACopy) {
        progress = GetLocString("$$$/app/export/SaveFileProgress=Saving...");
        description = GetLocString("$$$/app/export/SaveFileDescription=Save");
    } else if (!s.exportingSelection) {
        progress = GetLocString("$$$/app/export/ExportFileProgress=Exporting File...");
        description = GetLocString("$$$/app/export/ExportFileDescription=File Export");
    } else {
        progress = GetLocString("$$$/app/export/ExportSelectionProgress=Exporting Selection...");
        description = GetLocString("$$$/app/export/ExportSelectionDescription=Selection Export");
    }
    const bool partialExport = s.exportingSelection && !document->IsFullFrequencySelection();

    const boost::intrusive_ptr<hbe::ExportAudioOperation> exportOperation(new hbe::ExportAudioOperation(
        progress, description, needsConversion ? nullptr : sequence, assetPath, metadataOnlyFile, target, writeFile,
        s.audioWriter, settings, xmp, s.writerInfo.flags1, s.writerInfo.flags2, savePeakFiles, exportType,
        partialExport, passRange ? s.rangeStart : 0, passRange ? s.rangeLength : newLength, passRange));
    exportOperation->SetExecuteWithoutUndo(s.executeWithoutUndo);
    exportOperation->SetIncludeMetadata(s.includeMetadata);
    const boost::intrusive_ptr<WaveAsset> asset = s.waveAsset;
    exportOperation->ConnectToProcessingFinishedSignal(
        [asset](boost::intrusive_ptr<hbe::AsyncOperation> job) { asset->OnExportFinished(std::move(job)); }, 50);

    boost::intrusive_ptr<hbe::ConvertSampleTypeRenderOperation> conversion;
    OperationPtr final = exportOperation;
    if (needsConversion) {
        conversion = new hbe::ConvertSampleTypeRenderOperation(
            GetLocString("$$$/app/WaveDocument/ConvertSampleTypeOnSaveAs=Convert Sample Type on Save As"),
            GetLocString("$$$/app/WaveDocument/ConvertSampleTypeProgress=Converting Sample Type..."),
            GetLocString("$$$/app/WaveDocument/ConvertSampleTypeDescription=Convert Sample Type"), sequence,
            s.fileConversionSettings, partialExport, nullptr);
        // The export takes the converted audio on its own worker as it starts: the chain never
        // waits for the main thread between the two.
        exportOperation->SetAudioSourceConversion(conversion);
        const boost::intrusive_ptr<hbe::MultiAsyncOperation> chain = new hbe::MultiAsyncOperation(
            GetLocString("$$$/app/export/ExportFileProgress=Exporting File..."),
            GetLocString("$$$/app/export/ExportFileDescription=File Export"),
            std::vector<boost::intrusive_ptr<hbe::AsyncOperation>>{conversion, exportOperation});
        chain->SetChildrenIndependent(true);
        final = chain;
    }
    // The operation (itself, or as a child of the chain) outlives the calls of its own signals, so
    // these slots hold plain pointers: a strong one from an operation to itself would keep an
    // operation that never runs alive for ever.
    hbe::ExportAudioOperation* const exportPointer = exportOperation.get();
    hbe::AsyncOperation* const conversionPointer = conversion.get();
    // The start is only announced: the work need not wait for the main thread to hear it.
    final->ConnectProcessingStartedNotice(
        [exportPointer, document](boost::intrusive_ptr<hbe::AsyncOperation>) {
            OnExportOperationStarted(boost::intrusive_ptr<hbe::ExportAudioOperation>(exportPointer), document);
        },
        50);
    final->ConnectToProcessingFinishedSignal(
        [exportPointer, conversionPointer, document](boost::intrusive_ptr<hbe::AsyncOperation> job) {
            OnExportOperationFinished(job, boost::intrusive_ptr<hbe::ExportAudioOperation>(exportPointer),
                                      boost::intrusive_ptr<hbe::AsyncOperation>(conversionPointer), document);
        },
        50);

    const zvcore::UTF16String accepted = s.dialogPrivateSettings.GetSerialized();
    if (!accepted.empty() && s.dialogPrivateSettings.GetHandlerID() == settings->GetHandlerID())
        RememberPrivateSettings(settings->GetHandlerID(), s.savingACopy, accepted);

    record.file = target;
    record.fileSettings = settings;
    record.operation = final;
    record.document = s.document;
    return true;
}

ExportController::OperationPtr ExportController::CreateExportOperation(const zvcore::filesupport::File& target,
                                                                      zvcore::UTF16String& message)
{
    exporter::WaveExportOperationSettings record;
    const bool made = CreateExportOperation(target, record);
    message = record.message;
    return made ? record.operation : nullptr;
}

bool ExportController::PerformExport(const zvcore::filesupport::File& target, zvcore::UTF16String& message)
{
    if (!settings_)
        return false;
    OperationPtr operation;
    if (settings_->forceMetadataOnly) {
        // A started metadata-only write rewrites the packet (and the broadcast-wave chunk) of the
        // target in place, the audio untouched.
        const boost::intrusive_ptr<Metadata> metadata = settings_->asset->GetMetadata();
        if (!metadata || !metadata->GetXmpMetadata()) {
            message = GetLocString("$$$/app/ExportController/NoMetadata=The document has no metadata to write.");
            return false;
        }
        const boost::intrusive_ptr<AssetSpecifier> specifier = settings_->asset->GetAssetSpecifier();
        operation = new hbe::InjectXmpOperation(
            GetLocString("$$$/app/export/SaveMetadataProgress=Saving Metadata..."),
            GetLocString("$$$/app/export/SaveMetadataDescription=Save Metadata"), target.FullPath(),
            metadata->GetXmpMetadata(),
            hbe::PlioxHost::GetXmpHandlerIdForPlugin(specifier ? specifier->GetPlioxHandlerID() : settings_->filterID));
    } else {
        operation = CreateExportOperation(target, message);
    }
    if (!operation)
        return false;
    settings_->asset->StartNewJob(operation);
    hbe::AsyncQueueManager::Queue(operation, 0);
    return true;
}

} // namespace app

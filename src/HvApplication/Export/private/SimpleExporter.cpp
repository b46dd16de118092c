/*
 * Builds the operation that writes one stretch of audio and its metadata to one file through a
 * Pliox handler. The constructor and the setters only store what to write and how;
 * CreateExportOperation then settles the format with the handler's writer, brings the metadata to
 * the file's rate and returns either the write alone or a conversion followed by the write. No
 * audio is read at that point: the getter is called when the first operation starts, so it may
 * point to a render that has not run yet. Both setters therefore have to be called before
 * CreateExportOperation.
 */
#include "Export/SimpleExporter.h"

#include <string>
#include <utility>
#include <vector>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Diagnostics/DebugDatabaseFlag.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Metadata/MetadataEditor.h"
#include "Preferences/ApplicationSettings.h"
#include "Preferences/CSTPrefHelper.h"
#include "hbe/ConvertSampleTypeRenderOperation.h"
#include "hbe/ExportAudioOperation.h"
#include "hbe/MetadataResourceBuffer.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/PlioxAudioFileSettings.h"
#include "hbe/PlioxAudioWriter.h"
#include "hbe/PlioxFileWrapper.h"
#include "hbe/XmpMetadata.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvcore/debug/DebugDatabase.h"

namespace app {

namespace {

// 4,294,967,296 bytes, one more than a 32-bit size field can hold. The cast comes before the shift
// because a 32-bit int cannot be shifted by 32.
constexpr int64_t kWaveFileLimit = int64_t(1) << 32;

// The ID is looked up on the first call rather than at program load, and later calls share the
// same object.
const hbe::PlioxHandlerID& WaveHandler()
{
    static const hbe::PlioxHandlerID handler(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave));
    return handler;
}

/// WAVE settings of the format that may go past 4 GB as RF64 (a full segment whose metadata
/// pushes it over is still written whole).
boost::intrusive_ptr<hbe::PlioxAudioFileSettings> MakeWaveFileSettings(const hbe::AudioFormat& format)
{
    hbe::PlioxPrivateSettings own(WaveHandler());
    own.SetSerialized(u"LargeFileSupport:0:1;");
    return new hbe::PlioxAudioFileSettings(format, 0, WaveHandler(), own);
}

/// The audio goes to the operation that starts the chain, once it runs.
void SupplyAudioOnStart(const SimpleExporter::AudioDataGetter& getter,
                        const boost::intrusive_ptr<hbe::AsyncOperation>& operation)
{
    // The getter is called only past this check, so a render is asked for its audio no sooner than
    // the operation that needs it is running.
    if (!operation || operation->GetOperationStatus() != hbe::kAsyncOperationStatus_Running || !getter)
        return;
    const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = getter();
    // These are the two types CreateExportOperation connects. A null sequence is handed on like
    // any other.
    if (auto* conversion = dynamic_cast<hbe::ConvertSampleTypeRenderOperation*>(operation.get()))
        conversion->SetAudioSourceSequence(sequence);
    else if (auto* write = dynamic_cast<hbe::ExportAudioOperation*>(operation.get()))
        write->SetAudioSourceSequence(sequence);
}

} // namespace

// The metadata is cloned because CreateExportOperation edits it in place and the caller's object
// must keep its own rate. The sequence may be null when a getter is set later. Until
// SetFileSettings is called the handler is WAVE.
SimpleExporter::SimpleExporter(boost::intrusive_ptr<hbe::AudioSourceSequence> sequence,
                               const boost::intrusive_ptr<Metadata>& metadata, const hbe::AudioFormat& sourceFormat,
                               const hbe::AudioFormat& destinationFormat, const zvcore::filesupport::File& destination)
    : sequence_(std::move(sequence)), metadata_(metadata ? metadata->Clone() : nullptr), sourceFormat_(sourceFormat),
      destinationFormat_(destinationFormat), destination_(destination), handler_(WaveHandler())
{
}

SimpleExporter::~SimpleExporter() = default;

void SimpleExporter::SetAudioDataGetterFunction(AudioDataGetter getter) { getter_ = std::move(getter); }

// The private settings count only for a handler other than WAVE; a WAVE file takes those of
// MakeWaveFileSettings.
void SimpleExporter::SetFileSettings(const hbe::PlioxHandlerID& handler, const zvcore::UTF16String& privateSettings)
{
    handler_ = handler;
    privateSettings_ = privateSettings;
}

boost::intrusive_ptr<Metadata> SimpleExporter::GetMetadata() const { return metadata_; }

// Subtracts the size the writer estimates for these settings from the limit: an estimate of 100
// bytes leaves 4,294,967,196. The debug database can replace the limit, and a small value there
// makes short tracks split too. Without a writer the limit comes back whole. The settings carry no
// metadata, so the caller has to subtract that part itself.
int64_t SimpleExporter::GetMaximumDataSizeInBytes(const hbe::AudioFormat& format)
{
    int64_t limit = ReadDebugInt64(zvcore::debug::DebugDatabase::Instance(), "app.SimpleExporter.MaximumDataSizeInBytes",
                                   kWaveFileLimit);
    hbe::PlioxFileWrapper file;
    if (hbe::PlioxHost::Instance().NewFile(WaveHandler(), file))
        if (const boost::intrusive_ptr<hbe::PlioxAudioWriter> writer = file.GetAudioWriter()) {
            hbe::PlioxPlugin::ExtendedExportSettingsInfo info;
            writer->GetExtendedExportSettingsInfo(*MakeWaveFileSettings(format), info);
            limit -= info.estimatedSize;
        }
    return limit;
}

// Returns null when there is no audio source or the handler gives no writer. The call changes the
// exporter: destinationFormat_ may move to a supported format, metadata_ may be rescaled and
// getter_ is filled, so each file gets an exporter of its own.
boost::intrusive_ptr<hbe::AsyncOperation> SimpleExporter::CreateExportOperation()
{
    bool savePeakFiles = true;
    ApplicationSettings::Get().GetValue(kSection_RootPrefsMedia, kPref_Media_SavePeakFiles, savePeakFiles,
                                        ApplicationSettings::ApplicationSettingsFile);
    if (!sequence_ && !getter_)
        return nullptr;
    hbe::PlioxFileWrapper file;
    if (!hbe::PlioxHost::Instance().NewFile(handler_, file))
        return nullptr;
    const boost::intrusive_ptr<hbe::PlioxAudioWriter> writer = file.GetAudioWriter();
    if (!writer)
        return nullptr;
    boost::intrusive_ptr<hbe::PlioxAudioFileSettings> settings = MakeWaveFileSettings(destinationFormat_);
    if (handler_ != WaveHandler()) {
        hbe::PlioxPrivateSettings own(handler_);
        // Settings the handler does not accept are replaced by a fresh object, so that nothing of
        // a half-read string stays in them.
        if (!own.SetSerialized(privateSettings_))
            own = hbe::PlioxPrivateSettings(handler_);
        settings = new hbe::PlioxAudioFileSettings(destinationFormat_, 0, handler_, own);
    }
    hbe::PlioxPlugin::ExtendedExportSettingsInfo info;
    writer->GetExtendedExportSettingsInfo(*settings, info);
    if (!info.valid) {
        // A format that cannot hold the audio as it is takes the nearest it can (a FLAC file 24
        // bits for float audio, an MP3 file the nearest rate it has): the audio is converted to it.
        boost::intrusive_ptr<hbe::PlioxAudioFileSettings> fixed;
        if (writer->IsSupportedFormat(*settings, hbe::PlioxAudioWriter::kFixMode_Nearest, fixed) && fixed) {
            settings = fixed;
            // The member has to follow the fixed settings, since the comparison and the conversion
            // below read it. With float audio in and a float FLAC asked for, the formats are equal
            // until this line turns the destination into 24 bits.
            destinationFormat_ = settings->GetAudioFormat();
            // Asked again because the flags passed to the write below must belong to the settings
            // really used.
            writer->GetExtendedExportSettingsInfo(*settings, info);
        }
    }
    // The whole format is compared, so a change of sample type at the same rate also needs the
    // conversion.
    const bool formatsDiffer = sourceFormat_ != destinationFormat_;
    if (metadata_ && formatsDiffer)
        if (const boost::intrusive_ptr<MetadataEditor> editor = metadata_->GetEditor())
            if (const auto resample = editor->CreateResampleAction(sourceFormat_.GetSampleRate(),
                                                                   destinationFormat_.GetSampleRate(), true,
                                                                   destinationFormat_.GetSampleRate()))
                resample->Redo();

    hbe::MetadataResourceList resources;
    boost::intrusive_ptr<hbe::XmpMetadata> xmp;
    if (metadata_) {
        metadata_->GetUnknownMetadata(resources);
        xmp = metadata_->GetXmpMetadata();
        if (xmp) {
            xmp->MarkContentChanged();
            xmp->MarkMetadataChanged();
            xmp->ApplyChangesForSaveAs();
            // The packet becomes a resource of the file only if the handler says it carries one.
            // The write operation gets the XMP object in both cases.
            if (info.flags2 & hbe::PlioxPlugin::kExportFlag2_CarriesXmp) {
                std::string payload;
                xmp->GetPayload(payload);
                resources.push_back(new hbe::MetadataResourceBuffer(hbe::MetadataResource::GetXmpMetadataResourceID(),
                                                                    payload.data(), int32_t(payload.size())));
            }
        }
    }
    // Set only now, because the fixed format above may have put another settings object in place
    // of the first.
    settings->SetMetadata(resources);

    const boost::intrusive_ptr<hbe::ExportAudioOperation> exportOperation(new hbe::ExportAudioOperation(
        GetLocString("$$$/app/export/ExportFileProgress=Exporting File..."),
        GetLocString("$$$/app/export/ExportFileDescription=File Export"), nullptr, zvcore::UTF16String(),
        zvcore::filesupport::File(), destination_, destination_, writer, settings, xmp, info.flags1, info.flags2,
        savePeakFiles, hbe::ExportConstants::kExportType_Export, false, 0, -1, false));
    // A plain sequence is wrapped as a getter, so that both kinds of source take the same path at
    // the start.
    if (!getter_) {
        const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = sequence_;
        getter_ = [sequence] { return sequence; };
    }
    // The lambdas hold a copy of the getter and not the exporter, which may be gone by the time
    // the operation runs.
    const AudioDataGetter getter = getter_;
    if (!formatsDiffer) {
        exportOperation->ConnectToProcessingStartedSignal(
            [getter](boost::intrusive_ptr<hbe::AsyncOperation> operation) { SupplyAudioOnStart(getter, operation); },
            50);
        return exportOperation;
    }
    // sequence_ is null here when the audio comes from a getter; the start signal then supplies
    // it.
    const boost::intrusive_ptr<hbe::ConvertSampleTypeRenderOperation> conversion(new hbe::ConvertSampleTypeRenderOperation(
        GetLocString("$$$/app/WaveDocument/ConvertSampleTypeOnSaveAs=Convert Sample Type on Save As"),
        GetLocString("$$$/app/WaveDocument/ConvertSampleTypeProgress=Converting Sample Type..."),
        GetLocString("$$$/app/WaveDocument/ConvertSampleTypeDescription=Convert Sample Type"), sequence_,
        CSTPrefHelper::GetDefaultParams(sourceFormat_, destinationFormat_), false, nullptr));
    conversion->ConnectToProcessingStartedSignal(
        [getter](boost::intrusive_ptr<hbe::AsyncOperation> operation) { SupplyAudioOnStart(getter, operation); }, 50);
    // The export takes the converted audio on its own worker as it starts.
    exportOperation->SetAudioSourceConversion(conversion);
    // The getter is connected to the conversion alone: given to the write as well, it would supply
    // audio still in the source format.
    return new hbe::MultiAsyncOperation(GetLocString("$$$/app/export/ExportFileProgress=Exporting File..."),
                                        GetLocString("$$$/app/export/ExportFileDescription=File Export"),
                                        std::vector<boost::intrusive_ptr<hbe::AsyncOperation>>{conversion, exportOperation});
}

} // namespace app

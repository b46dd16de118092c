/*
 * Writes captured audio to a file and then, where the handler has an XMP handler, adds a metadata
 * packet to it. The constructor prepares everything the write needs, including the packet step,
 * and Process runs the steps in order: audio, resulting file settings, packet, completion flag. A
 * failed audio write ends the operation with an exception, while a packet failure reported as an
 * AsyncOperationException only adds a warning.
 */
#include "AudioFileExportOperation.h"

#include "Localization/LocString.h"
#include "hbe/AsyncOperationException.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/InjectXmpOperation.h"
#include "hbe/PlioxAudioFileSettings.h"
#include "hbe/XmpMetadata.h"

namespace app::exporter {

namespace {

/// Runs the packet's write where the export runs: as a step of this operation, not a job of its
/// own, so that a packet that cannot be written leaves the written audio standing.
class PacketWriter : public hbe::InjectXmpOperation {
public:
    using InjectXmpOperation::InjectXmpOperation;
    void Run() { Process(); }
};

} // namespace

AudioFileExportOperation::AudioFileExportOperation(const zvcore::UTF16String& progressDescription,
                                                   const zvcore::UTF16String& generalDescription,
                                                   boost::intrusive_ptr<hbe::AudioSourceSequence> audio,
                                                   const hbe::AudioFileWriteSettings& writeSettings,
                                                   const zvcore::UTF16String& target,
                                                   const hbe::PlioxHandlerID& handler, int exportType,
                                                   bool newMediaFile, const boost::intrusive_ptr<hbe::XmpMetadata>& xmp)
    : ExportAudioOperation(progressDescription, generalDescription), audio_(std::move(audio)),
      writeSettings_(writeSettings), path_(zvcore::UTF16to8(target)), handler_(handler)
{
    SetExportType(exportType);
    SetFileName(target);
    SetNewMediaFile(newMediaFile);
    const zvcore::utility::Guid xmpHandler = hbe::PlioxHost::GetXmpHandlerIdForPlugin(handler);
    // Without metadata or an XMP handler, inject_ stays null and Process skips the packet. The
    // clone keeps later edits to the document's metadata out of this export.
    if (xmp && !xmpHandler.IsNil()) {
        xmp_ = xmp->Clone();
        inject_ = new PacketWriter(progressDescription, generalDescription, target, xmp_, xmpHandler);
    }
}

AudioFileExportOperation::~AudioFileExportOperation() = default;

void AudioFileExportOperation::Process()
{
    if (!audio_)
        throw hbe::AsyncOperationException(hbe::AsyncOperationError(
            -1, GetLocString("$$$/app/export/NoAudioToWrite=There is no audio to write.")));
    // A cancel seen here returns before the target is touched, and the save is not marked
    // complete.
    if (IsCancelRequested())
        return;
    zvcore::UTF16String error;
    if (!hbe::WriteAudioFile(path_, *audio_, 0, -1, writeSettings_, &error))
        throw hbe::AsyncOperationException(hbe::AsyncOperationError(-1, error));
    hbe::AudioFormat format = audio_->GetAudioFormat();
    // The published settings must describe the file, not the source: 32-bit float audio written as
    // 16-bit is reported as 16-bit. Unknown means no conversion was asked for, so the audio's own
    // type stands.
    if (writeSettings_.sampleType != pliox::kAudioSampleType_Unknown)
        format.SetSampleType(writeSettings_.sampleType);
    SetSettings(new hbe::PlioxAudioFileSettings(format, audio_->GetDuration(), handler_));
    if (inject_) {
        try {
            // The cast holds because the constructor stores nothing but a PacketWriter in inject_.
            // The metadata is published only after Run returns, so a failed packet is never
            // reported as written.
            static_cast<PacketWriter&>(*inject_).Run();
            SetXmpMetadata(xmp_);
        } catch (const hbe::AsyncOperationException& e) {
            AddWarning(zvcore::utility::ReplaceInString(
                GetLocString("$$$/app/export/MetadataNotWritten=The audio was written, but its metadata was not: @0"),
                e.GetError().GetErrorText()));
        }
    }
    SetSaveComplete(true);
}

} // namespace app::exporter

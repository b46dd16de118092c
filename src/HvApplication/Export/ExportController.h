#pragma once
// Saves, or exports, one document to one audio file: the caller adjusts the settings (the
// handler that writes the file, a conversion, the channels and range, metadata, undo behaviour)
// and then asks for the asynchronous operation that writes it.
//
// The controller writes a waveform document's audio (its channels and range, converted first when
// a conversion is asked for, with the metadata packet where the format carries one) through the
// chosen handler's writer; a target that exists is written beside it under a "~$" name and then
// replaced. It says beforehand whether the writer takes the settings and how large the file will
// be, and remembers the handler's private settings last used (per handler, for saves and for
// exported copies apart). For a session's asset it only records the handler for its caller. A
// test can install its own operation maker instead. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>
#include <boost/signals2/signal.hpp>

#include "Asset/MultitrackAsset.h"
#include "Asset/WaveAsset.h"
#include "Document/Document.h"
#include "Metadata/Metadata.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceChannel.h"
#include "hbe/ConvertSampleTypeParameters.h"
#include "hbe/ExportConstants.h"
#include "hbe/PlioxAudioFileSettings.h"
#include "hbe/PlioxAudioWriter.h"
#include "hbe/PlioxHost.h"
#include "hbe/PlioxPrivateSettings.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {
class AsyncOperation;
} // namespace hbe
namespace zvcore::filesupport {
class File;
}

namespace app {

namespace exporter {
struct WaveExportOperationSettings;
}

class ExportController : public zvcore::utility::RefCountedObject, private boost::noncopyable {
public:
    using ChannelMap = std::map<int, boost::intrusive_ptr<hbe::AudioSourceChannel>>;
    using OperationPtr = boost::intrusive_ptr<hbe::AsyncOperation>;

    /// The controller's field set, and what an installed operation maker reads.
    struct Settings {
        boost::intrusive_ptr<Document> document;
        boost::intrusive_ptr<Asset> asset;
        /// The asset as a waveform asset or as a multitrack asset (null when it is not one).
        boost::intrusive_ptr<WaveAsset> waveAsset;
        boost::intrusive_ptr<MultitrackAsset> multitrackAsset;
        /// The written XMP is finalised for a save under a new name (true) or for a save.
        bool isSaveAs = false;
        /// Something that changes the written audio was set (handler, options, range, channels,
        /// conversion, private settings). Never goes back to false.
        bool formatOptionsChanged = false;
        /// The settings the asset's file was read with, in the export's source format: where every
        /// new destination starts.
        boost::intrusive_ptr<hbe::PlioxAudioFileSettings> baseFileSettings;
        /// The format handed to the writer (after the channel choice and the conversion).
        hbe::AudioFormat sourceAudioFormat;
        /// The settings the file is written with, and the writer of their handler.
        boost::intrusive_ptr<hbe::PlioxAudioFileSettings> destinationFileSettings;
        boost::intrusive_ptr<hbe::PlioxAudioWriter> audioWriter;
        bool includeMetadata = true;
        /// The asset's own file goes to the operation as the audio to keep, even for the native
        /// WAVE, AIFF and QuickTime handlers, when only the metadata changed.
        bool forceMetadataOnly = false;
        /// Bytes of the metadata written with the file.
        int64_t metadataSizeEstimate = 0;
        /// What the writer says of the destination settings.
        hbe::PlioxPlugin::ExtendedExportSettingsInfo writerInfo;
        /// A sample-type, rate or layout conversion precedes the write.
        bool doingFileConversion = false;
        hbe::ConvertSampleTypeParameters fileConversionSettings;
        /// The range written, in samples: the whole audio until a selection is set.
        int64_t rangeStart = 0;
        int64_t rangeLength = 0;
        /// The range goes to the operation instead of cutting the audio first.
        bool passRangeToOperation = false;
        /// Empty: every channel.
        ChannelMap channelsToExport;
        /// A range or a channel subset was chosen.
        bool exportingSelection = false;
        /// The document changes that follow a successful save make no undo entries.
        bool executeWithoutUndo = false;
        /// The metadata written; an edited copy once the export's packet is built.
        boost::intrusive_ptr<Metadata> metadata;
        /// A copy is exported: the document keeps its own file.
        bool savingACopy = false;
        /// The private settings last accepted in the format options dialog.
        hbe::PlioxPrivateSettings dialogPrivateSettings;
        /// Why the asset's file cannot be written in its own format (empty when it can, or when it
        /// has none): the writer then starts from the WAVE handler, which writes only files named
        /// for it, never a WAV file under another name.
        zvcore::UTF16String ownFormatRefusal;

        /// The handler GetFilterID answers: the destination's for a waveform asset, else the one
        /// recorded for the caller.
        hbe::PlioxHandlerID filterID;
    };

    using ExportStartedSignal =
        boost::signals2::signal<void(boost::intrusive_ptr<Document>, hbe::ExportConstants::ExportType)>;
    /// (document, export type, error text, warning text, duration in seconds).
    using ExportFinishedSignal =
        boost::signals2::signal<void(boost::intrusive_ptr<Document>, hbe::ExportConstants::ExportType,
                                     const zvcore::UTF16String&, const zvcore::UTF16String&, double)>;
    /// Fired on the main thread when any export the controller built starts, and when it ends
    /// (with any outcome).
    static ExportStartedSignal& GetExportStartedSignal();
    static ExportFinishedSignal& GetExportFinishedSignal();

    /// Makes the (not started) operation that writes `target` with the settings; empty, with the
    /// reason in `message`, when it cannot.
    using OperationMaker =
        boost::function<OperationPtr(const Settings& settings, const zvcore::filesupport::File& target,
                                     zvcore::UTF16String& message)>;

    /// Replaces the maker every controller uses; an empty one restores the controller's own writer.
    static void SetOperationMaker(OperationMaker maker);

    /// Without an asset the controller does nothing: setters return false, no operation is made.
    ExportController(boost::intrusive_ptr<Document> document, boost::intrusive_ptr<Asset> asset, bool isSaveAs);
    ~ExportController() override;

    /// Chooses the handler that writes the file: false, changing nothing, when the host has no
    /// writer for it. The same handler keeps its private settings unless a copy is saved.
    bool SetFilterID(const hbe::PlioxHandlerID& handlerID);
    hbe::PlioxHandlerID GetFilterID() const;
    /// Runs the writer's options dialog on the destination settings; true when it reported success.
    bool DisplayFormatOptionsDialog(void* parentWindow, bool flag);
    bool AreFormatOptionsAvailable() const;
    bool IsLossyFormat() const;
    zvcore::UTF16String GetFormatSummary() const;
    /// `extensions` becomes the extensions the written file may take; true when there are any.
    bool GetRestrictedExtensions(std::vector<zvcore::UTF16String>& extensions) const;
    zvcore::UTF16String GetPluginSerializedPrivateSettings() const;
    /// New private settings for the current handler; text the handler cannot read gives its
    /// defaults.
    void SetPluginSerializedPrivateSettings(const zvcore::UTF16String& serialized, bool afterDialog);
    const hbe::AudioFormat& GetDestinationAudioFormat() const;
    const hbe::AudioFormat& GetSourceAudioFormat() const;

    void SetFileConversionSettings(const hbe::ConvertSampleTypeParameters& settings);
    const hbe::ConvertSampleTypeParameters& GetFileConversionSettings() const;
    bool IsDoingFileConversion() const;
    /// Export only those channels (after SetSelectionToExport when both are used).
    void SetChannelsToExport(const ChannelMap& channels);
    /// Export only that range; `passRangeToOperation`: the operation takes the range itself, and
    /// where it reaches past the audio the audio repeats to fill it (a looped clip's range).
    void SetSelectionToExport(int64_t start, int64_t length, bool passRangeToOperation);
    void SetMetadataInclusion(bool include);
    bool GetMetadataInclusion() const;
    void SetExecuteWithoutUndo(bool withoutUndo);
    bool GetExecuteWithoutUndo() const;
    void SetForceMetadataOnly(bool metadataOnly);
    bool GetForceMetadataOnly() const;
    /// Export a copy (export type 3): the document keeps its file, its audio and its metadata.
    void SetIsSavingACopy(bool copy);
    bool GetIsSavingACopy() const;

    /// False when the writer cannot write the settings; `message` holds its error and each of its
    /// warnings ("Warning: ..."), two spaces apart.
    bool IsValid(zvcore::UTF16String& message) const;
    /// Whether the write would leave the asset's file's audio as it is: nothing but metadata
    /// changes.
    bool IsOnlyMetadataAffected() const;
    /// Bytes: the writer's estimate plus the metadata written with it.
    uint64_t GetEstimatedExportFileSize() const;

    /// The settings as they stand; null without an asset.
    const Settings* GetSettings() const;

    /// The operation that writes `target`, not started; empty with the reason in `message`. Once
    /// finished, a complete write makes the file the asset's and the document's saved state.
    OperationPtr CreateExportOperation(const zvcore::filesupport::File& target, zvcore::UTF16String& message);
    /// The same, filling `record` (file, settings, operation, document); false, the record left as
    /// it was, for an asset that is not a waveform asset's, a document that is not a waveform
    /// document or audio there is none of.
    bool CreateExportOperation(const zvcore::filesupport::File& target, exporter::WaveExportOperationSettings& record);
    /// Starts the write of `target` as a new job of the asset (queue type 0): the export
    /// operation, or with metadata only the rewrite of the file's XMP and broadcast-wave chunk in
    /// place (the audio kept). True when a job was started; else the reason is in `message`.
    bool PerformExport(const zvcore::filesupport::File& target, zvcore::UTF16String& message);

private:
    std::unique_ptr<Settings> settings_;
    /// What GetDestinationAudioFormat last handed out.
    mutable hbe::AudioFormat destinationFormat_;
};

/// Writes the document's metadata into its own file, as a bounce stamps its file: metadata only,
/// with the handler its file was read with, without undo. True when the write was started.
bool ExportMetadataOnly(boost::intrusive_ptr<Document> document);

} // namespace app

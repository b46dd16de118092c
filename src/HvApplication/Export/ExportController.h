#pragma once
// Saves, or exports, one document to one audio file: the caller adjusts the settings (the
// handler that writes the file, a conversion, the channels and range, metadata, undo behaviour)
// and then asks for the asynchronous operation that writes it.
//
// The controller writes a waveform document's audio (its channels and range, converted first when
// a conversion is asked for, with the metadata packet where the format carries one) through the
// chosen handler's writer; a target that exists is written beside it under a "~$" name and then
// replaced. A test can install its own operation maker instead. Main thread only.

#include <cstdint>
#include <map>
#include <memory>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>
#include <boost/signals2/signal.hpp>

#include "hbe/ConvertSampleTypeParameters.h"
#include "hbe/ExportConstants.h"
#include "hbe/PlioxHost.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {
class AsyncOperation;
class AudioSourceChannel;
} // namespace hbe
namespace zvcore::filesupport {
class File;
}

namespace app {

class Asset;
class Document;

class ExportController : public zvcore::utility::RefCountedObject, private boost::noncopyable {
public:
    using ChannelMap = std::map<int, boost::intrusive_ptr<hbe::AudioSourceChannel>>;
    using OperationPtr = boost::intrusive_ptr<hbe::AsyncOperation>;

    /// What an export operation is made from.
    struct Settings {
        boost::intrusive_ptr<Document> document;
        boost::intrusive_ptr<Asset> asset;
        /// The written XMP is finalised for a save under a new name (true) or for a save.
        bool isSaveAs = false;
        /// The handler that writes the file.
        hbe::PlioxHandlerID filterID;
        bool includeMetadata = true;
        /// A sample-type, rate or layout conversion precedes the write.
        bool doingFileConversion = false;
        hbe::ConvertSampleTypeParameters fileConversionSettings;
        /// The range written; the whole audio until a selection is set (a length of 0 then).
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
        /// Only the metadata is written, into the file as it is.
        bool forceMetadataOnly = false;
        /// A copy is exported: the document keeps its own file.
        bool savingACopy = false;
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

    /// Chooses the handler that writes the file.
    bool SetFilterID(const hbe::PlioxHandlerID& handlerID);
    hbe::PlioxHandlerID GetFilterID() const;
    void SetFileConversionSettings(const hbe::ConvertSampleTypeParameters& settings);
    const hbe::ConvertSampleTypeParameters& GetFileConversionSettings() const;
    bool IsDoingFileConversion() const;
    /// Export only those channels.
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

    /// The settings as they stand; null without an asset.
    const Settings* GetSettings() const;

    /// The operation that writes `target`, not started; empty with the reason in `message`. Once
    /// finished, a complete write makes the file the asset's and the document's saved state.
    OperationPtr CreateExportOperation(const zvcore::filesupport::File& target, zvcore::UTF16String& message);
    /// Starts the write of `target` as a new job of the asset (queue type 0): the export
    /// operation, or with metadata only the rewrite of the file's XMP and broadcast-wave chunk in
    /// place (the audio kept). True when a job was started; else the reason is in `message`.
    bool PerformExport(const zvcore::filesupport::File& target, zvcore::UTF16String& message);

private:
    std::unique_ptr<Settings> settings_;
};

/// Writes the document's metadata into its own file, as a bounce stamps its file: metadata only,
/// with the handler its file was read with, without undo. True when the write was started.
bool ExportMetadataOnly(boost::intrusive_ptr<Document> document);

} // namespace app

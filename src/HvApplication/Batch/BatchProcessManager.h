#pragma once
// The one object behind batch processing of files: a list of open waveform documents, each with
// its status in the pass, the favorite to run on them and whether each processed document is
// exported by the batch-export settings (through the manager's own save helper, which also answers
// what a document would be saved as). The list answers which documents it accepts, and tells of
// documents added and removed; documents the document manager closes leave it. Main thread only.
//
// The processing pass (scheduling within the back end's thread count, the favorite, band-split
// follow-up and export of each document, cancelling and undo) builds on this list.

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "Batch/BatchSaveHelper.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"

namespace hbe {
class AsyncOperation;
}

namespace app {

class Document;
class Favorite;
class WaveDocument;

class BatchProcessManager {
public:
    using WaveDocumentPtr = boost::intrusive_ptr<WaveDocument>;
    using DocumentPtr = boost::intrusive_ptr<Document>;
    using WaveDocumentList = std::vector<WaveDocumentPtr>;
    using DocumentList = std::vector<DocumentPtr>;

    enum DocStatus : int32_t {
        kDocStatus_NotInList = 0,
        /// Busy with other work while it still needs processing (never stored).
        kDocStatus_WaitingForDocument = 1,
        kDocStatus_NeedsProcessing = 2,
        kDocStatus_Processing = 3,
        kDocStatus_Processed = 4,
        kDocStatus_Saving = 5,
        kDocStatus_Done = 6,
    };

    /// The record of a listed document.
    struct DocumentData {
        int32_t status = kDocStatus_NeedsProcessing;
        /// The document's undo serial number before the favorite ran and when its processing
        /// ended; 0: none.
        int32_t undoSerialBefore = 0;
        int32_t undoSerialAfter = 0;
    };
    using DocumentMap = std::map<WaveDocumentPtr, DocumentData>;

    /// Fired on the main thread with the documents newly added / removed, once per change.
    using DocumentsChangedSignal = boost::signals2::signal<void(const WaveDocumentList&)>;
    /// (busy, seconds the pass took when it ends).
    using BusyChangedSignal = boost::signals2::signal<void(bool, double)>;

    static BatchProcessManager& Get();
    virtual ~BatchProcessManager();
    BatchProcessManager(const BatchProcessManager&) = delete;
    BatchProcessManager& operator=(const BatchProcessManager&) = delete;

    // The list. Only acceptable waveform documents are added, each once.
    void AddDocument(const DocumentPtr& document);
    void AddDocuments(const DocumentList& documents);
    void AddDocuments(const WaveDocumentList& documents);
    /// A listed document's activity is cancelled (its busy operation when that can be cancelled).
    void RemoveDocument(const WaveDocumentPtr& document);
    void RemoveDocuments(const DocumentList& documents);
    void RemoveDocuments(const WaveDocumentList& documents);
    void RemoveAllDocuments();
    DocumentMap::const_iterator DocumentBegin() const { return documents.begin(); }
    DocumentMap::const_iterator DocumentEnd() const { return documents.end(); }

    // Acceptance: a waveform document with a sample rate.
    static bool IsDocumentAcceptableForBatchProcess(const DocumentPtr& document);
    static bool IsDocumentAcceptableForBatchProcess(const WaveDocumentPtr& document);
    static bool AreAnyDocumentsValid(const DocumentList& documents);
    static void ValidateDocumentList(const DocumentList& input, DocumentList& output);
    static void ValidateDocumentList(const WaveDocumentList& input, std::set<WaveDocumentPtr>& output);
    /// Seconds; offered to callers, not applied here.
    static double GetMinimumAllowedDuration() { return 0.05; }

    /// kDocStatus_NotInList for an unlisted document; kDocStatus_WaitingForDocument for one that
    /// needs processing while it is busy.
    DocStatus GetValidatedDocumentStatus(const WaveDocumentPtr& document) const;
    /// "Waiting...", "Processing...", "Saving...", "Done" or empty.
    zvcore::UTF16String GetDocumentStatusString(const WaveDocumentPtr& document) const;

    // What a document would be saved as, by the batch-export settings the helper holds.
    bool GetDocumentSampleTypeAndFormat(const WaveDocumentPtr& document, hbe::AudioFormat& format,
                                        zvcore::UTF16String& text);
    void GetDocumentTitleAndLocation(const WaveDocumentPtr& document, zvcore::UTF16String& title,
                                     zvcore::UTF16String& location);

    // The settings of a pass.
    /// The manager runs its own copy of the favorite (null: none).
    void SetFavoriteToExecute(const boost::intrusive_ptr<Favorite>& favorite);
    const boost::intrusive_ptr<Favorite>& GetFavoriteToExecute() const { return favorite; }
    void SetExportWhenDone(bool exportDocuments) { exportWhenDone = exportDocuments; }
    bool GetExportWhenDone() const { return exportWhenDone; }
    /// Takes the program's batch-export settings into the helper; false, changing nothing, while a
    /// pass runs.
    bool UpdateSettings();
    bool GetIsBusy() const { return busy; }

    DocumentsChangedSignal& GetDocumentsAddedSignal() { return documentsAdded; }
    DocumentsChangedSignal& GetDocumentsRemovedSignal() { return documentsRemoved; }
    BusyChangedSignal& GetBusyChangedSignal() { return busyChanged; }

private:
    BatchProcessManager();
    void AddValidatedSetOfDocuments(const std::set<WaveDocumentPtr>& documents);
    void CancelDocument(const WaveDocumentPtr& document);
    void OnDocumentsRemoved(const DocumentList& documents);

    DocumentMap documents;
    std::set<WaveDocumentPtr> documentsInProgress;
    uint32_t maxParallelOperations = 1;
    std::deque<boost::intrusive_ptr<hbe::AsyncOperation>> heldOperations;
    std::set<WaveDocumentPtr> documentsWaitingForIdle;
    DocumentsChangedSignal documentsAdded;
    DocumentsChangedSignal documentsRemoved;
    BusyChangedSignal busyChanged;
    uint64_t busyStartTime = 0;
    boost::signals2::scoped_connection documentsRemovedConnection;
    bool busy = false;
    boost::intrusive_ptr<Favorite> favorite;
    bool exportWhenDone = false;
    BatchSaveHelper batchSaveHelper;
    std::set<zvcore::utility::Guid> bandSplitterDocumentIDs;
};

} // namespace app

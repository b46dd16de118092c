#pragma once
// The one object behind batch processing of files: a list of open waveform documents, each with
// its status in the pass, the favorite to run on them and whether each processed document is
// exported by the batch-export settings (through the manager's own save helper, which also answers
// what a document would be saved as). The list answers which documents it accepts, and tells of
// documents added and removed; documents the document manager closes leave it. The list and the
// steps of a pass that loudness matching takes too are BatchDocumentPass's. Main thread only.
//
// A pass runs the favorite on every listed document, never on more documents at once than the
// back end has threads (the others wait behind a placeholder job, released oldest first), takes
// in the band documents a band-splitting favorite opens, exports each processed document when
// asked, and tells the end of each document's part (done or failed, why, the file written) and
// of the whole pass. A document added during a pass joins it. A pass can be cancelled, and what
// it changed undone.

#include <cstdint>
#include <map>
#include <set>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include "Batch/Processing/BatchDocumentPass.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"

namespace hbe {
class AsyncOperation;
class FrequencyBandSplitterOperation;
}

namespace app {

class Favorite;

/// The statuses and the record of a listed document: ahead of the manager, whose list holds them.
struct BatchProcessRecords {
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
};

class BatchProcessManager : public BatchDocumentPass<BatchProcessRecords> {
public:
    /// How one document's part of a pass ended.
    struct DocumentOutcome {
        /// Processed, and exported when the pass exports.
        bool done = false;
        /// Why it was not, as the user is told (also the text of an alert raised on it); for a done
        /// document, why its file got another name than the one asked for, if it did.
        zvcore::UTF16String message;
        /// The file the export wrote; empty when the pass does not export or the export failed.
        zvcore::UTF16String outputPath;
        /// For a new document a chain made (a new-file step): the listed document the chain
        /// started on. Null for the listed documents themselves.
        WaveDocumentPtr madeFrom;
        /// How many samples the export clipped (past full scale in an integer or coded file).
        int64_t clippedSamples = 0;
    };

    /// Fired on the main thread once per document and pass when its part ends: done, or failed and
    /// taking no further part in the pass. Band documents a band-splitting favorite opened are told
    /// too, though they are never listed, and so are the new documents a chain's new-file step
    /// made (processed and exported as the others are, then closed or cleared by the settings). A
    /// document that is done is told before close-when-done removes and closes it.
    using DocumentFinishedSignal = boost::signals2::signal<void(const WaveDocumentPtr&, const DocumentOutcome&)>;

    static BatchProcessManager& Get();

    // The list is BatchDocumentPass's; its rule of acceptance under this manager's name.
    static bool IsDocumentAcceptableForBatchProcess(const DocumentPtr& document)
    {
        return IsDocumentAcceptable(document);
    }
    static bool IsDocumentAcceptableForBatchProcess(const WaveDocumentPtr& document)
    {
        return IsDocumentAcceptable(document);
    }

    /// kDocStatus_NotInList for an unlisted document; kDocStatus_WaitingForDocument for one that
    /// needs processing while it is busy.
    DocStatus GetValidatedDocumentStatus(const WaveDocumentPtr& document) const;
    /// "Waiting...", "Processing...", "Saving...", "Done" or empty.
    zvcore::UTF16String GetDocumentStatusString(const WaveDocumentPtr& document) const;

    // The settings of a pass (whether it exports, and UpdateSettings, are the list's).
    /// The manager runs its own copy of the favorite (null: none).
    void SetFavoriteToExecute(const boost::intrusive_ptr<Favorite>& favorite);
    const boost::intrusive_ptr<Favorite>& GetFavoriteToExecute() const { return favorite; }
    /// The batch-export settings the pass uses (taken by UpdateSettings or a pass's start).
    const BatchSaveSettings& GetBatchSaveSettings() const { return batchSaveHelper.GetBatchSaveSettings(); }
    /// How many documents run at once: the back end's thread count, unless lowered (at least 1).
    uint32_t GetMaxParallelOperations() const;
    void SetMaxParallelOperations(uint32_t limit);

    // The pass.
    /// Starts a pass (or steps every document again in a running one): busy-changed (true, 0.0),
    /// then each listed document in turn; done documents start over. A pass with nothing to do
    /// tells its end at once.
    void StartBatchProcess();
    // CancelBusy (the list's) stops the pass at once: running favorites and exports are cancelled
    // and their documents go back to needing processing.
    /// Undoes what the passes did to every listed document that was not edited since, and resets
    /// every record.
    void Undo();

    DocumentFinishedSignal& GetDocumentFinishedSignal() { return documentFinished; }

private:
    using OperationPtr = boost::intrusive_ptr<hbe::AsyncOperation>;

    BatchProcessManager() = default;

    // The chain of one document's steps.
    void DoNextActionForDoc(Record record) override;
    bool IsWaitingForDocument(const WaveDocumentPtr& document) override;
    /// The document takes no part in this pass, saying why.
    void OnEarlierWorkFailed(Record record) override;
    void StartExecuteFavoriteForDoc(Record record);
    void OnExecuteFavoriteDone(OperationPtr operation, WaveDocumentPtr document);
    /// The favorite's job completed: follows the next job it queued, waits while the document is
    /// still busy without one, then takes the step after processing.
    void OnFavoriteJobCompleted(OperationPtr operation, Record record);
    /// After a step, while the document is busy with work that has no job to follow: waits until
    /// it is idle, then runs `step`. False, doing nothing, when there is nothing to wait on.
    bool ContinueWhenIdle(const WaveDocumentPtr& document, const boost::function<void()>& step);
    void BackupFileIDsForBandSplitter();
    void DoActionsAfterBandSplitter(boost::intrusive_ptr<hbe::FrequencyBandSplitterOperation> operation,
                                    WaveDocumentPtr document);
    void StartExportForDoc(Record record);
    void OnExportDone(OperationPtr operation, WaveDocumentPtr document);
    static void ResetDocData(Record record);
    /// Tells the end of the document's part of the pass.
    void Finish(const WaveDocumentPtr& document, bool done, const zvcore::UTF16String& message,
                int64_t clippedSamples = 0);
    /// The running favorite's chain went on in a new document: it joins the pass.
    void OnChainMoved(const WaveDocumentPtr& source, const WaveDocumentPtr& made);
    /// The chain's steps in a new document ended: it is exported, or fails.
    void OnChainEnded(const WaveDocumentPtr& made, bool succeeded, const zvcore::UTF16String& why);
    /// A failed step left its own message as an alert on the document: the document fails with it.
    bool FailOnAlert(Record record);

    DocumentFinishedSignal documentFinished;
    boost::intrusive_ptr<Favorite> favorite;
    std::set<zvcore::utility::Guid> bandSplitterDocumentIDs;
    /// The file each running export writes, until it ends, and why it is not the name asked for.
    std::map<WaveDocumentPtr, zvcore::UTF16String> exportTargets;
    std::map<WaveDocumentPtr, zvcore::UTF16String> exportNotes;
    /// Band documents whose export the follow-up started (they are not listed).
    std::set<WaveDocumentPtr> bandDocumentsExporting;
    /// The new documents chains made in this pass, each with the listed document it came from.
    std::map<WaveDocumentPtr, WaveDocumentPtr> madeDocuments;
    /// Those of them whose chain still runs.
    std::set<WaveDocumentPtr> chainsRunningIn;
};

} // namespace app

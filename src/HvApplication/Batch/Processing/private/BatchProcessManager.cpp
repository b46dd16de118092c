/*
 * Runs each listed document through a chain of steps driven by the status in its record: run the
 * favorite, follow its jobs until the document is idle, export if asked, then tell the outcome.
 * DoNextActionForDoc chooses the step. The scheduler's callbacks for ended jobs and ended waits
 * update the record and call it again, so control returns to the main loop between steps.
 * Documents may leave the list while work runs, so callbacks keep the document pointer and look
 * the record up afresh. After a callback's step comes CheckForDone, which must see any work that
 * step started.
 */
#include "Batch/Processing/BatchProcessManager.h"

#include "Asset/WaveAsset.h"
#include "Batch/Saving/BatchSaveSettings.h"
#include "Batch/Favorites/Favorite.h"
#include "Batch/Favorites/FavoriteManager.h"
#include "Batch/Actions/MultiBatchAction.h"
#include "Batch/Favorites/MultiBatchActionFavorite.h"
#include "Batch/Processing/BatchDocumentLists.h"
#include "Batch/Processing/BatchScheduler.h"
#include "Constants/TypeIdentifiers.h"
#include "Document/DocumentManager.h"
#include "Document/DocumentManagerSignals.h"
#include "Localization/LocString.h"
#include "Wave/WaveDocument.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/ExportAudioOperation.h"
#include "hbe/AsyncOperation.h"
#include "hbe/FrequencyBandSplitterOperation.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/utility/FileUtils.h"
#include "Undo/MultiUndoer.h"

namespace app {

BatchProcessManager& BatchProcessManager::Get()
{
    // Built on the first call and kept until the program exits, so later calls return the same
    // object.
    static BatchProcessManager manager;
    return manager;
}

BatchProcessManager::DocStatus BatchProcessManager::GetValidatedDocumentStatus(const WaveDocumentPtr& document) const
{
    const auto found = documents.find(document);
    if (found == documents.end())
        return kDocStatus_NotInList;
    const DocStatus status = DocStatus(found->second.status);
    // Waiting is worked out here and never stored: a record at 2 (needs processing) reads as 1
    // while its document is busy and as 2 again once it is idle. Other stored statuses are
    // returned as they are, busy or not.
    if (status == kDocStatus_NeedsProcessing && document->IsBusy())
        return kDocStatus_WaitingForDocument;
    return status;
}

zvcore::UTF16String BatchProcessManager::GetDocumentStatusString(const WaveDocumentPtr& document) const
{
    switch (GetValidatedDocumentStatus(document)) {
    case kDocStatus_WaitingForDocument:
        return GetLocString("$$$/HvApplication/BatchProcess/Waiting=Waiting...");
    case kDocStatus_Processing:
        return GetLocString("$$$/HvApplication/BatchProcess/Processing=Processing...");
    case kDocStatus_Saving:
        return GetLocString("$$$/HvApplication/BatchProcess/Saving=Saving...");
    case kDocStatus_Done:
        return GetLocString("$$$/HvApplication/BatchProcess/Done=Done");
    // Unlisted documents, idle ones that still need processing and processed ones not yet saving
    // show no text.
    default:
        return {};
    }
}

void BatchProcessManager::SetFavoriteToExecute(const boost::intrusive_ptr<Favorite>& toRun)
{
    // A copy: later edits of the caller's favorite do not reach a pass.
    favorite.reset();
    // The handlers below are set on the clone, so the caller's own favorite does not call back
    // into the manager. A null argument leaves no favorite, and a pass then goes straight to the
    // export step.
    if (toRun)
        favorite = FavoriteManager::Get().CloneFavorite(*toRun);
    // A chain that goes on in a new document makes a file of the batch: it is saved too.
    if (auto* chain = dynamic_cast<MultiBatchActionFavorite*>(favorite.get()))
        if (const boost::intrusive_ptr<MultiBatchAction> steps = chain->GetMultiBatchAction())
            steps->SetNewDocumentHandlers(
                {[this](const WaveDocumentPtr& source, const WaveDocumentPtr& made) { OnChainMoved(source, made); },
                 [this](const WaveDocumentPtr& made, bool succeeded, const zvcore::UTF16String& why) {
                     OnChainEnded(made, succeeded, why);
                 }});
}

uint32_t BatchProcessManager::GetMaxParallelOperations() const { return scheduler->GetMaxParallelOperations(); }

void BatchProcessManager::SetMaxParallelOperations(uint32_t limit) { scheduler->SetMaxParallelOperations(limit); }

namespace {

int CurrentSerial(const WaveDocument& document)
{
    const boost::intrusive_ptr<MultiUndoer> undoer = document.GetUndoer();
    // 0 is also the records' value for "none", so Undo leaves a document without an undoer alone.
    return undoer ? undoer->GetCurSerialNumber() : 0;
}

zvcore::UTF16String CancelledText()
{
    return GetLocString("$$$/app/BatchProcessManager/ErrorCancelled=The processing of this file was cancelled.");
}

zvcore::UTF16String NotSavedText()
{
    return GetLocString(
        "$$$/app/BatchProcessManager/ErrorNotSaved=The file was processed but not saved, as it was busy with other work.");
}

/// The samples the exports of the operation (itself, or those of its chain) clipped.
int64_t ClippedBy(const hbe::AsyncOperation* operation)
{
    // Chains may be nested, so the count recurses: steps that clipped 3 and 0 samples and an inner
    // chain that clipped 5 give 8. A null operation, or one that is no export, matches neither
    // cast and counts 0.
    if (const auto* chain = dynamic_cast<const hbe::MultiAsyncOperation*>(operation)) {
        int64_t clipped = 0;
        for (size_t i = 0; i < chain->GetOperationCount(); ++i)
            clipped += ClippedBy(chain->GetOperation(i).get());
        return clipped;
    }
    const auto* write = dynamic_cast<const hbe::ExportAudioOperation*>(operation);
    return write ? write->GetClippedSampleCount() : 0;
}

/// Why an operation of the pass did not complete, as the user is told.
zvcore::UTF16String FailureOf(const hbe::AsyncOperation* operation)
{
    // Cancellation is tested first, so a cancelled operation is told as cancelled even if it also
    // carries an error text. The general sentence is used only when there is no operation or its
    // error text is empty.
    if (operation && operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Cancelled)
        return CancelledText();
    if (operation) {
        const zvcore::UTF16String text = operation->GetOperationError().GetErrorText();
        if (!text.empty())
            return text;
    }
    return zvcore::utility::ReplaceInString(
        GetLocString("$$$/app/BatchProcessManager/ErrorOperationFailed=@0 failed to complete"),
        operation ? operation->GetGeneralDescription() : zvcore::UTF16String());
}

} // namespace

// Gathers what was stored under the document into one outcome and fires the signal. It changes
// neither the status nor the scheduler's counts, so callers do that themselves.
void BatchProcessManager::Finish(const WaveDocumentPtr& document, bool done, const zvcore::UTF16String& message,
                                 int64_t clippedSamples)
{
    DocumentOutcome outcome;
    outcome.done = done;
    outcome.message = message;
    outcome.clippedSamples = clippedSamples;
    // A failed document gets neither path nor note, even if its export had a target. The note on a
    // changed file name fills only an empty message, so it does not hide one the caller gave.
    if (done) {
        if (const auto target = exportTargets.find(document); target != exportTargets.end())
            outcome.outputPath = target->second;
        if (const auto note = exportNotes.find(document); note != exportNotes.end() && outcome.message.empty())
            outcome.message = note->second;
    }
    // The entries go before the signal fires, so a listener that calls back into the manager finds
    // no leftovers. A missing madeDocuments entry is also how OnChainEnded knows that a made
    // document's end was told.
    exportTargets.erase(document);
    exportNotes.erase(document);
    if (const auto made = madeDocuments.find(document); made != madeDocuments.end()) {
        outcome.madeFrom = made->second;
        madeDocuments.erase(made);
    }
    documentFinished(document, outcome);
}

// When this returns true the failure is fully handled, outcome told and follow-up done, so callers
// must take no further step for the document.
bool BatchProcessManager::FailOnAlert(Record record)
{
    const WaveDocumentPtr document = record->first;
    if (document->GetAlertType() != Document::kAlertType_Error)
        return false;
    record->second.status = kDocStatus_NeedsProcessing;
    // The steps before the failed one may have changed the document. Recording the serial here
    // lets Undo take those changes back.
    record->second.undoSerialAfter = CurrentSerial(*document);
    Finish(document, false, document->GetAlertMessage());
    OnDocumentDone();
    return true;
}

void BatchProcessManager::OnChainMoved(const WaveDocumentPtr& source, const WaveDocumentPtr& made)
{
    // Ignored outside a pass, without a new document, or when that document already has a record,
    // which must not be overwritten.
    if (!scheduler->IsBusy() || !made || documents.count(made))
        return;
    // A chain that made a second new document is done with the first.
    WaveDocumentPtr origin = source;
    if (const auto earlier = madeDocuments.find(source); earlier != madeDocuments.end()) {
        // Copied before OnChainEnded, which can erase the entry `earlier` points to. If listed A
        // made B and B's chain now makes C, B is ended as succeeded and C is recorded as coming
        // from A, not B.
        origin = earlier->second;
        OnChainEnded(source, true, {});
    } else if (!documents.count(source)) {
        return;
    }
    DocumentData data;
    // Starting as processing keeps DoNextActionForDoc from running the favorite on a document the
    // chain is already working in.
    data.status = kDocStatus_Processing;
    data.undoSerialBefore = CurrentSerial(*made);
    documents.emplace(made, data);
    madeDocuments[made] = origin;
    chainsRunningIn.insert(made);
    // No followed job stands for the chain's work here, so the document is counted by hand.
    // Without this the pass could be found over while the chain still runs; OnChainEnded takes the
    // count back.
    scheduler->CountAsRunning(made);
}

void BatchProcessManager::OnChainEnded(const WaveDocumentPtr& made, bool succeeded, const zvcore::UTF16String& why)
{
    // Lets one end through per made document: a second call, such as one after OnChainMoved
    // already ended it, does nothing.
    if (!chainsRunningIn.erase(made))
        return;
    scheduler->StopCounting(made);
    const Record record = documents.find(made);
    if (record == documents.end()) {
        OnDocumentDone();
        CheckForDone(false);
        return;
    }
    // Three cases: a failure with an error alert is told inside FailOnAlert and enters neither
    // branch; a failure without one is told here with `why` or the general text; a success goes on
    // to export.
    if (!succeeded && !FailOnAlert(record)) {
        Finish(made, false,
               !why.empty() ? why
                            : GetLocString("$$$/app/MultiBatchAction/GenericError=There was a problem applying the favorite"));
        OnDocumentDone();
    } else if (succeeded) {
        record->second.status = kDocStatus_Processed;
        // An idle document is stepped at once, a busy one when its wait ends. If it is busy and
        // nothing can be waited on, it is stepped anyway, and a pass that exports then tells it as
        // not saved.
        if (!made->IsBusy() || !ContinueWhenIdle(made, [this, made] {
                if (const Record again = documents.find(made); again != documents.end())
                    DoNextActionForDoc(again);
                else
                    OnDocumentDone();
            }))
            DoNextActionForDoc(record);
    }
    // Told its end (failed, or done without an export): it was never listed.
    if (!madeDocuments.count(made))
        documents.erase(made);
    CheckForDone(false);
}

void BatchProcessManager::StartBatchProcess()
{
    StartPass();
    // The pass's files are made durable in groups, each still reported only once it is.
    batchSaveHelper.UseGroupCommit();
    // Sent before any document is stepped, as a step can fail at once and tell its outcome before
    // this method returns.
    busyChanged(true, 0.0);
    // A step may take its own document out of the list (close or clear when done).
    StepEveryDocument([](DocumentData& data) {
        // Documents that failed in processing already stand at needs processing and are tried
        // again. Those being processed or saved in a running pass keep their status, and stepping
        // them changes nothing.
        if (data.status == kDocStatus_Done)
            data.status = kDocStatus_NeedsProcessing;
    });
}

void BatchProcessManager::DoNextActionForDoc(Record record)
{
    // A copy, not a reference to the map key: the step may take the record out of the list, and
    // the release at the end still needs the document.
    const WaveDocumentPtr document = record->first;
    const bool documentBusy = document->IsBusy();
    const bool passRunning = scheduler->IsBusy();
    switch (GetValidatedDocumentStatus(document)) {
    case kDocStatus_WaitingForDocument:
        if (passRunning)
            StepAfterDocIsNotBusy(record);
        break;
    case kDocStatus_NeedsProcessing:
        // The hold is asked last because it can act: at the limit it queues a placeholder and
        // makes the document busy. With a limit of 4 and 4 running, a fifth document is held here
        // and its favorite does not start yet.
        if (!documentBusy && passRunning && !HoldDocIfNeeded(record))
            StartExecuteFavoriteForDoc(record);
        break;
    case kDocStatus_Processed:
        // Export needs an idle document and a running pass. When either is missing the record
        // still becomes done, and the outcome tells whether the file counts as finished, not saved
        // or cancelled.
        if (exportWhenDone && !documentBusy && passRunning) {
            StartExportForDoc(record);
        } else {
            record->second.status = kDocStatus_Done;
            record->second.undoSerialAfter = CurrentSerial(*document);
            // Done as far as its record goes; a pass that exports tells it was not saved.
            if (!exportWhenDone)
                Finish(document, true, {});
            else
                Finish(document, false, passRunning ? NotSavedText() : CancelledText());
        }
        break;
    // Reached from OnExportDone, which marks the record done first: this stores the serial Undo
    // compares with, and the release below lets held documents start.
    case kDocStatus_Done:
        record->second.undoSerialAfter = CurrentSerial(*document);
        break;
    default:
        break;
    }
    scheduler->ReleaseHeldIfIdle(document);
}

bool BatchProcessManager::IsWaitingForDocument(const WaveDocumentPtr& document)
{
    return GetValidatedDocumentStatus(document) == kDocStatus_WaitingForDocument;
}

void BatchProcessManager::OnEarlierWorkFailed(Record record)
{
    record->second.status = kDocStatus_NeedsProcessing;
    // The favorite did not run in this attempt, and 0 makes Undo pass the document by.
    record->second.undoSerialAfter = 0;
    // The work it was busy with failed or was cancelled (a held document's placeholder when the
    // pass is): it takes no part in this pass.
    Finish(record->first, false,
           scheduler->IsBusy()
               ? GetLocString("$$$/app/BatchProcessManager/ErrorDocumentNotReady=The file's earlier work did not "
                              "complete, so it was not processed.")
               : CancelledText());
}

void BatchProcessManager::StartExecuteFavoriteForDoc(Record record)
{
    const WaveDocumentPtr document = record->first;
    if (GetValidatedDocumentStatus(document) != kDocStatus_NeedsProcessing)
        return;
    DocumentData& data = record->second;
    // Taken before the favorite can change anything: this is the serial Undo goes back to. The
    // other one stays 0 until processing ends, so an Undo in between leaves the document alone.
    data.undoSerialBefore = CurrentSerial(*document);
    data.undoSerialAfter = 0;
    if (!favorite) {
        // Without a favorite a pass only exports.
        data.status = kDocStatus_Processed;
        DoNextActionForDoc(record);
        return;
    }
    EnsureDocumentIsFullySelected(document);
    // The favorite may re-enter the manager; it is held for as long as it runs.
    const boost::intrusive_ptr<Favorite> running = favorite;
    // The favorite may finish within this call or leave a job on the asset, so what follows looks
    // at alerts, the current job and the busy state to tell which happened.
    if (!running->Run(document)) {
        if (document->IsBusy())
            return;
        const zvcore::UTF16String message = zvcore::utility::ReplaceInString(
            GetLocString("$$$/app/BatchProcessManager/ErrorApplyingFavorite=The '@0' favorite cannot be applied to "
                         "this file"),
            running->GetDisplayName());
        document->CreateAlert(message, Document::kAlertType_Error, false);
        // The status stays at needs processing, so the next pass tries the document again.
        Finish(document, false, message);
        return;
    }
    // A step that failed at once left its own message: that is the file's failure.
    if (FailOnAlert(record))
        return;
    const boost::intrusive_ptr<WaveAsset> asset = document->GetWaveAsset();
    if (const OperationPtr job = asset ? asset->GetCurrentProcessingJob(false) : nullptr) {
        // Must happen while the splitter is still running: the open documents noted now are the
        // ones not taken for its bands later.
        if (dynamic_cast<hbe::FrequencyBandSplitterOperation*>(job.get()))
            BackupFileIDsForBandSplitter();
        if (scheduler->FollowOperation(job, document,
                                       [this, document](OperationPtr ended) { OnExecuteFavoriteDone(ended, document); })) {
            // Set only once the job is followed, since a document marked as processing moves on
            // only through that job's end. If the connection is refused, the document is treated
            // as processed below.
            data.status = kDocStatus_Processing;
            return;
        }
    }
    // It worked at once, or left nothing to follow. The document may still be busy with work of
    // no job of its own (the display peaks rescanned after the edit): the next step waits for it.
    data.status = kDocStatus_Processed;
    // The callback searches for the record again because an iterator kept across the wait would be
    // invalid if the document had left the list.
    if (document->IsBusy() && ContinueWhenIdle(document, [this, document] {
            if (const Record again = documents.find(document); again != documents.end())
                DoNextActionForDoc(again);
            else
                OnDocumentDone();
        }))
        return;
    DoNextActionForDoc(record);
}

void BatchProcessManager::OnExecuteFavoriteDone(OperationPtr operation, WaveDocumentPtr document)
{
    const Record record = documents.find(document);
    // The document left the list while its job ran: no outcome is told, but its place must still
    // be given to the next one.
    if (record == documents.end()) {
        OnDocumentDone();
    } else if (operation && operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed) {
        OnFavoriteJobCompleted(operation, record);
    } else {
        record->second.status = kDocStatus_NeedsProcessing;
        // A favorite that failed or was cancelled midway may have left changes, and the serial
        // lets Undo remove them.
        record->second.undoSerialAfter = CurrentSerial(*document);
        Finish(document, false, FailureOf(operation.get()));
        OnDocumentDone();
    }
    // Checked last, after the next job, wait or export has had its chance to be counted. Checked
    // earlier, a pass with one document could end between two of its jobs.
    CheckForDone(false);
}

void BatchProcessManager::OnFavoriteJobCompleted(OperationPtr operation, Record record)
{
    const WaveDocumentPtr document = record->first;
    // A later step of the chain failed and said why.
    if (FailOnAlert(record))
        return;
    if (document->IsBusy()) {
        // The favorite queued further work: follow its next job.
        const boost::intrusive_ptr<WaveAsset> asset = document->GetWaveAsset();
        const OperationPtr job = asset ? asset->GetCurrentProcessingJob(false) : nullptr;
        // Each followed job returns through OnExecuteFavoriteDone to this method, so a favorite
        // that queues three jobs one after another passes here three times, and only the last pass
        // reaches the step after processing.
        if (job && scheduler->FollowOperation(job, document, [this, document](OperationPtr ended) {
                OnExecuteFavoriteDone(ended, document);
            })) {
            record->second.status = kDocStatus_Processing;
            return;
        }
        // Busy with no job to follow (the display peaks rescanned after the edit): the favorite's
        // part is over once the document is idle.
        if (ContinueWhenIdle(document, [this, operation, document] {
                // Calls this method again with the same completed operation, so alerts raised
                // meanwhile are noticed and the splitter test below still sees the job that ended.
                if (const Record again = documents.find(document); again != documents.end())
                    OnFavoriteJobCompleted(operation, again);
                else
                    OnDocumentDone();
            }))
            return;
    }
    record->second.status = kDocStatus_Processed;
    if (auto splitter = boost::dynamic_pointer_cast<hbe::FrequencyBandSplitterOperation>(operation))
        DoActionsAfterBandSplitter(splitter, document);
    else
        DoNextActionForDoc(record);
}

bool BatchProcessManager::ContinueWhenIdle(const WaveDocumentPtr& document, const boost::function<void()>& step)
{
    // The wait's outcome is that of the work after the step, not of the step: the step goes on
    // either way and looks at the document afresh.
    return scheduler->WaitForIdle(document, [this, step](bool) {
        // The document no longer counts as waited for when this runs. The step goes first so that
        // work it starts is counted before the pass is tested for its end.
        step();
        CheckForDone(false);
    });
}

void BatchProcessManager::BackupFileIDsForBandSplitter()
{
    bandSplitterDocumentIDs.clear();
    DocumentManager& manager = DocumentManager::Get();
    for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it)
        if (*it)
            bandSplitterDocumentIDs.insert((*it)->GetUniqueDocID());
}

// Finds the documents the splitter opened by their names, since it hands over only band names.
// Each one found is put in the list just long enough to take the step after processing.
void BatchProcessManager::DoActionsAfterBandSplitter(boost::intrusive_ptr<hbe::FrequencyBandSplitterOperation> operation,
                                                     WaveDocumentPtr document)
{
    const Record split = documents.find(document);
    if (split == documents.end())
        return;
    // The record is already at processed, so a band document given this copy goes straight to
    // export, or to done, without the favorite running on it.
    const DocumentData copy = split->second;
    const boost::intrusive_ptr<WaveAsset> asset = document->GetWaveAsset();
    const zvcore::UTF16String base = asset ? asset->GetDisplayName(false) : zvcore::UTF16String();
    const int count = document->GetBandSplitterCount();
    DocumentManager& manager = DocumentManager::Get();
    for (const zvcore::UTF16String& band : operation->GetBandNames()) {
        zvcore::UTF16String expected = base + u" " + band;
        // For a base name "Drums" and band "Low", a splitter count of 1 looks for "Drums Low" and
        // a count of 3 for "Drums Low_2".
        if (count != 1)
            expected += u"_" + zvcore::AsciiToUTF16(std::to_string(count - 1));
        const zvcore::UTF16String wanted = zvcore::utility::NormalizedString(expected, 0);
        WaveDocumentPtr found;
        for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it) {
            const DocumentPtr& open = *it;
            // Documents open before the split are skipped even when their names match, so an older
            // result with the same name is not exported in place of the new one.
            if (!open || bandSplitterDocumentIDs.count(open->GetUniqueDocID()))
                continue;
            const boost::intrusive_ptr<Asset> openAsset = open->GetAsset();
            if (!openAsset || zvcore::utility::NormalizedString(openAsset->GetDisplayName(false), 0) != wanted)
                continue;
            found = batchlists::AsWave(open);
            break;
        }
        if (!found)
            continue;
        // A document that already has a record keeps it and is not stepped here.
        const auto [record, inserted] = documents.emplace(found, copy);
        if (!inserted)
            continue;
        // Exported within the pass (or done), never kept in the list.
        if (exportWhenDone)
            bandDocumentsExporting.insert(found);
        DoNextActionForDoc(record);
        // Not in progress means no export is being followed, so no OnExportDone will come to clear
        // the mark.
        if (!scheduler->IsInProgress(found))
            bandDocumentsExporting.erase(found);
        // Erased by key, as the step may already have removed the record. A running export goes on
        // without it: OnExportDone then recognizes the document by bandDocumentsExporting.
        documents.erase(found);
    }
    // Listeners told about the bands may have changed the list, hence the new search. The split
    // document itself ends as done without being exported; only its bands are.
    if (const Record again = documents.find(document); again != documents.end()) {
        again->second.status = kDocStatus_Done;
        Finish(document, true, {});
    }
    // Nothing else releases held documents when no band document was found.
    OnDocumentDone();
}

void BatchProcessManager::StartExportForDoc(Record record)
{
    const WaveDocumentPtr document = record->first;
    if (GetValidatedDocumentStatus(document) != kDocStatus_Processed)
        return;
    zvcore::UTF16String error, renamed;
    zvcore::filesupport::File target;
    // On success the save has queued its export on the document's asset, where it is picked up
    // below as the current job. On failure `error` serves as both alert and outcome message.
    if (!batchSaveHelper.SaveDocument(document, error, &target, &renamed)) {
        document->CreateAlert(error, Document::kAlertType_Error, false);
        Finish(document, false, error);
        return;
    }
    const boost::intrusive_ptr<WaveAsset> asset = document->GetWaveAsset();
    const OperationPtr job = asset ? asset->GetCurrentProcessingJob(false) : nullptr;
    if (job && scheduler->FollowOperation(job, document, [this, document](OperationPtr ended) { OnExportDone(ended, document); })) {
        record->second.status = kDocStatus_Saving;
        // Kept by document, not in the record, because a band document's record is erased while
        // its export runs. Finish reports the path only if the export completes.
        exportTargets[document] = target.FullPath();
        if (!renamed.empty())
            exportNotes[document] = renamed;
    }
}

void BatchProcessManager::OnExportDone(OperationPtr operation, WaveDocumentPtr document)
{
    const bool completed = operation && operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed;
    const Record record = documents.find(document);
    if (record == documents.end()) {
        // Without a record, only a band document gets an outcome, and the erase makes sure it is
        // told once. A document taken off the list during its export just has its stored target
        // and note dropped.
        if (bandDocumentsExporting.erase(document))
            Finish(document, completed, completed ? zvcore::UTF16String() : FailureOf(operation.get()),
                   completed ? ClippedBy(operation.get()) : 0);
        exportTargets.erase(document);
        exportNotes.erase(document);
        OnDocumentDone();
        CheckForDone(false);
        return;
    }
    // A new document a chain made was never listed: it leaves without a documents-removed signal.
    const bool made = madeDocuments.count(document) != 0;
    // `made` is read before this point because Finish erases the entry it depends on.
    if (completed) {
        record->second.status = kDocStatus_Done;
        // With the status at done this stores the undo serial and releases held documents, so both
        // have happened before listeners hear of the outcome.
        DoNextActionForDoc(record);
        Finish(document, true, {}, ClippedBy(operation.get()));
        const BatchSaveSettings& settings = batchSaveHelper.GetBatchSaveSettings();
        const bool close = settings.GetCloseDocumentsWhenDone();
        if (made)
            documents.erase(document);
        if (made && close)
            DocumentManager::Get().RemoveDocument(document);
        else if (close || settings.GetClearDocumentsWhenDone()) {
            // Closing implies leaving the list. With only the clear setting on, a listed document
            // leaves the list but stays open; with both off it stays listed as done.
            RemoveDocument(document);
            if (close)
                DocumentManager::Get().RemoveDocument(document);
        }
    } else {
        record->second.status = kDocStatus_NeedsProcessing;
        // The favorite's changes are still in the document although no file was written, so Undo
        // must be able to revert them.
        record->second.undoSerialAfter = CurrentSerial(*document);
        Finish(document, false, FailureOf(operation.get()));
        if (made)
            documents.erase(document);
        OnDocumentDone();
    }
    CheckForDone(false);
}

void BatchProcessManager::ResetDocData(Record record)
{
    record->second.status = kDocStatus_NeedsProcessing;
    record->second.undoSerialBefore = 0;
    record->second.undoSerialAfter = 0;
}

void BatchProcessManager::Undo()
{
    for (auto record = documents.begin(); record != documents.end(); ++record) {
        const WaveDocumentPtr& document = record->first;
        DocumentData& data = record->second;
        // Only while nothing was done to the document since its processing ended.
        if (const boost::intrusive_ptr<MultiUndoer> undoer = document->GetUndoer();
            undoer && data.undoSerialAfter != 0 && data.undoSerialAfter == undoer->GetCurSerialNumber()) {
            // Steps back until the serial is the one from before the favorite, for example from 8
            // to 5, and stops early when nothing more can be undone or a step fails.
            while (undoer->GetCurSerialNumber() != data.undoSerialBefore && undoer->CouldUndoAction()) {
                if (!undoer->Undo())
                    break;
            }
        }
        // Documents that were not undone are reset too, so a second Undo finds 0 in every record
        // and changes nothing.
        ResetDocData(record);
    }
}

} // namespace app

#pragma once
// The list and the pass both batch managers (processing and loudness matching) are built on: a
// list of open waveform documents, each with the manager's record of it, which tells of documents
// added and removed and lets go of those the document manager closes; the save helper by whose
// batch-export settings a pass exports; and the steps of a pass that are the same in both: its
// start, holding back what exceeds the parallel limit, waiting for a busy document, the whole
// document selected for a step, the end and the cancel (the scheduler counts, holds and waits).
// Main thread only.
//
// A manager derives from it with the vocabulary of its records, `Records`: its DocStatus (in both,
// kDocStatus_NotInList is 0 and kDocStatus_WaitingForDocument 1) and its DocumentData, which the
// list holds; the names come into the manager's own scope. The manager decides each document's
// next step and keeps whatever only it does.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "Batch/Processing/BatchDocumentLists.h"
#include "Batch/Processing/BatchScheduler.h"
#include "Batch/Saving/BatchSaveHelper.h"
#include "Batch/Saving/BatchSaveSettings.h"
#include "Document/Document.h"
#include "Document/DocumentManager.h"
#include "Document/DocumentManagerSignals.h"
#include "Wave/WaveDocument.h"
#include "zvcore/UTF16String.h"

namespace app {

template <class Records>
class BatchDocumentPass : public Records {
public:
    using WaveDocumentPtr = boost::intrusive_ptr<WaveDocument>;
    using DocumentPtr = boost::intrusive_ptr<Document>;
    using WaveDocumentList = std::vector<WaveDocumentPtr>;
    using DocumentList = std::vector<DocumentPtr>;
    using DocumentData = typename Records::DocumentData;
    using DocumentMap = std::map<WaveDocumentPtr, DocumentData>;

    /// Fired on the main thread with the documents newly added / removed, once per change.
    using DocumentsChangedSignal = boost::signals2::signal<void(const WaveDocumentList&)>;
    /// (busy, seconds the pass took when it ends). Main thread.
    using BusyChangedSignal = boost::signals2::signal<void(bool, double)>;

    virtual ~BatchDocumentPass() = default;
    BatchDocumentPass(const BatchDocumentPass&) = delete;
    BatchDocumentPass& operator=(const BatchDocumentPass&) = delete;

    // The list. Only acceptable waveform documents are added, each once; one added while the
    // manager steps its documents (during a pass) takes its first step at once.
    void AddDocument(const DocumentPtr& document);
    void AddDocuments(const DocumentList& documents);
    void AddDocuments(const WaveDocumentList& documents);
    /// A listed document's activity is cancelled (its busy operation when that can be cancelled).
    void RemoveDocument(const WaveDocumentPtr& document);
    void RemoveDocuments(const DocumentList& documents);
    void RemoveDocuments(const WaveDocumentList& documents);
    void RemoveAllDocuments();
    typename DocumentMap::const_iterator DocumentBegin() const { return documents.begin(); }
    typename DocumentMap::const_iterator DocumentEnd() const { return documents.end(); }

    // Acceptance: a waveform document with a sample rate.
    static bool IsDocumentAcceptable(const DocumentPtr& document);
    static bool IsDocumentAcceptable(const WaveDocumentPtr& document);
    static bool AreAnyDocumentsValid(const DocumentList& documents);
    static void ValidateDocumentList(const DocumentList& input, DocumentList& output);
    static void ValidateDocumentList(const WaveDocumentList& input, std::set<WaveDocumentPtr>& output);
    /// Seconds; offered to callers, not applied here.
    static double GetMinimumAllowedDuration() { return 0.05; }

    // What a document would be saved as, by the batch-export settings the helper holds.
    bool GetDocumentSampleTypeAndFormat(const WaveDocumentPtr& document, hbe::AudioFormat& format,
                                        zvcore::UTF16String& text);
    void GetDocumentTitleAndLocation(const WaveDocumentPtr& document, zvcore::UTF16String& title,
                                     zvcore::UTF16String& location);

    void SetExportWhenDone(bool exportDocuments) { exportWhenDone = exportDocuments; }
    bool GetExportWhenDone() const { return exportWhenDone; }
    /// Takes the program's batch-export settings into the helper; false, changing nothing, while a
    /// pass runs.
    bool UpdateSettings();
    bool GetIsBusy() const { return scheduler->IsBusy(); }
    /// Stops the pass at once, without a busy-changed signal: every listed document's activity is
    /// cancelled, and the manager's handler of each cancelled operation sets its record back.
    void CancelBusy();

    DocumentsChangedSignal& GetDocumentsAddedSignal() { return documentsAdded; }
    DocumentsChangedSignal& GetDocumentsRemovedSignal() { return documentsRemoved; }
    BusyChangedSignal& GetBusyChangedSignal() { return busyChanged; }

protected:
    using Record = typename DocumentMap::iterator;

    BatchDocumentPass();

    // What the manager decides.
    /// Takes the document's next step by its record's status.
    virtual void DoNextActionForDoc(Record record) = 0;
    /// Whether the document still needs a step but is busy with other work (its validated status
    /// is kDocStatus_WaitingForDocument).
    virtual bool IsWaitingForDocument(const WaveDocumentPtr& document) = 0;
    /// The work a listed document was busy with, which the pass waited on, failed or was cancelled
    /// (a held document's placeholder when the pass is): its record is set back. Held documents
    /// move up after it.
    virtual void OnEarlierWorkFailed(Record record) = 0;
    /// Whether a document added now takes its first step at once; by default during a pass.
    virtual bool StepsAddedDocuments() const { return scheduler->IsBusy(); }
    /// A document was just added (or found listed already while being added).
    virtual void OnDocumentAdded(const WaveDocumentPtr&) {}
    /// A document left the list (removed, or every document removed).
    virtual void OnDocumentUnlisted(const WaveDocumentPtr&) {}
    /// RemoveDocuments was given the document, listed or not; called after it left the list.
    virtual void OnRemoveRequested(const WaveDocumentPtr&) {}

    // The steps of a pass both managers take.
    /// The start of a pass, or of stepping every document again in a running one: a new pass takes
    /// the program's batch-export settings; the helper starts over either way. True for a new pass.
    bool StartPass();
    /// Steps every listed document, each record first passed to `startOver`, then tells the end
    /// if nothing runs. A step may take its own document (or another) out of the list.
    void StepEveryDocument(void (*startOver)(DocumentData& data));
    /// Stops waiting for the document, or cancels its busy operation when that can be cancelled.
    void CancelDocument(const WaveDocumentPtr& document);
    /// When the parallel limit is reached: holds the document back behind a placeholder job and
    /// waits for it (true). False, doing nothing, otherwise.
    bool HoldDocIfNeeded(Record record);
    /// Waits until a document that needs a step is no longer busy, then steps it; nothing when it
    /// is waited for already or needs no step.
    void StepAfterDocIsNotBusy(Record record);
    /// The end of the work such a wait waited on: the next step, or OnEarlierWorkFailed.
    void OnDocumentDoneWithCurrentOperation(bool succeeded, WaveDocumentPtr document);
    /// Lets held documents move up while slots are free.
    void OnDocumentDone() { scheduler->ReleaseHeld(); }
    /// Ends the pass when nothing runs and nothing is waited for: busy-changed (false, seconds it
    /// took; 0 with `force`).
    void CheckForDone(bool force);
    /// The listed documents, copied: a step may take any of them out of the list.
    WaveDocumentList ListedDocuments() const;
    /// A step works on the whole document: all of its time and every channel selected.
    static void EnsureDocumentIsFullySelected(const WaveDocumentPtr& document);

    DocumentMap documents;
    /// What runs, what is held and waited for, and the pass's state and start.
    std::unique_ptr<BatchScheduler> scheduler;
    DocumentsChangedSignal documentsAdded;
    DocumentsChangedSignal documentsRemoved;
    BusyChangedSignal busyChanged;
    boost::signals2::scoped_connection documentsRemovedConnection;
    bool exportWhenDone = false;
    BatchSaveHelper batchSaveHelper;

private:
    void AddValidatedSetOfDocuments(const std::set<WaveDocumentPtr>& documents);
    void OnDocumentsRemoved(const DocumentList& removed) { RemoveDocuments(removed); }
};

// ---- the members (a template: each manager's list instantiates them) --------------------------

template <class Records>
BatchDocumentPass<Records>::BatchDocumentPass()
    : scheduler(std::make_unique<BatchScheduler>()),
      documentsRemovedConnection(DocumentManager::Get().GetDocumentsRemovedSignal().connect(
          [this](const DocumentList& removed) { OnDocumentsRemoved(removed); }))
{
}

template <class Records>
void BatchDocumentPass<Records>::AddDocument(const DocumentPtr& document)
{
    if (batchlists::IsWaveType(document))
        AddDocuments(WaveDocumentList{batchlists::AsWave(document)});
}

template <class Records>
void BatchDocumentPass<Records>::AddDocuments(const DocumentList& list)
{
    WaveDocumentList waves;
    for (const DocumentPtr& document : list)
        if (batchlists::IsWaveType(document))
            waves.push_back(batchlists::AsWave(document));
    AddDocuments(waves);
}

template <class Records>
void BatchDocumentPass<Records>::AddDocuments(const WaveDocumentList& list)
{
    std::set<WaveDocumentPtr> valid;
    ValidateDocumentList(list, valid);
    AddValidatedSetOfDocuments(valid);
}

template <class Records>
void BatchDocumentPass<Records>::AddValidatedSetOfDocuments(const std::set<WaveDocumentPtr>& set)
{
    WaveDocumentList added;
    for (const WaveDocumentPtr& document : set)
        if (!documents.count(document))
            added.push_back(document);
    if (added.empty())
        return;
    for (const WaveDocumentPtr& document : added) {
        const auto [record, inserted] = documents.emplace(document, DocumentData());
        OnDocumentAdded(document);
        // A document added during a pass joins it.
        if (inserted && StepsAddedDocuments())
            DoNextActionForDoc(record);
    }
    documentsAdded(added);
}

template <class Records>
void BatchDocumentPass<Records>::RemoveDocument(const WaveDocumentPtr& document)
{
    RemoveDocuments(WaveDocumentList{document});
}

template <class Records>
void BatchDocumentPass<Records>::RemoveDocuments(const DocumentList& list)
{
    WaveDocumentList waves;
    for (const DocumentPtr& document : list)
        if (const WaveDocumentPtr wave = batchlists::AsWave(document))
            waves.push_back(wave);
    if (!waves.empty())
        RemoveDocuments(waves);
}

template <class Records>
void BatchDocumentPass<Records>::RemoveDocuments(const WaveDocumentList& list)
{
    WaveDocumentList removed;
    for (const WaveDocumentPtr& document : list) {
        if (!document)
            continue;
        if (documents.count(document)) {
            CancelDocument(document);
            // A slot of the cancel may have removed it already.
            if (documents.erase(document)) {
                OnDocumentUnlisted(document);
                removed.push_back(document);
            }
        }
        OnRemoveRequested(document);
    }
    if (!removed.empty())
        documentsRemoved(removed);
}

template <class Records>
void BatchDocumentPass<Records>::RemoveAllDocuments()
{
    const WaveDocumentList removed = ListedDocuments();
    for (const WaveDocumentPtr& document : removed)
        if (documents.count(document))
            CancelDocument(document);
    documents.clear();
    for (const WaveDocumentPtr& document : removed)
        OnDocumentUnlisted(document);
    if (!removed.empty())
        documentsRemoved(removed);
}

template <class Records>
bool BatchDocumentPass<Records>::IsDocumentAcceptable(const DocumentPtr& document)
{
    return batchlists::Accepts(&BatchDocumentPass::IsDocumentAcceptable, document);
}

template <class Records>
bool BatchDocumentPass<Records>::IsDocumentAcceptable(const WaveDocumentPtr& document)
{
    return document && document->GetAudioSampleRate() != 0;
}

template <class Records>
bool BatchDocumentPass<Records>::AreAnyDocumentsValid(const DocumentList& list)
{
    return batchlists::AnyAccepted(&BatchDocumentPass::IsDocumentAcceptable, list);
}

template <class Records>
void BatchDocumentPass<Records>::ValidateDocumentList(const DocumentList& input, DocumentList& output)
{
    batchlists::KeepAccepted(&BatchDocumentPass::IsDocumentAcceptable, input, output);
}

template <class Records>
void BatchDocumentPass<Records>::ValidateDocumentList(const WaveDocumentList& input,
                                                      std::set<WaveDocumentPtr>& output)
{
    batchlists::KeepAccepted(&BatchDocumentPass::IsDocumentAcceptable, input, output);
}

template <class Records>
bool BatchDocumentPass<Records>::GetDocumentSampleTypeAndFormat(const WaveDocumentPtr& document,
                                                                hbe::AudioFormat& format, zvcore::UTF16String& text)
{
    return batchSaveHelper.GetDocumentSampleTypeAndFormat(document, format, text);
}

template <class Records>
void BatchDocumentPass<Records>::GetDocumentTitleAndLocation(const WaveDocumentPtr& document,
                                                             zvcore::UTF16String& title,
                                                             zvcore::UTF16String& location)
{
    batchSaveHelper.GetDocumentTitleAndLocation(document, title, location);
}

template <class Records>
bool BatchDocumentPass<Records>::UpdateSettings()
{
    if (scheduler->IsBusy())
        return false;
    batchSaveHelper.SetBatchSaveSettings(BatchSaveSettings::GetSettingsForBatchExport());
    return true;
}

template <class Records>
bool BatchDocumentPass<Records>::StartPass()
{
    const bool fresh = !scheduler->BeginPass();
    if (fresh)
        batchSaveHelper.SetBatchSaveSettings(BatchSaveSettings::GetSettingsForBatchExport());
    batchSaveHelper.Restart();
    return fresh;
}

template <class Records>
void BatchDocumentPass<Records>::StepEveryDocument(void (*startOver)(DocumentData& data))
{
    for (const WaveDocumentPtr& document : ListedDocuments()) {
        const Record record = documents.find(document);
        if (record == documents.end())
            continue;
        startOver(record->second);
        DoNextActionForDoc(record);
    }
    CheckForDone(false);
}

template <class Records>
void BatchDocumentPass<Records>::CancelDocument(const WaveDocumentPtr& document)
{
    if (IsWaitingForDocument(document) || scheduler->IsWaitingForIdle(document))
        scheduler->StopWaiting(document);
    else if (document->IsBusyCancellable())
        document->CancelBusy();
}

template <class Records>
void BatchDocumentPass<Records>::CancelBusy()
{
    scheduler->CancelPass();
    for (const WaveDocumentPtr& document : ListedDocuments())
        if (documents.count(document))
            CancelDocument(document);
    CheckForDone(false);
}

template <class Records>
bool BatchDocumentPass<Records>::HoldDocIfNeeded(Record record)
{
    if (!scheduler->HoldIfNeeded(record->first))
        return false;
    StepAfterDocIsNotBusy(record);
    return true;
}

template <class Records>
void BatchDocumentPass<Records>::StepAfterDocIsNotBusy(Record record)
{
    const WaveDocumentPtr document = record->first;
    if (scheduler->IsWaitingForIdle(document) || !IsWaitingForDocument(document))
        return;
    scheduler->WaitForIdle(document, [this, document](bool succeeded) {
        OnDocumentDoneWithCurrentOperation(succeeded, document);
    });
}

template <class Records>
void BatchDocumentPass<Records>::OnDocumentDoneWithCurrentOperation(bool succeeded, WaveDocumentPtr document)
{
    const Record record = documents.find(document);
    if (record == documents.end()) {
        OnDocumentDone();
    } else if (succeeded) {
        DoNextActionForDoc(record);
    } else {
        OnEarlierWorkFailed(record);
        OnDocumentDone();
    }
    CheckForDone(false);
}

template <class Records>
void BatchDocumentPass<Records>::CheckForDone(bool force)
{
    double seconds = 0.0;
    if (scheduler->CheckForDone(force, seconds))
        busyChanged(false, seconds);
}

template <class Records>
typename BatchDocumentPass<Records>::WaveDocumentList BatchDocumentPass<Records>::ListedDocuments() const
{
    WaveDocumentList listed;
    for (const auto& [document, data] : documents)
        listed.push_back(document);
    return listed;
}

template <class Records>
void BatchDocumentPass<Records>::EnsureDocumentIsFullySelected(const WaveDocumentPtr& document)
{
    document->TimeSelectAll(kCTISync_Always, true);
    document->SelectAllChannels(true);
}

} // namespace app

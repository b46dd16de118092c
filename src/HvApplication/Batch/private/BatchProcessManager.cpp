/*
 * Keeps the list of wave documents queued for batch processing, with a status for each, and
 * announces changes to that list through signals. Documents of other types are filtered out on the
 * way in, and so are those with a sample rate of zero. The additions share one path that ends in
 * AddValidatedSetOfDocuments. Removal cancels pending work first and signals afterwards. Documents
 * closed elsewhere leave the list through the DocumentManager signal hooked up in the constructor.
 * File naming and format questions are passed on to batchSaveHelper.
 */
#include "Batch/BatchProcessManager.h"

#include "Batch/BatchSaveSettings.h"
#include "Batch/Favorite.h"
#include "Batch/FavoriteManager.h"
#include "Constants/TypeIdentifiers.h"
#include "Document/DocumentManager.h"
#include "Document/DocumentManagerSignals.h"
#include "Localization/LocString.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AsyncQueueManager.h"

namespace app {

namespace {

BatchProcessManager::WaveDocumentPtr AsWave(const BatchProcessManager::DocumentPtr& document)
{
    // A null pointer or a document of another class gives null here, so RemoveDocuments can use
    // the result as its type test.
    return BatchProcessManager::WaveDocumentPtr(dynamic_cast<WaveDocument*>(document.get()));
}

bool IsWaveType(const BatchProcessManager::DocumentPtr& document)
{
    // The null test has to come first because GetType is called through the pointer. The type ID
    // alone is not enough: the cast must succeed too, so callers may use AsWave's result without
    // testing it again.
    return document && document->GetType() == kWaveDocumentID && AsWave(document);
}

} // namespace

BatchProcessManager& BatchProcessManager::Get()
{
    static BatchProcessManager manager;
    return manager;
}

// The thread count is read once, here, so a later change to the queue manager's threads does not
// alter maxParallelOperations through this code.
BatchProcessManager::BatchProcessManager()
    : maxParallelOperations(hbe::AsyncQueueManager::GetCurrentThreadCount()),
      documentsRemovedConnection(DocumentManager::Get().GetDocumentsRemovedSignal().connect(
          [this](const DocumentList& removed) { OnDocumentsRemoved(removed); }))
{
}

BatchProcessManager::~BatchProcessManager() = default;

void BatchProcessManager::AddDocument(const DocumentPtr& document)
{
    if (IsWaveType(document))
        AddDocuments(WaveDocumentList{AsWave(document)});
}

void BatchProcessManager::AddDocuments(const DocumentList& documents)
{
    WaveDocumentList waves;
    for (const DocumentPtr& document : documents)
        if (IsWaveType(document))
            waves.push_back(AsWave(document));
    AddDocuments(waves);
}

void BatchProcessManager::AddDocuments(const WaveDocumentList& documents)
{
    // The set drops duplicates, so a document passed twice is added and announced once. It orders
    // by pointer, so the caller's order is not kept.
    std::set<WaveDocumentPtr> valid;
    ValidateDocumentList(documents, valid);
    AddValidatedSetOfDocuments(valid);
}

// Expects documents that ValidateDocumentList has accepted and does not check them again.
// Documents already listed keep their data and status. With A listed and {A, B} passed in, only B
// is stored and signalled.
void BatchProcessManager::AddValidatedSetOfDocuments(const std::set<WaveDocumentPtr>& set)
{
    WaveDocumentList added;
    for (const WaveDocumentPtr& document : set)
        if (!documents.count(document))
            added.push_back(document);
    if (added.empty())
        return;
    for (const WaveDocumentPtr& document : added)
        documents.emplace(document, DocumentData());
    // Sent after the entries are stored, so a slot that asks for a new document's status finds it
    // in the list.
    documentsAdded(added);
}

// The document must not be null. One that is merely waiting is dropped from the idle set and its
// own running job is left alone, because that job does not belong to the batch. In the other
// states a busy document has its job cancelled if it allows that.
void BatchProcessManager::CancelDocument(const WaveDocumentPtr& document)
{
    if (GetValidatedDocumentStatus(document) == kDocStatus_WaitingForDocument)
        documentsWaitingForIdle.erase(document);
    else if (document->IsBusyCancellable())
        document->CancelBusy();
}

void BatchProcessManager::RemoveDocument(const WaveDocumentPtr& document) { RemoveDocuments(WaveDocumentList{document}); }

void BatchProcessManager::RemoveDocuments(const DocumentList& list)
{
    WaveDocumentList waves;
    for (const DocumentPtr& document : list)
        if (const WaveDocumentPtr wave = AsWave(document))
            waves.push_back(wave);
    if (!waves.empty())
        RemoveDocuments(waves);
}

// Null and unlisted entries are skipped, and documentsRemoved carries just those erased by this
// call. The cancel must come before the erase, since CancelDocument reads the status from the list
// entry and would otherwise see kDocStatus_NotInList.
void BatchProcessManager::RemoveDocuments(const WaveDocumentList& list)
{
    WaveDocumentList removed;
    for (const WaveDocumentPtr& document : list) {
        if (!document || !documents.count(document))
            continue;
        CancelDocument(document);
        // A slot of the cancel may have removed it already.
        if (documents.erase(document))
            removed.push_back(document);
    }
    if (!removed.empty())
        documentsRemoved(removed);
}

void BatchProcessManager::RemoveAllDocuments()
{
    // Works from a copy of the keys because cancelling may run slots that remove documents, which
    // would invalidate an iterator over the map. The copy also keeps the documents alive until the
    // signal has gone out.
    WaveDocumentList removed;
    for (const auto& [document, data] : documents)
        removed.push_back(document);
    for (const WaveDocumentPtr& document : removed)
        CancelDocument(document);
    documents.clear();
    if (!removed.empty())
        documentsRemoved(removed);
}

bool BatchProcessManager::IsDocumentAcceptableForBatchProcess(const DocumentPtr& document)
{
    return IsWaveType(document) && IsDocumentAcceptableForBatchProcess(AsWave(document));
}

bool BatchProcessManager::IsDocumentAcceptableForBatchProcess(const WaveDocumentPtr& document)
{
    // A sample rate of zero is taken to mean there is no audio to process.
    return document && document->GetAudioSampleRate() != 0;
}

bool BatchProcessManager::AreAnyDocumentsValid(const DocumentList& documents)
{
    for (const DocumentPtr& document : documents)
        if (IsDocumentAcceptableForBatchProcess(document))
            return true;
    return false;
}

void BatchProcessManager::ValidateDocumentList(const DocumentList& input, DocumentList& output)
{
    // The output is cleared before the input is read, so the two arguments must be different
    // lists.
    output.clear();
    for (const DocumentPtr& document : input)
        if (IsDocumentAcceptableForBatchProcess(document))
            output.push_back(document);
}

void BatchProcessManager::ValidateDocumentList(const WaveDocumentList& input, std::set<WaveDocumentPtr>& output)
{
    output.clear();
    for (const WaveDocumentPtr& document : input)
        if (IsDocumentAcceptableForBatchProcess(document))
            output.insert(document);
}

// Waiting is worked out on each call from the stored status and the document's busy state. An
// entry stored as kDocStatus_NeedsProcessing reads as waiting while its document is busy, and as
// needing processing again once it is idle.
BatchProcessManager::DocStatus BatchProcessManager::GetValidatedDocumentStatus(const WaveDocumentPtr& document) const
{
    const auto found = documents.find(document);
    if (found == documents.end())
        return kDocStatus_NotInList;
    const DocStatus status = DocStatus(found->second.status);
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
    // Unlisted documents and idle ones still to be processed show no text.
    default:
        return {};
    }
}

bool BatchProcessManager::GetDocumentSampleTypeAndFormat(const WaveDocumentPtr& document, hbe::AudioFormat& format,
                                                         zvcore::UTF16String& text)
{
    return batchSaveHelper.GetDocumentSampleTypeAndFormat(document, format, text);
}

void BatchProcessManager::GetDocumentTitleAndLocation(const WaveDocumentPtr& document, zvcore::UTF16String& title,
                                                      zvcore::UTF16String& location)
{
    batchSaveHelper.GetDocumentTitleAndLocation(document, title, location);
}

void BatchProcessManager::SetFavoriteToExecute(const boost::intrusive_ptr<Favorite>& toRun)
{
    // A copy: later edits of the caller's favorite do not reach a pass.
    favorite.reset();
    // If the clone fails, for example because the type is not registered, favorite stays null,
    // just as when the caller passes null.
    if (toRun)
        favorite = FavoriteManager::Get().CloneFavorite(*toRun);
}

bool BatchProcessManager::UpdateSettings()
{
    // The save settings stay fixed while a pass runs, so its files are not written under mixed
    // options. The caller learns from false that nothing was taken over.
    if (busy)
        return false;
    batchSaveHelper.SetBatchSaveSettings(BatchSaveSettings::GetSettingsForBatchExport());
    return true;
}

void BatchProcessManager::OnDocumentsRemoved(const DocumentList& removed) { RemoveDocuments(removed); }

} // namespace app

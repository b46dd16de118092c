/*
 * Limits how many documents a batch pass works on at once and reports when the pass has finished.
 * A document that finds no free place gets an unstarted placeholder operation on its asset and in
 * a first-in, first-out queue; starting that placeholder lets its next step run. Followed
 * operations and idle waits register their document and remove it again before calling the
 * handler. The pass counts as done once both registers are empty, so callers poll for that after a
 * step ends.
 */
#include "Batch/Processing/BatchScheduler.h"

#include <algorithm>
#include <vector>

#include "Asset/WaveAsset.h"
#include "DocumentUtils/BusyDocumentHelper.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/MultiAsyncOperation.h"
#include "zvcore/utility/HighPrecisionTime.h"

namespace app {

BatchScheduler::BatchScheduler()
    : maxParallelOperations(std::max(1u, hbe::AsyncQueueManager::GetCurrentThreadCount()))
{
}

void BatchScheduler::SetMaxParallelOperations(uint32_t limit) { maxParallelOperations = std::max<uint32_t>(1, limit); }

bool BatchScheduler::BeginPass()
{
    // A pass already running is not refused: its clock restarts and the caller learns of it from
    // the result.
    const bool wasBusy = busy;
    busyStartTime = zvcore::utility::HighPrecisionTime::GetTickCount();
    busy = true;
    return wasBusy;
}

void BatchScheduler::CancelPass()
{
    // Cleared before the held operations are cancelled, so a handler reacting to a cancellation
    // cannot have CheckForDone report a finished pass.
    busy = false;
    while (!heldOperations.empty()) {
        const OperationPtr held = heldOperations.front();
        heldOperations.pop_front();
        ContinueHeldOperation(held, true);
    }
}

bool BatchScheduler::CheckForDone(bool force, double& seconds)
{
    if (!busy || !documentsInProgress.empty() || !documentsWaitingForIdle.empty())
        return false;
    // Clearing the flag makes a pass report its end just once; `force` only zeroes the time and
    // does not skip the checks above.
    busy = false;
    seconds = force ? 0.0
                    : zvcore::utility::HighPrecisionTime::ConvertTimeStampToSeconds(
                          int64_t(zvcore::utility::HighPrecisionTime::GetTickCount() - busyStartTime));
    return true;
}

bool BatchScheduler::FollowOperation(const OperationPtr& operation, const WaveDocumentPtr& document,
                                     const StepHandler& handler)
{
    if (!operation || !document || !handler)
        return false;
    // The operation comes to the slot as the signal's argument: bound too, it would hold itself.
    const bool connected = operation->ConnectToProcessingFinishedSignal(
        [this, document, handler](OperationPtr ended) {
            // Erased first, so the handler already sees this document's place as free.
            documentsInProgress.erase(document);
            handler(ended);
        },
        kStepGroup);
    // Without a connection nothing would erase the entry, and the pass could not end.
    if (connected)
        documentsInProgress.insert(document);
    return connected;
}

bool BatchScheduler::HoldIfNeeded(const WaveDocumentPtr& document)
{
    // False tells the caller to go ahead now, true that the document has been queued.
    if (IsBelowLimit() || !document)
        return false;
    const boost::intrusive_ptr<WaveAsset> asset = document->GetWaveAsset();
    if (!asset)
        return false;
    // Announced on the asset, queued nowhere: it keeps the document busy until it is started.
    const OperationPtr placeholder(new hbe::MultiAsyncOperation(u"", u"", std::vector<hbe::AsyncOperationPtr>{}));
    asset->StartNewJob(placeholder);
    heldOperations.push_back(placeholder);
    return true;
}

void BatchScheduler::ReleaseHeld()
{
    // A started placeholder ends at once and may re-enter here through its document's next step,
    // so the queue and the count are read afresh on every turn.
    while (IsBelowLimit() && !heldOperations.empty()) {
        const OperationPtr held = heldOperations.front();
        heldOperations.pop_front();
        ContinueHeldOperation(held, false);
    }
}

void BatchScheduler::ReleaseHeldIfIdle(const WaveDocumentPtr& document)
{
    if (!document)
        return;
    const Document::BusyType type = document->GetBusyType();
    if (type == Document::kBusyType_None || type == Document::kBusyType_Alert)
        ReleaseHeld();
}

void BatchScheduler::ContinueHeldOperation(const OperationPtr& operation, bool cancel)
{
    // An operation started or cancelled while it was queued is dropped here.
    if (!operation || operation->GetOperationStatus() != hbe::kAsyncOperationStatus_NotStarted)
        return;
    if (cancel)
        operation->Cancel();
    else
        operation->ProcessStart(true);
}

bool BatchScheduler::WaitForIdle(const WaveDocumentPtr& document, const WaitHandler& handler)
{
    if (!document || !handler || IsWaitingForIdle(document))
        return false;
    const uint64_t wait = nextWait++;
    const bool waiting = BusyDocumentHelper::WaitForDoc(document, kWaitGroup, [this, document, handler, wait](bool completed) {
        // The number ties a callback to its own entry: if wait 5 ends when the document is
        // registered under 6, that entry stays.
        const auto found = documentsWaitingForIdle.find(document);
        if (found != documentsWaitingForIdle.end() && found->second == wait)
            documentsWaitingForIdle.erase(found);
        handler(completed);
    });
    if (waiting)
        documentsWaitingForIdle[document] = wait;
    return waiting;
}

} // namespace app

// The steps of a loudness-matching pass: the next step of one document by its status, the end of
// the target file's analysis, cancelling a document's activity and the end of a pass.

#include "Batch/MatchVolumeManager.h"

#include "Wave/WaveDocument.h"
#include "zvcore/utility/HighPrecisionTime.h"

namespace app {

void MatchVolumeManager::DoNextActionForDoc(Record record)
{
    const WaveDocumentPtr document = record->first;
    const bool documentBusy = document->IsBusy();
    DocumentData& data = record->second;
    // Correction starts only during a pass, for an idle, analysed document with valid statistics,
    // and once the target file's analysis is over; otherwise this call leaves the document
    // uncorrected.
    if (GetValidatedDocumentStatus(document) == kDocStatus_Analyzed && !documentBusy && busy &&
        !waitingForTargetFileAnalysis && DoesDocumentHaveValidStatsData(document)) {
        // Copied before the correction starts, so the figures describe the audio as it was.
        data.initialStatistics = document->GetMatchVolumeStatistics();
        StartVolumeCorrectionForDoc(record);
    }
    const auto type = document->GetBusyType();
    if (type == Document::kBusyType_None || type == Document::kBusyType_Alert)
        OnDocumentDone();
}

void MatchVolumeManager::CancelDocument(Record record)
{
    const WaveDocumentPtr document = record->first;
    // A document still waiting is only dropped from the waiting set, which CheckForDone needs
    // empty to end the pass.
    if (GetValidatedDocumentStatus(document) == kDocStatus_WaitingForDocument)
        documentsWaitingForIdle.erase(document);
    else if (document->IsBusyCancellable())
        document->CancelBusy();
}

void MatchVolumeManager::TargetFileAllDone(bool succeeded)
{
    if (targetFile && succeeded)
        SetTargetVolumeFromFile(targetFile);
    // Cleared on failure too, or DoNextActionForDoc would hold back every correction; the volume
    // is set first.
    waitingForTargetFileAnalysis = false;
}

void MatchVolumeManager::OnDocumentDone() {}

void MatchVolumeManager::CheckForDone(bool zeroElapsed)
{
    // With busy already false this returns, so one pass is not reported as ended twice.
    if (!busy || !documentsInProgress.empty() || !documentsWaitingForIdle.empty())
        return;
    // Cleared before the signal, so a handler calling back in finds the pass over.
    busy = false;
    const double seconds =
        zeroElapsed ? 0.0
                    : zvcore::utility::HighPrecisionTime::ConvertTimeStampToSeconds(
                          int64_t(zvcore::utility::HighPrecisionTime::GetTickCount() - busyStartTime));
    busyChanged(false, seconds);
}

} // namespace app

// The loudness-matching pass: every listed document waits until it is idle, is analysed, waits
// for the target file's reading when the target comes from a file, is corrected, exported when
// asked, analysed again and shown done. Each step is an operation of the document's asset whose
// end takes the next step; the scheduler holds back what exceeds the parallel limit, waits for
// busy documents and tells when nothing is left (the steps batch processing takes too, and the
// cancel, are the list's: BatchDocumentPass). The undo of what a pass changed.

#include "Batch/Loudness/MatchVolumeManager.h"

#include <string>

#include "Asset/WaveAsset.h"
#include "Batch/Saving/BatchSaveSettings.h"
#include "Batch/Processing/BatchScheduler.h"
#include "Document/DocumentManager.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AnalyzeStatisticsOperation.h"
#include "Localization/LocString.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/MediaReader.h"
#include "zvcore/config/UsageLogger.h"

namespace app {

namespace {

constexpr int kSucceeded = 2;

int CurrentSerial(const MatchVolumeManager::WaveDocumentPtr& document)
{
    const auto undoer = document->GetUndoer();
    return undoer ? undoer->GetCurSerialNumber() : 0;
}

} // namespace

void MatchVolumeManager::StartMatchVolume()
{
    if (const auto logger = zvcore::config::UsageLogger::Get())
        if (const auto group = logger->NewDataGroup("Action", "Match Loudness", "Match File Loudness", ""))
            group->AddToGroup("Count", std::to_string(documents.size()));
    if (StartPass()) {
        exportedFiles.clear();
        exportNotes.clear();
    }
    busyChanged(true, 0.0);

    waitingForTargetFileAnalysis = false;
    targetFileLost = false;
    // The target's reading is taken once for the pass, before any document is corrected.
    targetReadingTaken = false;
    if (targetFile) {
        if (DoesDocumentHaveValidStatsData(targetFile)) {
            TakeTargetReading();
        } else {
            waitingForTargetFileAnalysis = true;
            if (const auto record = documents.find(targetFile); record != documents.end())
                DoNextActionForDoc(record);
            else
                StartTargetFileAnalysis();
        }
    }
    StepEveryDocument([](DocumentData& data) {
        if (data.status == kDocStatus_Done)
            data.status = kDocStatus_NeedsAnalysis; // a new pass starts over
        data.outcome = kOutcome_None;
        data.outcomeReason.clear();
    });
}

void MatchVolumeManager::DoNextActionForDoc(Record record)
{
    const WaveDocumentPtr document = record->first;
    const bool documentBusy = document->IsBusy();
    const bool passing = scheduler->IsBusy();
    DocumentData& data = record->second;
    switch (GetValidatedDocumentStatus(document)) {
    case kDocStatus_WaitingForDocument:
        if (analyzeDocumentsMode || passing)
            StepAfterDocIsNotBusy(record);
        break;
    case kDocStatus_NeedsAnalysis:
        if (!documentBusy && (analyzeDocumentsMode || passing) && !HoldDocIfNeeded(record))
            StartInitialAnalysisForDoc(record);
        break;
    case kDocStatus_Analyzed:
        if (documentBusy || !passing)
            break;
        if (waitingForTargetFileAnalysis) {
            LetDocWaitForTargetFileAnalysis(record);
        } else if (!HoldDocIfNeeded(record) && DoesDocumentHaveValidStatsData(document)) {
            data.initialStatistics = document->GetMatchVolumeStatistics();
            StartVolumeCorrectionForDoc(record);
        }
        break;
    case kDocStatus_Corrected:
        if (documentBusy && passing) {
            StepWhenIdle(record);
        } else if (passing) {
            if (exportWhenDone)
                StartExportForDoc(record);
            else
                StartFinalAnalysisForDoc(record);
        }
        break;
    case kDocStatus_Saved:
        if (documentBusy && passing) {
            StepWhenIdle(record);
        } else if (passing) {
            const BatchSaveSettings& settings = batchSaveHelper.GetBatchSaveSettings();
            if (settings.GetCloseDocumentsWhenDone()) {
                RemoveDocument(document);
                DocumentManager::Get().RemoveDocument(document);
            } else if (settings.GetClearDocumentsWhenDone()) {
                RemoveDocument(document);
            } else {
                StartFinalAnalysisForDoc(record);
            }
        }
        break;
    default:
        break;
    }
    scheduler->ReleaseHeldIfIdle(document);
}

bool MatchVolumeManager::IsWaitingForDocument(const WaveDocumentPtr& document)
{
    return GetValidatedDocumentStatus(document) == kDocStatus_WaitingForDocument;
}

void MatchVolumeManager::StepWhenIdle(Record record)
{
    const WaveDocumentPtr document = record->first;
    if (scheduler->IsWaitingForIdle(document))
        return;
    // The step's job is over but not the document's work after it (the display peaks rescanned
    // after the correction, say). Whatever that work's outcome, the record's step is still due:
    // it looks at the document afresh.
    scheduler->WaitForIdle(document, [this, document](bool) {
        if (const auto again = documents.find(document); again != documents.end())
            DoNextActionForDoc(again);
        else
            OnDocumentDone();
        CheckForDone(false);
    });
}

void MatchVolumeManager::OnEarlierWorkFailed(Record record) { ResetDocData(record); }

// ---- analyses ----------------------------------------------------------------------------------

bool MatchVolumeManager::StartAnalysis(const WaveDocumentPtr& document,
                                       void (MatchVolumeManager::*handler)(boost::intrusive_ptr<hbe::AsyncOperation>,
                                                                           WaveDocumentPtr))
{
    document->PerformScanForMatchVolume(50.0, true, true);
    const boost::intrusive_ptr<WaveAsset> asset = document->GetWaveAsset();
    const boost::intrusive_ptr<hbe::AsyncOperation> job = asset ? asset->GetCurrentProcessingJob(false) : nullptr;
    if (!dynamic_cast<hbe::AnalyzeStatisticsOperation*>(job.get()))
        return false;
    return scheduler->FollowOperation(job, document, [this, handler, document](boost::intrusive_ptr<hbe::AsyncOperation> finished) {
        (this->*handler)(finished, document);
    });
}

void MatchVolumeManager::StartInitialAnalysisForDoc(Record record)
{
    if (GetValidatedDocumentStatus(record->first) == kDocStatus_NeedsAnalysis &&
        StartAnalysis(record->first, &MatchVolumeManager::OnInitialAnalysisDone))
        record->second.status = kDocStatus_Analyzing;
}

void MatchVolumeManager::OnInitialAnalysisDone(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                               WaveDocumentPtr document)
{
    const bool succeeded = operation->GetOperationStatus() == kSucceeded;
    const bool valid = DoesDocumentHaveValidStatsData(document);
    // The listed target file's reading comes first: documents waiting on it resume after this.
    if (waitingForTargetFileAnalysis && document == targetFile)
        TargetFileAllDone(succeeded && valid);
    const auto record = documents.find(document);
    if (record == documents.end()) {
        OnDocumentDone();
    } else if (succeeded && valid) {
        record->second.status = kDocStatus_Analyzed;
        DoNextActionForDoc(record);
    } else {
        ResetDocData(record);
        OnDocumentDone();
    }
    CheckForDone(false);
}

void MatchVolumeManager::StartTargetFileAnalysis()
{
    // A target that cannot be measured (no audio) gives no reading: nothing waits for one.
    if (targetFile && !StartAnalysis(targetFile, &MatchVolumeManager::OnTargetFileAnalysisDone))
        TargetFileAllDone(false);
}

void MatchVolumeManager::OnTargetFileAnalysisDone(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                                  WaveDocumentPtr document)
{
    TargetFileAllDone(operation->GetOperationStatus() == kSucceeded && DoesDocumentHaveValidStatsData(document));
    // Its slot is free again.
    OnDocumentDone();
    CheckForDone(false);
}

void MatchVolumeManager::TargetFileAllDone(bool succeeded)
{
    if (targetFile && succeeded)
        TakeTargetReading();
    waitingForTargetFileAnalysis = false;
}

void MatchVolumeManager::LetDocWaitForTargetFileAnalysis(Record record)
{
    const WaveDocumentPtr document = record->first;
    const boost::intrusive_ptr<WaveAsset> asset = document->GetWaveAsset();
    const boost::intrusive_ptr<WaveAsset> targetAsset = targetFile ? targetFile->GetWaveAsset() : nullptr;
    const boost::intrusive_ptr<hbe::AsyncOperation> analysis =
        targetAsset ? targetAsset->GetCurrentProcessingJob(false) : nullptr;
    if (!asset || !analysis)
        return;
    // The target's analysis also becomes this document's job: busy until the reading is known.
    asset->StartNewJob(analysis);
    StepAfterDocIsNotBusy(record);
}

void MatchVolumeManager::StartFinalAnalysisForDoc(Record record)
{
    const DocStatus status = GetValidatedDocumentStatus(record->first);
    // What was written is what the final reading is of: the file, after its sample type and
    // format, when the document was exported.
    if (status == kDocStatus_Saved && exportedFiles.count(record->first)) {
        if (StartWrittenFileAnalysis(record))
            record->second.status = kDocStatus_FinalAnalyzing;
        return;
    }
    if ((status == kDocStatus_Corrected || status == kDocStatus_Saved) &&
        StartAnalysis(record->first, &MatchVolumeManager::OnFinalAnalysisDone))
        record->second.status = kDocStatus_FinalAnalyzing;
}

bool MatchVolumeManager::StartWrittenFileAnalysis(Record record)
{
    const WaveDocumentPtr document = record->first;
    const zvcore::filesupport::File written = exportedFiles[document];
    zvcore::UTF16String error;
    const boost::intrusive_ptr<hbe::MediaReader> reader = hbe::MediaReader::OpenAudioFile(written.NativePath(), &error);
    const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence =
        reader ? hbe::AudioSourceSequence::Create(written.GetName(), reader, {}, &error) : nullptr;
    const boost::intrusive_ptr<WaveAsset> asset = document->GetWaveAsset();
    if (!sequence || sequence->GetChannelCount() == 0 || !asset) {
        document->CreateAlert(
            zvcore::utility::ReplaceInString(
                GetLocString("$$$/HvApplication/MatchLoudness/ErrorWrittenFileUnread=The file written, \"@0\", could "
                             "not be read back to measure it: @1"),
                written.FullPath(), error),
            Document::kAlertType_Error, false);
        return false;
    }
    const hbe::AudioSourceChannelGroup channels =
        sequence->GetAudioSourceChannelGroup(std::vector<bool>(size_t(sequence->GetChannelCount()), true));
    const boost::intrusive_ptr<hbe::AnalyzeStatisticsOperation> scan(new hbe::AnalyzeStatisticsOperation(
        GetLocString("$$$/app/WaveDocument/AnalyzeStatisticsProgress=Analyzing Statistics..."),
        GetLocString("$$$/app/WaveDocument/AnalyzeStatisticsDescription=Analyze Statistics"), sequence, channels, 0,
        sequence->GetDuration()));
    scan->Initialize(50.0, true, true);
    asset->StartNewJob(scan);
    if (!scheduler->FollowOperation(scan, document, [this, document](boost::intrusive_ptr<hbe::AsyncOperation> finished) {
            OnWrittenFileAnalysisDone(finished, document);
        }))
        return false;
    hbe::AsyncQueueManager::Queue(scan, hbe::AsyncQueueManager::kQueue_Normal);
    return true;
}

void MatchVolumeManager::OnWrittenFileAnalysisDone(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                                   WaveDocumentPtr document)
{
    const auto record = documents.find(document);
    auto* scan = dynamic_cast<hbe::AnalyzeStatisticsOperation*>(operation.get());
    if (record == documents.end()) {
        OnDocumentDone();
    } else if (scan && operation->GetOperationStatus() == kSucceeded && !scan->GetStatisticResultData().IsEmpty()) {
        // The document holds what was written: its statistics are the file's from now on.
        document->OnMatchVolumeStatisticsScanComplete(operation);
        record->second.finalStatistics = scan->GetStatisticResultData();
        record->second.status = kDocStatus_Done;
        JudgeOutcome(record);
        DoNextActionForDoc(record);
    } else {
        record->second.status = kDocStatus_NeedsAnalysis; // the statistics stay
        OnDocumentDone();
    }
    CheckForDone(false);
}

void MatchVolumeManager::OnFinalAnalysisDone(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                             WaveDocumentPtr document)
{
    const auto record = documents.find(document);
    if (record == documents.end()) {
        OnDocumentDone();
    } else if (operation->GetOperationStatus() != kSucceeded) {
        record->second.status = kDocStatus_NeedsAnalysis; // the statistics stay
        OnDocumentDone();
    } else if (DoesDocumentHaveValidStatsData(document)) {
        record->second.finalStatistics = document->GetMatchVolumeStatistics();
        record->second.status = kDocStatus_Done;
        JudgeOutcome(record);
        DoNextActionForDoc(record);
    } else {
        ResetDocData(record);
        OnDocumentDone();
    }
    CheckForDone(false);
}

// ---- export ------------------------------------------------------------------------------------

void MatchVolumeManager::StartExportForDoc(Record record)
{
    const WaveDocumentPtr document = record->first;
    if (GetValidatedDocumentStatus(document) != kDocStatus_Corrected)
        return;
    zvcore::UTF16String error, renamed;
    zvcore::filesupport::File written;
    if (!batchSaveHelper.SaveDocument(document, error, &written, &renamed)) {
        // The alert keeps the document busy: it is not stepped again in this pass.
        document->CreateAlert(error, Document::kAlertType_Error, false);
        return;
    }
    const boost::intrusive_ptr<WaveAsset> asset = document->GetWaveAsset();
    const boost::intrusive_ptr<hbe::AsyncOperation> job = asset ? asset->GetCurrentProcessingJob(false) : nullptr;
    const int serialBefore = CurrentSerial(document);
    if (job && scheduler->FollowOperation(job, document,
                                          [this, document, serialBefore](boost::intrusive_ptr<hbe::AsyncOperation> finished) {
                                              OnExportDone(finished, document, serialBefore);
                                          })) {
        record->second.status = kDocStatus_Saving;
        exportedFiles[document] = written;
        exportNotes[document] = renamed;
    }
}

void MatchVolumeManager::OnExportDone(boost::intrusive_ptr<hbe::AsyncOperation> operation, WaveDocumentPtr document,
                                      int serialBefore)
{
    const auto record = documents.find(document);
    if (record == documents.end()) {
        OnDocumentDone();
    } else if (operation->GetOperationStatus() == kSucceeded) {
        record->second.status = kDocStatus_Saved;
        if (const int now = CurrentSerial(document); now != serialBefore)
            record->second.exportUndoSerial = now;
        DoNextActionForDoc(record);
    } else {
        record->second.status = kDocStatus_Corrected;
        OnDocumentDone();
    }
    if (operation->GetOperationStatus() != kSucceeded) {
        exportedFiles.erase(document);
        exportNotes.erase(document);
    }
    CheckForDone(false);
}

zvcore::UTF16String MatchVolumeManager::GetExportNote(const WaveDocumentPtr& document) const
{
    const auto found = exportNotes.find(document);
    return found == exportNotes.end() ? zvcore::UTF16String() : found->second;
}

zvcore::filesupport::File MatchVolumeManager::GetExportedFile(const WaveDocumentPtr& document) const
{
    const auto found = exportedFiles.find(document);
    return found == exportedFiles.end() ? zvcore::filesupport::File() : found->second;
}

// ---- undo ----------------------------------------------------------------------------------------

void MatchVolumeManager::Undo()
{
    for (auto record = documents.begin(); record != documents.end(); ++record) {
        const WaveDocumentPtr& document = record->first;
        DocumentData& data = record->second;
        if (const auto undoer = document->GetUndoer()) {
            // Only while it is still the latest change: the export's first, then the correction.
            if (data.exportUndoSerial != 0 && data.exportUndoSerial == undoer->GetCurSerialNumber())
                undoer->Undo();
            if (data.correctionUndoSerial != 0 && data.correctionUndoSerial == undoer->GetCurSerialNumber())
                undoer->Undo();
        }
        data.initialStatistics.Clear();
        data.finalStatistics.Clear();
        data.status = kDocStatus_NeedsAnalysis;
        data.correctionUndoSerial = 0;
        data.exportUndoSerial = 0;
    }
}

} // namespace app

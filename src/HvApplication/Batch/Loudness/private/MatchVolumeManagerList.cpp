// The loudness-matching manager's list of documents (BatchDocumentPass) and what it adds to it:
// the statistics changes it tells of, the target file leaving it, the status each document shows
// (repaired on every query), its readings and the settings.

#include "Batch/Loudness/MatchVolumeManager.h"

#include "Batch/Saving/BatchSaveSettings.h"
#include "Batch/Processing/BatchDocumentLists.h"
#include "Batch/Processing/BatchScheduler.h"
#include "Constants/TypeIdentifiers.h"
#include "Document/DocumentManager.h"
#include "Document/DocumentManagerSignals.h"
#include "Localization/LocString.h"
#include "Wave/WaveDocument.h"
#include "Wave/WaveDocumentSignals.h"
#include "zvcore/utility/NumberConversion.h"

namespace app {

namespace mvu = MatchVolumeUtils;

MatchVolumeManager& MatchVolumeManager::Get()
{
    // Built on the first call and shared by all callers afterwards. The language makes that first
    // construction happen once even if several threads arrive together.
    static MatchVolumeManager manager;
    return manager;
}

MatchVolumeManager::~MatchVolumeManager()
{
    // Connections go first, before the target file and the records are released: the statistics
    // handlers capture a raw `this`.
    documentsRemovedConnection.disconnect();
    statisticsConnections.clear();
    targetFile.reset();
    documents.clear();
}

// ---- the list ----------------------------------------------------------------------------------

void MatchVolumeManager::GetDocumentsThatCanBeMatchedAgainst(DocumentList& out) const
{
    // Candidates come from the document manager's whole range, so a target file need not be in
    // this list.
    const DocumentManager& manager = DocumentManager::Get();
    ValidateDocumentList(DocumentList(manager.DocumentBegin(), manager.DocumentEnd()), out);
}

bool MatchVolumeManager::StepsAddedDocuments() const
{
    // One added in analyse-only mode is measured.
    return analyzeDocumentsMode || scheduler->IsBusy();
}

void MatchVolumeManager::OnDocumentAdded(const WaveDocumentPtr& document)
{
    // Keyed by document, so that OnDocumentUnlisted can drop exactly this connection. The handler
    // holds `this` without owning it.
    statisticsConnections[document] = document->GetMatchVolumeStatisticsChangedSignal().connect(
        [this](boost::intrusive_ptr<WaveDocument> changed) { OnDocAmpStatsChanged(changed); });
}

void MatchVolumeManager::OnDocAmpStatsChanged(WaveDocumentPtr document) { amplitudeStatisticsChanged(document); }

void MatchVolumeManager::OnDocumentUnlisted(const WaveDocumentPtr& document) { statisticsConnections.erase(document); }

void MatchVolumeManager::OnRemoveRequested(const WaveDocumentPtr& document)
{
    // False means that no value replaces the file: a pass still waiting for its reading then
    // counts the target as lost.
    if (document == targetFile)
        ClearTargetFile(false);
}

// ---- statuses --------------------------------------------------------------------------------

bool MatchVolumeManager::DoesDocumentHaveValidStatsData(const WaveDocumentPtr& document)
{
    return document && !document->GetMatchVolumeStatistics().IsEmpty() && !document->AreMatchVolumeStatsStale();
}

// Returns the record to its unmeasured state. Only the copies and undo serials kept here are
// cleared; the document's own statistics stay as they are.
void MatchVolumeManager::ResetDocData(Record record)
{
    DocumentData& data = record->second;
    data.initialStatistics.Clear();
    data.finalStatistics.Clear();
    data.status = kDocStatus_NeedsAnalysis;
    data.correctionUndoSerial = 0;
    data.exportUndoSerial = 0;
}

// Returns the status to show and repairs the stored one on the way. A Done document edited since
// falls back to NeedsAnalysis; if it is also busy, the caller gets WaitingForDocument while
// NeedsAnalysis stays stored. Once it is idle with valid statistics, the next query makes it
// Analyzed. Statuses of running steps, such as Correcting or Saving, pass through unchanged.
MatchVolumeManager::DocStatus MatchVolumeManager::GetValidatedDocumentStatus(const WaveDocumentPtr& document)
{
    const auto record = documents.find(document);
    if (record == documents.end())
        return kDocStatus_NotInList;
    const bool documentBusy = document->IsBusy();
    // A reference, so the tests below see what ResetDocData writes to the record.
    int32_t& status = record->second.status;
    const bool valid = DoesDocumentHaveValidStatsData(document);
    // Edited since (or the statistics lost): measure again.
    if ((status == kDocStatus_Analyzed || status == kDocStatus_Done) && !valid)
        ResetDocData(record);
    // Returned but not stored, and tested before the promotion below: a busy document does not
    // become Analyzed until it is idle.
    if (documentBusy && (status == kDocStatus_NeedsAnalysis || status == kDocStatus_Analyzed))
        return kDocStatus_WaitingForDocument;
    if (status == kDocStatus_NeedsAnalysis && valid)
        status = kDocStatus_Analyzed;
    return DocStatus(status);
}

zvcore::UTF16String MatchVolumeManager::GetDocumentStatusString(const WaveDocumentPtr& document)
{
    switch (GetValidatedDocumentStatus(document)) {
    case kDocStatus_WaitingForDocument:
        return GetLocString("$$$/HvApplication/MatchLoudness/Waiting=Waiting...");
    case kDocStatus_Analyzing:
    case kDocStatus_FinalAnalyzing:
        return GetLocString("$$$/HvApplication/MatchLoudness/Analyzing=Analyzing...");
    case kDocStatus_Correcting:
        // Tested before the limiter flag, because this match type always goes through the limiter
        // and would otherwise show as hard limiting.
        if (matchType == mvu::kMatchType_ITU1770)
            return GetLocString("$$$/HvApplication/MatchLoudness/MatchingLoudness=Matching Loudness...");
        // The lookup needs no end check: Correcting can only have come from a record found in
        // `documents`.
        if (documents.find(document)->second.correctedWithLimiter)
            return GetLocString("$$$/HvApplication/MatchLoudness/HardLimiting=Hard Limiting...");
        return GetLocString("$$$/HvApplication/MatchLoudness/Amplifying=Amplifying...");
    case kDocStatus_Saving:
        return GetLocString("$$$/HvApplication/MatchLoudness/Saving=Saving...");
    case kDocStatus_Done: {
        // The measured difference in average volume, final minus initial, not the gain that was
        // asked for. From -23 to -20.5 it is 2.5 and gets a plus sign; if either reading is
        // missing it is 0.
        const double change = GetHowMuchWasCorrectedForDoc(documents.find(document)->second);
        zvcore::UTF16String number = zvcore::utility::NumberToString(change, 1, 2, 0, 31);
        if (change > 0.0)
            number = u"+" + number;
        return zvcore::utility::ReplaceInString(GetLocString("$$$/HvApplication/MatchLoudness/Done=Done (@0 dB)"),
                                                number);
    }
    default:
        return {};
    }
}

// ---- readings --------------------------------------------------------------------------------

#define HV_MATCH_VOLUME_READING(Name, Reader)                                                            \
    bool MatchVolumeManager::Name(const WaveDocumentPtr& document, float& value) const                  \
    {                                                                                                     \
        return DoesDocumentHaveValidStatsData(document) && Reader(document->GetMatchVolumeStatistics(), value); \
    }

// Each reader generated here fails on empty or stale statistics before touching `value`, so
// callers must initialise it and check the result.
HV_MATCH_VOLUME_READING(GetITUAverageVolumeForDocument, mvu::GetITUAverageVolumeFromStatsData)
HV_MATCH_VOLUME_READING(GetAverageTotalRMSForDocument, mvu::GetAverageTotalRMSFromStatsData)
HV_MATCH_VOLUME_READING(GetAverageVolumeForDocument, mvu::GetAverageVolumeFromStatsData)
HV_MATCH_VOLUME_READING(GetAveragePerceivedVolumeForDocument, mvu::GetAveragePerceivedVolumeFromStatsData)
HV_MATCH_VOLUME_READING(GetPeakAmplituedForDocument, mvu::GetPeakAmplituedFromStatsData)
HV_MATCH_VOLUME_READING(GetTruePeakAmplituedForDocument, mvu::GetTruePeakAmplituedFromStatsData)

#undef HV_MATCH_VOLUME_READING

bool MatchVolumeManager::GetAnalysisValueForDocument(const WaveDocumentPtr& document, mvu::MatchType type,
                                                     float& value) const
{
    // The three ITU-based types share one reading; they part ways in the correction, where only
    // ITU1770 forces the limiter on cuts too.
    switch (type) {
    case mvu::kMatchType_ITU1770:
    case mvu::kMatchType_ATSC_A85:
    case mvu::kMatchType_EBU_R128:
        return GetITUAverageVolumeForDocument(document, value);
    case mvu::kMatchType_TotalRMS:
        return GetAverageTotalRMSForDocument(document, value);
    case mvu::kMatchType_PeakAmplitude:
        return GetPeakAmplituedForDocument(document, value);
    case mvu::kMatchType_TruePeakAmplitude:
        return GetTruePeakAmplituedForDocument(document, value);
    case mvu::kMatchType_AverageVolume:
        return GetAverageVolumeForDocument(document, value);
    case mvu::kMatchType_PerceivedVolume:
        return GetAveragePerceivedVolumeForDocument(document, value);
    default:
        return false;
    }
}

// ---- settings --------------------------------------------------------------------------------

void MatchVolumeManager::SetTargetVolume(double value)
{
    // Stored before the file is cleared, because clearing can end the wait for the target and the
    // new value must be in place by then.
    targetVolume = value;
    ClearTargetFile(true);
}

// Drops the target file but leaves `targetVolume` at its last value. `valueChosen` tells whether
// the user's own number takes the file's place.
void MatchVolumeManager::ClearTargetFile(bool valueChosen)
{
    if (!targetFile)
        return;
    targetFile.reset();
    if (waitingForTargetFileAnalysis) {
        // Must be set before the wait ends: GetVolumeCorrectionForDoc and
        // StartVolumeCorrectionForDoc check it to avoid correcting toward a target nobody chose.
        if (!valueChosen)
            targetFileLost = true;
        TargetFileAllDone(false);
    }
}

bool MatchVolumeManager::SetTargetVolumeFromFile(const WaveDocumentPtr& document)
{
    float value = 0.0f;
    // On failure the previous target stays. The reading is taken for the current `matchType` and
    // is not converted if that changes later.
    if (!document || !GetAnalysisValueForDocument(document, matchType, value))
        return false;
    targetVolume = double(value);
    return true;
}

void MatchVolumeManager::GetLimiterParams(bool& use, double& lookAhead, double& release) const
{
    use = useLimiter;
    lookAhead = lookAheadTime;
    release = releaseTime;
}

void MatchVolumeManager::SetLimiterParams(bool use, double lookAhead, double release)
{
    // Stored as given; the limits apply only when the limiter is set up. A look-ahead of 2 is
    // still reported as 2 but used as 5, and a release of 300 is used as 200.
    useLimiter = use;
    lookAheadTime = lookAhead;
    releaseTime = release;
}

void MatchVolumeManager::SetAnalyzeDocumentsMode(bool on)
{
    analyzeDocumentsMode = on;
    // Switching the mode off cancels nothing already under way.
    if (!on)
        return;
    for (const WaveDocumentPtr& document : ListedDocuments()) {
        const auto record = documents.find(document);
        // The validated status spares documents whose statistics are still good, which become
        // Analyzed, and passes over busy ones, which report WaitingForDocument.
        if (record != documents.end() && GetValidatedDocumentStatus(document) == kDocStatus_NeedsAnalysis)
            DoNextActionForDoc(record);
    }
}

} // namespace app

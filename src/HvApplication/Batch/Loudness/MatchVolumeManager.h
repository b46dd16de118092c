#pragma once
// The one object behind loudness matching of files: a list of open waveform documents, each
// measured by a statistics scan and brought to one target reading (a value, or the reading of a
// target file) by a gain change or through the hard limiter, optionally exported by the
// batch-export settings, measured again and shown with its change. The list tells each
// document's status and readings and the clipping a plain gain would cause; an analyse-only mode
// measures without changing anything. The list and the steps of a pass that batch processing takes
// too are BatchDocumentPass's. Main thread only.
//
// Members by concern: what it adds to the list, statuses, readings and settings
// (MatchVolumeManagerList.cpp); the correction of one analysed document and the clipping estimate
// (MatchVolumeManagerCorrection.cpp); the per-document steps of a pass and undo
// (MatchVolumeManagerPass.cpp).

#include <cstdint>
#include <map>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "Batch/Processing/BatchDocumentPass.h"
#include "Batch/Loudness/MatchVolumeUtils.h"
#include "hbe/AnalyzeStatisticsOperation.h"
#include "zvcore/UTF16String.h"
#include "zvcore/filesupport/File.h"

namespace hbe {
class AsyncOperation;
}

namespace app {

/// The statuses, outcomes and record of a listed document: ahead of the manager, whose list holds
/// them.
struct MatchVolumeRecords {
    using StatisticResultData = hbe::AnalyzeStatisticsOperation::StatisticResultData;

    enum DocStatus : int32_t {
        kDocStatus_NotInList = 0,         ///< never stored
        kDocStatus_WaitingForDocument = 1,///< busy with other work while it still needs a step; never stored
        kDocStatus_NeedsAnalysis = 2,
        kDocStatus_Analyzing = 3,
        kDocStatus_Analyzed = 4,          ///< correction pending
        kDocStatus_Correcting = 5,
        kDocStatus_Corrected = 6,         ///< export or final analysis pending
        kDocStatus_Saving = 7,
        kDocStatus_Saved = 8,             ///< closing, clearing or final analysis pending
        kDocStatus_FinalAnalyzing = 9,
        kDocStatus_Done = 10,             ///< final statistics stored
    };

    /// How a document's part of a pass ended, once it is done.
    enum MatchOutcome : int32_t {
        kOutcome_None = 0,    ///< not done in this pass
        kOutcome_Reached = 1, ///< within the tolerance of the target, or it is the target file
        kOutcome_Missed = 2,  ///< corrected, but further from the target than the tolerance
        kOutcome_Skipped = 3, ///< too short or too silent to measure: left as it was
    };

    /// The record of a listed document.
    struct DocumentData {
        int32_t status = kDocStatus_NeedsAnalysis;
        /// Taken just before the correction.
        StatisticResultData initialStatistics;
        /// After the correction, or the initial ones when none was needed.
        StatisticResultData finalStatistics;
        /// dB: the gain, or the limiter's boost as applied (clamped to -100..50).
        double correctionAmount = 0.0;
        bool correctedWithLimiter = false;
        /// The document's undo serial number when the correction finished / after an export that
        /// changed it; 0: none.
        int32_t correctionUndoSerial = 0;
        int32_t exportUndoSerial = 0;
        /// Once done: whether the final reading is within the tolerance of the target, and why not
        /// (limited by the ceiling, too short, silent).
        int32_t outcome = kOutcome_None;
        zvcore::UTF16String outcomeReason;
    };
};

class MatchVolumeManager : public BatchDocumentPass<MatchVolumeRecords> {
public:
    /// A listed document's statistics changed (main thread).
    using StatisticsChangedSignal = boost::signals2::signal<void(WaveDocumentPtr)>;

    static MatchVolumeManager& Get();
    ~MatchVolumeManager() override;

    // ---- the list (BatchDocumentPass's) -----------------------------------------------------
    // A new document takes its first step at once during a pass, and in analyse-only mode. A
    // document RemoveDocuments is given that is the target file stops being it (listed or not);
    // RemoveAllDocuments leaves the target file.
    /// The list's rule of acceptance under this manager's name.
    static bool IsDocumentAcceptableForMatchVolume(const DocumentPtr& document)
    {
        return IsDocumentAcceptable(document);
    }
    static bool IsDocumentAcceptableForMatchVolume(const WaveDocumentPtr& document)
    {
        return IsDocumentAcceptable(document);
    }
    /// Every acceptable open document, listed or not, in the document manager's order.
    void GetDocumentsThatCanBeMatchedAgainst(DocumentList& out) const;

    // ---- statuses and readings ---------------------------------------------------------------
    /// Also repairs the stored status: analysed or done with stale statistics goes back to needing
    /// analysis, needing analysis with valid statistics becomes analysed.
    DocStatus GetValidatedDocumentStatus(const WaveDocumentPtr& document);
    /// "Waiting...", "Analyzing...", "Matching Loudness...", "Amplifying...", "Hard Limiting...",
    /// "Saving...", "Done (+3.0 dB)" or empty.
    zvcore::UTF16String GetDocumentStatusString(const WaveDocumentPtr& document);

    /// Each reads the document's current statistics; false without valid ones.
    bool GetITUAverageVolumeForDocument(const WaveDocumentPtr& document, float& value) const;
    bool GetAverageTotalRMSForDocument(const WaveDocumentPtr& document, float& value) const;
    bool GetAverageVolumeForDocument(const WaveDocumentPtr& document, float& value) const;
    bool GetAveragePerceivedVolumeForDocument(const WaveDocumentPtr& document, float& value) const;
    bool GetPeakAmplituedForDocument(const WaveDocumentPtr& document, float& value) const;
    bool GetTruePeakAmplituedForDocument(const WaveDocumentPtr& document, float& value) const;
    /// The reading the match type compares; false for type 2 and values above 8.
    bool GetAnalysisValueForDocument(const WaveDocumentPtr& document, MatchVolumeUtils::MatchType type,
                                     float& value) const;
    /// Percent of samples the computed correction, as a plain gain, would clip (0..100); false
    /// without valid statistics, without a correction or while the target file is analysed.
    bool GetPercentClippedForDocument(const WaveDocumentPtr& document, float& percent);

    // ---- settings (read by a pass at each step; whether it exports is the list's) -------------
    MatchVolumeUtils::MatchType GetMatchVolumeType() const { return matchType; }
    void SetMatchVolumeType(MatchVolumeUtils::MatchType type) { matchType = type; }
    double GetTargetVolume() const { return targetVolume; }
    /// Also clears the target file: a value and a file exclude each other.
    void SetTargetVolume(double value);
    double GetVolumeTolerance() const { return volumeTolerance; }
    void SetVolumeTolerance(double tolerance) { volumeTolerance = tolerance; }
    /// dB; the limiter takes -100..0.
    double GetCeiling() const { return ceiling; }
    void SetCeiling(double value) { ceiling = value; }
    /// Look-ahead and release in ms; the limiter takes 5..20 and 40..200.
    void GetLimiterParams(bool& useLimiter, double& lookAhead, double& release) const;
    void SetLimiterParams(bool useLimiter, double lookAhead, double release);
    /// The document whose reading becomes the target; not validated and not listed. Its reading
    /// is taken once, before any document is corrected, and the target file itself is not
    /// corrected (it is the target).
    const WaveDocumentPtr& GetTargetFileToMatch() const { return targetFile; }
    void SetTargetFileToMatch(const WaveDocumentPtr& document)
    {
        targetFile = document;
        targetReadingTaken = false;
    }
    bool IsAnalyzeDocumentsModeSet() const { return analyzeDocumentsMode; }
    /// Switched on, every listed document needing analysis takes its first step.
    void SetAnalyzeDocumentsMode(bool on);

    // ---- the pass ----------------------------------------------------------------------------
    /// Starts a pass over every listed document (or rejoins the running one: every document steps
    /// again, none is started twice). Busy-changed tells (true, 0) at once and (false, seconds)
    /// when nothing runs and nothing is waited for, also when there was nothing to do.
    void StartMatchVolume();
    // CancelBusy (the list's) stops the pass at once: running operations are cancelled and their
    // documents go back one stage.
    /// Takes back the export's change and the correction of every document, each only while it is
    /// still the document's latest change, and sets every record back to needing analysis.
    void Undo();
    /// The file the pass's export wrote for the document; empty when none was written. A document
    /// that was exported is measured again in the file written (what its sample type and format
    /// made of it), and that reading is its final one.
    zvcore::filesupport::File GetExportedFile(const WaveDocumentPtr& document) const;
    /// Why the export's file has another name than the one asked for; empty when it has not.
    zvcore::UTF16String GetExportNote(const WaveDocumentPtr& document) const;

    StatisticsChangedSignal& GetAmplitudeStatisticsChangedSignal() { return amplitudeStatisticsChanged; }

private:
    friend class MatchVolumeManagerTestAccess; // tests/Batch: drives single steps

    MatchVolumeManager() = default;

    // List (MatchVolumeManagerList.cpp).
    bool StepsAddedDocuments() const override;
    /// Its statistics changes are told on.
    void OnDocumentAdded(const WaveDocumentPtr& document) override;
    void OnDocumentUnlisted(const WaveDocumentPtr& document) override;
    /// The target file stops being it.
    void OnRemoveRequested(const WaveDocumentPtr& document) override;
    void OnDocAmpStatsChanged(WaveDocumentPtr document);
    void ResetDocData(Record record);
    bool SetTargetVolumeFromFile(const WaveDocumentPtr& document);
    /// The target file goes; unless a value was chosen instead, a pass awaiting the file's reading
    /// corrects nothing toward a target nobody chose.
    void ClearTargetFile(bool valueChosen);
    static bool DoesDocumentHaveValidStatsData(const WaveDocumentPtr& document);

    // Correction (MatchVolumeManagerCorrection.cpp).
    /// False, with why in `why` (when given), when no correction can be worked out: the target
    /// file's reading is not known.
    bool GetVolumeCorrectionForDoc(const WaveDocumentPtr& document, double& gain, bool& hardLimiter,
                                   zvcore::UTF16String* why = nullptr);
    /// The target file's reading, once for the pass; false when it has none.
    bool TakeTargetReading();
    /// Sets the record's outcome from its final statistics.
    void JudgeOutcome(Record record);
    void StartVolumeCorrectionForDoc(Record record);
    static double GetHowMuchWasCorrectedForDoc(const DocumentData& data);
    bool GetPercentClippedFromStatsData(const StatisticResultData& data, double gain, float& percent) const;
    void OnVolumeCorrectionDone(boost::intrusive_ptr<hbe::AsyncOperation> operation, WaveDocumentPtr document);

    // Pass (MatchVolumeManagerPass.cpp).
    void DoNextActionForDoc(Record record) override;
    bool IsWaitingForDocument(const WaveDocumentPtr& document) override;
    /// Back to needing analysis.
    void OnEarlierWorkFailed(Record record) override;
    /// A corrected or exported document still busy with work that has no job to follow: waits
    /// until it is idle, then takes its next step.
    void StepWhenIdle(Record record);
    /// Scans the whole document; true when its scan is followed as a step of the pass.
    bool StartAnalysis(const WaveDocumentPtr& document,
                       void (MatchVolumeManager::*handler)(boost::intrusive_ptr<hbe::AsyncOperation>, WaveDocumentPtr));
    void StartInitialAnalysisForDoc(Record record);
    void OnInitialAnalysisDone(boost::intrusive_ptr<hbe::AsyncOperation> operation, WaveDocumentPtr document);
    void StartTargetFileAnalysis();
    void OnTargetFileAnalysisDone(boost::intrusive_ptr<hbe::AsyncOperation> operation, WaveDocumentPtr document);
    void TargetFileAllDone(bool succeeded);
    void LetDocWaitForTargetFileAnalysis(Record record);
    void StartExportForDoc(Record record);
    void OnExportDone(boost::intrusive_ptr<hbe::AsyncOperation> operation, WaveDocumentPtr document, int serialBefore);
    void StartFinalAnalysisForDoc(Record record);
    /// Measures the file the export wrote; true when the measurement is followed.
    bool StartWrittenFileAnalysis(Record record);
    void OnWrittenFileAnalysisDone(boost::intrusive_ptr<hbe::AsyncOperation> operation, WaveDocumentPtr document);
    void OnFinalAnalysisDone(boost::intrusive_ptr<hbe::AsyncOperation> operation, WaveDocumentPtr document);

    StatisticsChangedSignal amplitudeStatisticsChanged;
    std::map<WaveDocumentPtr, boost::signals2::scoped_connection> statisticsConnections;
    bool analyzeDocumentsMode = false;
    MatchVolumeUtils::MatchType matchType = MatchVolumeUtils::kMatchType_PerceivedVolume;
    double targetVolume = 0.0;
    double volumeTolerance = 0.1;
    double ceiling = -0.1;
    bool useLimiter = true;
    double lookAheadTime = 12.0;
    double releaseTime = 200.0;
    WaveDocumentPtr targetFile;
    /// The target file's reading is in targetVolume for this pass.
    bool targetReadingTaken = false;
    bool waitingForTargetFileAnalysis = false;
    /// The pass's target file went before its reading was known: nothing is corrected.
    bool targetFileLost = false;
    std::map<WaveDocumentPtr, zvcore::filesupport::File> exportedFiles;
    std::map<WaveDocumentPtr, zvcore::UTF16String> exportNotes;
};

} // namespace app

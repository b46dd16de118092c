// The measuring scans of a waveform document: amplitude statistics of the selection, the same
// statistics of the whole file for loudness matching, and the averaged spectrum of the selection.
// Each runs as a job of the asset; its completion keeps the result and says so.
#include <memory>
#include <optional>

#include <boost/bind/bind.hpp>

#include "Asset/WaveAsset.h"
#include "Localization/LocString.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "Wave/WaveDocumentSignals.h"
#include "Wave/private/SelectionTarget.h"
#include "Wave/private/WaveDocumentImpl.h"
#include "hbe/AnalyzeStatisticsOperation.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/FrequencyAnalysisOperation.h"
#include "zvcore/config/UsageLogger.h"

namespace app {

using namespace boost::placeholders;

namespace {

// All three scans hand this number to StartAsyncOperation along with their completion.
constexpr int kScanGroup = 50;

void LogScan(const char* name)
{
    // The logger may be null; the scan itself has already been started by then, so a missing
    // logger costs only the log entry.
    if (const std::shared_ptr<zvcore::config::UsageLogger> logger = zvcore::config::UsageLogger::Get())
        logger->LogEvent("Action", nullptr, name);
}

boost::intrusive_ptr<hbe::AnalyzeStatisticsOperation>
MakeStatisticsScan(const WaveDocument::SequencePtr& sequence, const WaveDocument::ChannelGroup& group, int64_t left,
                   int64_t length, double width, bool squareReference, bool accountForDC)
{
    // Shared by the selection scan and the match-volume scan, which differ in the range, the
    // channels and the completion they supply.
    const boost::intrusive_ptr<hbe::AnalyzeStatisticsOperation> operation(new hbe::AnalyzeStatisticsOperation(
        GetLocString("$$$/app/WaveDocument/AnalyzeStatisticsProgress=Analyzing Statistics..."),
        GetLocString("$$$/app/WaveDocument/AnalyzeStatisticsDescription=Analyze Statistics"), sequence, group, left,
        length));
    // The window width and the RMS options are not constructor arguments, so they are set here,
    // before either caller can start the job.
    operation->Initialize(width, squareReference, accountForDC);
    return operation;
}

} // namespace

// --- starting the scans

void WaveDocument::PerformScanForAnalyzeStatistics(double rmsWindowWidthInMilliseconds,
                                                   bool rmsHasSquareWaveAsReference, bool accountForDC)
{
    // With nothing selected the target is the whole file, so a scan without a selection still has
    // a range to measure. An empty optional means there is nothing to scan: no job starts, nothing
    // is logged, and the last statistics stay as they are.
    const std::optional<SelectionTarget> target =
        GatherSelectionTarget(*this, EmptySelection::SelectsWholeFile, ActionRegion::Untouched);
    if (!target)
        return;
    const auto& [sequence, left, length, group] = *target;
    // The completion only receives the operation; the range travels inside it and is read back
    // through GetStart when the result is taken.
    StartAsyncOperation(MakeStatisticsScan(sequence, group, left, length,
                                           rmsWindowWidthInMilliseconds, rmsHasSquareWaveAsReference, accountForDC),
                        boost::bind(&WaveDocument::OnAnalyzeStatisticsScanComplete, this, _1), kScanGroup);
    LogScan("Amplitude Statistics Scan");
}

// Unlike the selection scan this one ignores the selection: it runs from 0 over the full duration
// and over the group of all channels. Its result goes to separate fields, so measuring loudness
// does not replace the statistics of the selection.
void WaveDocument::PerformScanForMatchVolume(double rmsWindowWidthInMilliseconds, bool rmsHasSquareWaveAsReference,
                                             bool accountForDC)
{
    Impl& d = *impl_;
    if (!d.waveAsset)
        return;
    const int64_t duration = d.waveAsset->GetDuration();
    // A document without samples or without channels starts no scan, so the completion and its
    // signal do not follow either.
    if (duration <= 0)
        return;
    ChannelGroup group;
    GetChannelGroupForAllChannels(group);
    if (group.empty())
        return;
    StartAsyncOperation(MakeStatisticsScan(d.waveAsset->GetAudioSourceSequence(false), group, 0, duration,
                                           rmsWindowWidthInMilliseconds, rmsHasSquareWaveAsReference, accountForDC),
                        boost::bind(&WaveDocument::OnMatchVolumeStatisticsScanComplete, this, _1), kScanGroup);
    LogScan("Match Volume Statistics Scan");
}

void WaveDocument::PerformScanForFrequencyAnalysis(hbe::FFTSize fftSize, hbe::WindowType windowType)
{
    const std::optional<SelectionTarget> target =
        GatherSelectionTarget(*this, EmptySelection::SelectsWholeFile, ActionRegion::Untouched);
    if (!target)
        return;
    const auto& [sequence, left, length, group] = *target;
    const boost::intrusive_ptr<hbe::FrequencyAnalysisOperation> operation(new hbe::FrequencyAnalysisOperation(
        GetLocString("$$$/app/WaveDocument/FrequencyAnalysisProgress=Analyzing Frequencies..."),
        GetLocString("$$$/app/WaveDocument/FrequencyAnalysisDescription=Frequency Analysis"), group, left, length));
    // The FFT size and window are set before the job is started, as with the statistics scans.
    operation->Initialize(fftSize, windowType);
    StartAsyncOperation(operation, boost::bind(&WaveDocument::OnFrequencyAnalysisScanComplete, this, _1), kScanGroup);
    LogScan("Frequency Analysis Scan");
}

// --- completions

bool WaveDocument::TakeStatistics(const boost::intrusive_ptr<hbe::AsyncOperation>& operation,
                                  hbe::AnalyzeStatisticsOperation::StatisticResultData& statistics) const
{
    // Every check comes before the assignment below, so a false return leaves the caller's earlier
    // statistics intact, and the completions then skip both the serial number and the signal.
    if (!operation || !CheckAsyncOperationResult(operation, false))
        return false;
    const auto* scan = dynamic_cast<const hbe::AnalyzeStatisticsOperation*>(operation.get());
    if (!scan)
        return false;
    // This copies the result structure, but its entries are pointers, so at this point they still
    // refer to the operation's records.
    statistics = scan->GetStatisticResultData();
    // The records are the operation's own (shared): the document rebases copies of them.
    for (auto& entry : statistics.channelStatistics) {
        // A channel without a record keeps its null entry, so readers of the result have to test
        // each pointer.
        if (!entry.second)
            continue;
        // Offsetting the shared record directly would change the operation's own result, and
        // taking it a second time would add the start twice.
        entry.second = std::make_shared<dsp::StatData>(*entry.second);
        // Positions are counted from the start of the scan until here. For a scan that began at
        // sample 48000, position 100 becomes 48100 in the document.
        entry.second->OffsetPositions(scan->GetStart());
    }
    return true;
}

void WaveDocument::OnAnalyzeStatisticsScanComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    Impl& d = *impl_;
    if (!TakeStatistics(operation, d.amplitudeStatistics))
        return;
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    // Remembers the undo state the figures belong to; IsStale compares it later. It is set before
    // the signal, so a listener that asks AreStatsStale at once gets an answer about the new
    // result. Without an undoer 0 is stored, which IsStale reads as not stale.
    d.amplitudeStatisticsSerial = undoer ? undoer->GetCurSerialNumber() : 0;
    d.amplitudeStatisticsChanged(this);
}

void WaveDocument::OnMatchVolumeStatisticsScanComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    Impl& d = *impl_;
    if (!TakeStatistics(operation, d.matchVolumeStatistics))
        return;
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    // Kept apart from the serial of the selection statistics, since the two scans can be run at
    // different undo states.
    d.matchVolumeStatisticsSerial = undoer ? undoer->GetCurSerialNumber() : 0;
    d.matchVolumeStatisticsChanged(this);
}

void WaveDocument::OnFrequencyAnalysisScanComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    if (!operation || !CheckAsyncOperationResult(operation, false))
        return;
    const auto* analysis = dynamic_cast<const hbe::FrequencyAnalysisOperation*>(operation.get());
    if (!analysis)
        return;
    // No undo serial is kept for the spectrum, so there is no stale test for it; it stays until
    // the next completed scan replaces it or ClearFrequencyAnalysisData drops it.
    impl_->frequencyAnalysisData = analysis->GetResultData();
    impl_->frequencyAnalysisChanged(this);
}

// --- results

const hbe::AnalyzeStatisticsOperation::StatisticResultData& WaveDocument::GetAmplitudeStatistics() const
{
    // A reference to the document's own field: the next completed scan overwrites the contents
    // under anyone still holding it.
    return impl_->amplitudeStatistics;
}

const hbe::AnalyzeStatisticsOperation::StatisticResultData& WaveDocument::GetMatchVolumeStatistics() const
{
    return impl_->matchVolumeStatistics;
}

bool WaveDocument::IsStale(int serial) const
{
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    // A result is stale when the undoer's current number differs from the stored one: stored 7 and
    // current 8 is stale, stored 7 and current 7 is not. A stored 0 is never stale.
    return undoer && serial != 0 && serial != undoer->GetCurSerialNumber();
}

bool WaveDocument::AreStatsStale() const { return IsStale(impl_->amplitudeStatisticsSerial); }

bool WaveDocument::AreMatchVolumeStatsStale() const { return IsStale(impl_->matchVolumeStatisticsSerial); }

boost::intrusive_ptr<hbe::FrequencyAnalysisResultData> WaveDocument::GetFrequencyAnalysisData() const
{
    // Null until a scan has completed and again after a clear. The caller shares ownership, so
    // data already handed out survives the clear.
    return impl_->frequencyAnalysisData;
}

// Raises no frequencyAnalysisChanged signal, so views are not told of the clear from here.
void WaveDocument::ClearFrequencyAnalysisData() { impl_->frequencyAnalysisData.reset(); }

} // namespace app

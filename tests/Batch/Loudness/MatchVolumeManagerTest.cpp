// The loudness-matching manager: which documents it lists (waveform documents with a rate, each
// once), the statuses it tells and repairs (stale statistics are measured again, valid ones are
// taken as they are, a busy document waits), its readings and texts, the target file, and the
// correction of one analysed document: a plain gain for cuts, the hard limiter for boosts and
// for ITU loudness (with the limiter's parameters as set), nothing within the tolerance, and the
// clipping a plain gain would cause.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Asset/Asset.h"
#include "Batch/Loudness/MatchVolumeManager.h"
#include "Batch/Processing/BatchScheduler.h"
#include "Document/DocumentManager.h"
#include "EffectStepTestSupport.h"
#include "LoudnessReference.h"
#include "SessionTestSupport.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioFilterRenderOperation.h"
#include "hbe/MultiAsyncOperation.h"
#include "zvaudiodsp/StatData.h"
#include "zvaudiofilters/BuiltInFilterIDs.h"

namespace app {

/// Single steps of the manager, for the tests.
class MatchVolumeManagerTestAccess {
public:
    // Reads the stored record, without the repair that GetValidatedDocumentStatus does, so a test
    // can compare the two. The reference is writable, and several tests set a status or statistics
    // through it. at() throws for a document that is not listed.
    static MatchVolumeManager::DocumentData& Data(MatchVolumeManager& manager,
                                                  const MatchVolumeManager::WaveDocumentPtr& document)
    {
        return manager.documents.at(document);
    }
    /// The correction step of a pass, outside a pass: nothing follows it.
    static void Correct(MatchVolumeManager& manager, const MatchVolumeManager::WaveDocumentPtr& document)
    {
        // The lookup is not checked, so the document has to be listed before Correct is called,
        // and it should have been scanned as well unless the test wants the failure.
        const auto record = manager.documents.find(document);
        // No analysis step has run to fill the record here, so the measurement is copied from the
        // document before the correction starts.
        record->second.initialStatistics = document->GetMatchVolumeStatistics();
        manager.StartVolumeCorrectionForDoc(record);
    }
    static BatchScheduler& Scheduler(MatchVolumeManager& manager) { return *manager.scheduler; }
    // Sets the waiting flag alone, with no target file and no analysis running, so a test can look
    // at the effect of the flag by itself.
    static void SetWaitingForTarget(MatchVolumeManager& manager, bool waiting)
    {
        manager.waitingForTargetFileAnalysis = waiting;
    }
    // Takes the statistics as an argument instead of reading them from the document, which lets a
    // test pass a copy with one channel's data removed.
    static bool ClippedFrom(MatchVolumeManager& manager, const MatchVolumeManager::StatisticResultData& data,
                            double gain, float& percent)
    {
        return manager.GetPercentClippedFromStatsData(data, gain, percent);
    }
    // The manager is one shared object that outlives each test, so whatever a test sets has to be
    // put back here. A setting added to the manager and left out of this list would leak from one
    // test into the next.
    static void Reset(MatchVolumeManager& manager)
    {
        // Records go first, while the scheduler they were started with still exists.
        manager.RemoveAllDocuments();
        // A new scheduler also drops the parallel limit a test may have set with
        // SetMaxParallelOperations.
        manager.scheduler = std::make_unique<BatchScheduler>();
        manager.analyzeDocumentsMode = false;
        manager.waitingForTargetFileAnalysis = false;
        manager.targetFileLost = false;
        // Removing the documents keeps the target file, so it needs a reset of its own.
        manager.targetFile.reset();
        // Tests that set no match type rely on this one: their targets are computed from the
        // perceived-volume reading.
        manager.matchType = MatchVolumeUtils::kMatchType_PerceivedVolume;
        manager.targetVolume = 0.0;
        manager.volumeTolerance = 0.1;
        manager.ceiling = -0.1;
        manager.useLimiter = true;
        manager.lookAheadTime = 12.0;
        manager.releaseTime = 200.0;
        manager.exportWhenDone = false;
    }
};

} // namespace app

namespace {

using app::MatchVolumeManager;
using Access = app::MatchVolumeManagerTestAccess;
using effectsteptest::WaveDocumentPtr;
namespace mvu = app::MatchVolumeUtils;
namespace limiter = zvaudiofilters::hardlimiter;

// Gives each test an empty manager with the default settings and records what the added and
// removed signals report. Tests run single steps through Access, then call Settle to let the
// queued work finish.
class MatchVolume : public effectsteptest::EffectStepTest {
protected:
    void SetUp() override
    {
        EffectStepTest::SetUp();
        // Reset comes before the connections, so removals it causes are not recorded as part of
        // the test.
        Access::Reset(manager);
        added_ = manager.GetDocumentsAddedSignal().connect(
            [this](const MatchVolumeManager::WaveDocumentList& documents) { added.push_back(documents); });
        removed_ = manager.GetDocumentsRemovedSignal().connect(
            [this](const MatchVolumeManager::WaveDocumentList& documents) { removed.push_back(documents); });
    }
    void TearDown() override
    {
        // Queued work finishes first. Resetting with a job still running would let its completion
        // arrive at a manager that has already dropped the record.
        Settle();
        added_.disconnect();
        removed_.disconnect();
        // Resets after disconnecting, so the clean-up adds nothing to the recorded lists, and the
        // next user of the shared manager finds it empty.
        Access::Reset(manager);
        EffectStepTest::TearDown();
    }
    // Counts by walking the manager's own iterators, so it shows the real list and not what the
    // signals claimed.
    size_t Listed() const { return size_t(std::distance(manager.DocumentBegin(), manager.DocumentEnd())); }

    /// One second of stereo noise at about `lufs`, measured.
    WaveDocumentPtr Measured(double lufs, unsigned seed = 1)
    {
        // The channels get different seeds (1 and 8 by default), so they are not copies of each
        // other. Both are then scaled together to the wanted loudness.
        const loudnesstest::Planes planes = loudnesstest::ScaledTo(
            {loudnesstest::PinkNoise(48000, 0.5, seed), loudnesstest::PinkNoise(48000, 0.5, seed + 7)}, 48000, lufs);
        const WaveDocumentPtr document = MakeOf(planes, 48000);
        // Scanned before it is returned, and therefore before the test can list it; the manager
        // meets it with valid statistics.
        Scan(document);
        return document;
    }
    void Scan(const WaveDocumentPtr& document)
    {
        // The scan runs on the document itself, so it works for unlisted documents too. Settle
        // waits for it, and the statistics can be read as soon as Scan returns.
        document->PerformScanForMatchVolume(50.0, true, true);
        Settle();
    }
    // A failed reading marks the test as failed but still returns 0, because a fatal assertion
    // cannot be used in a function that returns a value.
    float Reading(const WaveDocumentPtr& document, mvu::MatchType type)
    {
        float value = 0.0f;
        EXPECT_TRUE(manager.GetAnalysisValueForDocument(document, type, value));
        return value;
    }
    /// The effect the correction queued on the document, null for none.
    static boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> QueuedEffect(const WaveDocumentPtr& document)
    {
        // The job is there only between the correction step and the end of its work, so tests ask
        // for the effect before they call Settle.
        const auto job = document->GetAsset()->GetCurrentProcessingJob(false);
        // The cast gives null both when no job is running and when the job is of another kind, so
        // one null result covers both cases.
        const auto* render = dynamic_cast<hbe::AudioFilterRenderOperation*>(job.get());
        return render ? render->GetAudioFilter() : nullptr;
    }

    MatchVolumeManager& manager = MatchVolumeManager::Get();
    // One entry per signal, each holding the documents that signal named. The outer size counts
    // signals, the inner size counts documents.
    std::vector<MatchVolumeManager::WaveDocumentList> added, removed;

private:
    // Plain connections do not disconnect when destroyed. TearDown has to do it, or the lambdas
    // would go on writing to the vectors of a fixture that is gone.
    boost::signals2::connection added_, removed_;
};

// ---- the list --------------------------------------------------------------------------------

TEST_F(MatchVolume, ListsWaveformDocumentsWithARateEachOnce)
{
    const WaveDocumentPtr a = Make(4800), b = Make(4800);
    // A sample rate of 0 makes this document unacceptable. Creation itself may give null, hence
    // the check before it is added below.
    const WaveDocumentPtr rateless =
        effectsteptest::AsWave(app::WaveDocument::CreateNew(u"No rate", hbe::AudioFormat::CreateDefaultAudioFormat(2, 0), false));
    const sessiontest::SessionPtr session = sessiontest::NewSession(0, u"Other.hvsx");
    // The same document appears twice in one call. The signal must name two documents, not three.
    manager.AddDocuments(MatchVolumeManager::WaveDocumentList{a, a, b});
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].size(), 2u);

    // Two documents already listed and a null: the call has nothing to add, and it must stay
    // silent instead of sending an empty list.
    manager.AddDocuments(MatchVolumeManager::WaveDocumentList{b, a, nullptr});
    manager.AddDocument(session);
    manager.AddDocument(nullptr);
    if (rateless)
        manager.AddDocument(rateless);
    EXPECT_EQ(added.size(), 1u) << "nothing new, nothing told";
    EXPECT_EQ(Listed(), 2u);
    EXPECT_FALSE(MatchVolumeManager::IsDocumentAcceptableForMatchVolume(boost::intrusive_ptr<app::Document>(session)));
    EXPECT_FALSE(MatchVolumeManager::IsDocumentAcceptableForMatchVolume(WaveDocumentPtr()));
    // One acceptable document in the mixture is enough, although the session beside it is refused.
    EXPECT_TRUE(MatchVolumeManager::AreAnyDocumentsValid({session, a}));
    EXPECT_EQ(manager.GetValidatedDocumentStatus(a), MatchVolumeManager::kDocStatus_NeedsAnalysis);
    // Holds for a null document as well, so this line needs no check of its own.
    EXPECT_EQ(manager.GetValidatedDocumentStatus(rateless), MatchVolumeManager::kDocStatus_NotInList);
    EXPECT_TRUE(manager.GetDocumentStatusString(a).empty());
    EXPECT_TRUE(manager.GetDocumentStatusString(Make(10)).empty()) << "unlisted";
    session->SetDocumentReadyForClose();
}

TEST_F(MatchVolume, StaleStatisticsAreMeasuredAgainAndValidOnesTaken)
{
    // Make would leave the document unmeasured; this test needs valid statistics that exist before
    // the manager has heard of the document.
    const WaveDocumentPtr document = Measured(-20.0);
    std::vector<WaveDocumentPtr> told;
    // The scoped connection ends with the test, which matters because the lambda writes to a local
    // vector.
    const boost::signals2::scoped_connection changed = manager.GetAmplitudeStatisticsChangedSignal().connect(
        [&](WaveDocumentPtr d) { told.push_back(d); });
    manager.AddDocument(document);
    // Measured before it was listed, unchanged since: analysed without a scan.
    EXPECT_EQ(manager.GetValidatedDocumentStatus(document), MatchVolumeManager::kDocStatus_Analyzed);
    // Asking for the validated status above also wrote it into the record. The order of the two
    // checks matters: this one reads the raw field.
    EXPECT_EQ(Access::Data(manager, document).status, MatchVolumeManager::kDocStatus_Analyzed) << "stored";
    EXPECT_FALSE(document->IsBusy());

    // Edited: the statistics went stale.
    document->SetLiveGain(1.0);
    // Setting the live gain alone is not the edit; applying it changes the audio and so outdates
    // the measurement.
    document->ApplyGain();
    Settle();
    float value = 0.0f;
    // A stale measurement is refused outright, not returned as an old number.
    EXPECT_FALSE(manager.GetAveragePerceivedVolumeForDocument(document, value));
    EXPECT_EQ(manager.GetValidatedDocumentStatus(document), MatchVolumeManager::kDocStatus_NeedsAnalysis);

    // Measured again; a done record whose document is then edited goes back as well.
    Scan(document);
    // Exactly one entry: listing the document and editing it told nothing, the new scan told once.
    EXPECT_EQ(told, std::vector<WaveDocumentPtr>{document});
    // Written by hand to reach the finished state without a pass. The next line shows that
    // validation leaves it alone as long as the statistics still fit the audio.
    Access::Data(manager, document).status = MatchVolumeManager::kDocStatus_Done;
    EXPECT_EQ(manager.GetValidatedDocumentStatus(document), MatchVolumeManager::kDocStatus_Done);
    document->SetLiveGain(-1.0);
    document->ApplyGain();
    Settle();
    EXPECT_EQ(manager.GetValidatedDocumentStatus(document), MatchVolumeManager::kDocStatus_NeedsAnalysis);
    // Going back clears the old starting measurement too, so a later result cannot be compared
    // with audio that no longer exists.
    EXPECT_TRUE(Access::Data(manager, document).initialStatistics.IsEmpty());
}

TEST_F(MatchVolume, ABusyDocumentWaitsWhileItsRecordStillNeedsAnalysis)
{
    const WaveDocumentPtr a = Make(4800);
    manager.AddDocument(a);
    // A job with no operations in it: it does nothing, but keeps the document busy until it is
    // cancelled, with no timing involved.
    const boost::intrusive_ptr<hbe::MultiAsyncOperation> placeholder(
        new hbe::MultiAsyncOperation(u"", u"", std::vector<hbe::AsyncOperationPtr>{}));
    a->GetAsset()->StartNewJob(placeholder);
    ASSERT_TRUE(a->IsBusy());
    EXPECT_EQ(manager.GetValidatedDocumentStatus(a), MatchVolumeManager::kDocStatus_WaitingForDocument);
    EXPECT_EQ(manager.GetDocumentStatusString(a), u"Waiting...");
    // Waiting is worked out when asked and not stored. The record keeps its real state, so it
    // carries on from there once the document is free.
    EXPECT_EQ(Access::Data(manager, a).status, MatchVolumeManager::kDocStatus_NeedsAnalysis);
    // Removing is allowed while the document is busy; the job belongs to the document and goes on
    // without the record.
    manager.RemoveDocument(a);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(manager.GetValidatedDocumentStatus(a), MatchVolumeManager::kDocStatus_NotInList);
    // The test has to end the job itself. The busy state clears while events are pumped, so it is
    // waited for and not checked at once.
    placeholder->Cancel();
    EXPECT_TRUE(assettest::PumpUntil([&] { return !a->IsBusy(); }));
}

TEST_F(MatchVolume, TheDoneTextShowsTheMeasuredChange)
{
    const WaveDocumentPtr document = Measured(-20.0);
    manager.AddDocument(document);
    MatchVolumeManager::DocumentData& data = Access::Data(manager, document);
    // Builds a result with the same loudness in both channels, so the overall reading moves by the
    // same number of decibels as the value passed in.
    const auto At = [](double db) {
        MatchVolumeManager::StatisticResultData result;
        for (int c = 0; c < 2; ++c) {
            auto statistics = std::make_shared<dsp::StatData>();
            // Loudness is the field set because the match type is still perceived volume from the
            // reset; the other fields keep their defaults.
            statistics->loudness = db;
            result.channelStatistics[c] = statistics;
        }
        return result;
    };
    // The text is after minus before, with one decimal: -17.0 against -20.0 gives +3.0, and -26.5
    // against -20.0 gives -6.5.
    struct Row {
        double before, after;
        const char16_t* text;
    } rows[] = {
        {-20.0, -17.0, u"Done (+3.0 dB)"}, // a boost has its sign
        {-20.0, -20.0, u"Done (0.0 dB)"},  // no change, no sign
        {-20.0, -26.5, u"Done (-6.5 dB)"},
    };
    for (const Row& row : rows) {
        // The status is set again for each row, since the text with the change belongs to a
        // finished record.
        data.status = MatchVolumeManager::kDocStatus_Done;
        data.initialStatistics = At(row.before);
        data.finalStatistics = At(row.after);
        EXPECT_EQ(manager.GetDocumentStatusString(document), row.text) << row.after;
    }
    // With one side empty there is no difference to work out, and the text falls back to zero
    // instead of failing.
    data.finalStatistics.Clear();
    EXPECT_EQ(manager.GetDocumentStatusString(document), u"Done (0.0 dB)") << "nothing to compare";
}

TEST_F(MatchVolume, ReadingsNeedValidStatisticsAndAMatchType)
{
    const WaveDocumentPtr document = Measured(-20.0), unmeasured = Make(4800);
    float value = 0.0f;
    // The noise was scaled by the reference meter, so this also compares the manager's reading
    // with an independent one.
    EXPECT_NEAR(Reading(document, mvu::kMatchType_EBU_R128), -20.0, 0.2);
    // Exact equality is right here: both types must take the same reading, not two that happen to
    // be close.
    EXPECT_EQ(Reading(document, mvu::kMatchType_ITU1770), Reading(document, mvu::kMatchType_ATSC_A85));
    EXPECT_GT(Reading(document, mvu::kMatchType_TruePeakAmplitude), Reading(document, mvu::kMatchType_TotalRMS));
    // Numbers that are not match types are refused, and the caller sees that in the return value
    // instead of getting some other type's reading.
    EXPECT_FALSE(manager.GetAnalysisValueForDocument(document, mvu::MatchType(2), value));
    EXPECT_FALSE(manager.GetAnalysisValueForDocument(document, mvu::MatchType(9), value));
    EXPECT_FALSE(manager.GetAnalysisValueForDocument(unmeasured, mvu::kMatchType_PeakAmplitude, value));
    EXPECT_FALSE(manager.GetAnalysisValueForDocument(nullptr, mvu::kMatchType_PeakAmplitude, value));
}

TEST_F(MatchVolume, AValueAndATargetFileExcludeEachOther)
{
    const WaveDocumentPtr target = Make(4800), other = Make(4800);
    // Registering them with the document manager is what makes the close at the end of the test
    // possible: the matching manager hears of it from there.
    app::DocumentManager::Get().AddDocuments({target, other});
    manager.AddDocuments(MatchVolumeManager::WaveDocumentList{target, other});
    app::MatchVolumeManager::DocumentList candidates;
    manager.GetDocumentsThatCanBeMatchedAgainst(candidates);
    EXPECT_EQ(candidates.size(), 2u);

    manager.SetTargetFileToMatch(target);
    // The later choice wins: setting a number drops the target file, so a pass never has two
    // sources for its target.
    manager.SetTargetVolume(-18.0);
    EXPECT_FALSE(manager.GetTargetFileToMatch());
    EXPECT_EQ(manager.GetTargetVolume(), -18.0);

    manager.SetTargetFileToMatch(target);
    manager.RemoveAllDocuments();
    EXPECT_EQ(manager.GetTargetFileToMatch(), target) << "clearing the list keeps the target";
    // The list is already empty, so this call has no record to remove. It still has to let go of
    // the target file.
    manager.RemoveDocument(target);
    EXPECT_FALSE(manager.GetTargetFileToMatch()) << "an unlisted target file removed";
    // The single signal is the one from RemoveAllDocuments above.
    EXPECT_EQ(removed.size(), 1u) << "no signal for an unlisted document";

    // Listed again and chosen again, so that closing has both to undo: the record and the role as
    // target.
    manager.AddDocument(target);
    manager.SetTargetFileToMatch(target);
    app::DocumentManager::Get().RemoveDocuments({target});
    EXPECT_FALSE(manager.GetTargetFileToMatch()) << "closed";
    EXPECT_EQ(manager.GetValidatedDocumentStatus(target), MatchVolumeManager::kDocStatus_NotInList);
}

// ---- the correction --------------------------------------------------------------------------

TEST_F(MatchVolume, ACutIsAPlainGainAndABoostGoesThroughTheLimiter)
{
    // Each row sets the distance to the target and whether the limiter is allowed, then gives what
    // must follow: limiter or plain gain, the decibels applied, and the status text while it runs.
    struct Row {
        double offset;   // target minus reading, dB
        bool useLimiter;
        bool limited;
        double amount;
        // The limiter's input gain is held as a fraction of a range from -100 to +50 dB, so +3 dB
        // is (3 + 100) / 150. That range is why +60 ends at 50, while the plain gain keeps the
        // full 60.
        const char16_t* text;
    } rows[] = {
        {-3.0, true, false, -3.0, u"Amplifying..."},   // a cut is never limited
        {+3.0, true, true, 3.0, u"Hard Limiting..."},  // parameter 1 = 103/150
        {+3.0, false, false, 3.0, u"Amplifying..."},
        {+60.0, true, true, 50.0, u"Hard Limiting..."}, // as far as the limiter goes
        {+60.0, false, false, 60.0, u"Amplifying..."},  // a plain gain is not clamped
    };
    for (const Row& row : rows) {
        // A new document for each row, since the row before has changed its audio and made its
        // statistics stale.
        const WaveDocumentPtr document = Measured(-30.0);
        manager.AddDocument(document);
        // Taken before the correction, to compare sample by sample afterwards.
        const auto before = Samples(document);
        const float reading = Reading(document, mvu::kMatchType_PerceivedVolume);
        // The target is set relative to the measured value, so the offset is exact even though the
        // noise is not precisely at -30.
        manager.SetTargetVolume(double(reading) + row.offset);
        manager.SetLimiterParams(row.useLimiter, 12.0, 200.0);
        Access::Correct(manager, document);
        // Fetched before Settle, while the job still exists. The pointer keeps the effect alive
        // for the checks below.
        const auto effect = QueuedEffect(document);
        ASSERT_TRUE(effect) << row.offset;
        const MatchVolumeManager::DocumentData& data = Access::Data(manager, document);
        EXPECT_EQ(data.status, MatchVolumeManager::kDocStatus_Correcting);
        EXPECT_EQ(data.correctedWithLimiter, row.limited);
        // The amount recorded is the one really applied, after the limiter's range has cut it, not
        // the one asked for.
        EXPECT_NEAR(data.correctionAmount, row.amount, 1e-4);
        EXPECT_EQ(manager.GetDocumentStatusString(document), row.text);
        EXPECT_EQ(effect->GetID() == zvaudiofilters::kHardLimiterID, row.limited);
        if (row.limited) {
            // Read back from the effect, so the record and the processing are shown to agree.
            EXPECT_NEAR(effect->GetParameter(limiter::kInputGainDb), row.amount, 1e-3);
            EXPECT_NEAR(effect->GetParameter(limiter::kCeilingDb), -0.1, 1e-4);
            EXPECT_EQ(effect->GetParameter(limiter::kTruePeak), 0.0f) << "a sample-peak ceiling";
        }
        Settle();
        EXPECT_EQ(data.status, MatchVolumeManager::kDocStatus_Corrected);
        // The serial marks the correction's undo step. Undo later compares it to tell whether the
        // correction is still the latest change.
        EXPECT_NE(data.correctionUndoSerial, 0);
        // Leaves out the limited rows, whose peaks need not follow the gain, and the +60 dB row.
        // The rows of -3 and +3 dB remain, with factors of about 0.708 and 1.413.
        if (!row.limited && row.amount < 24.0) {
            // The whole file and every channel, by the gain.
            const auto after = Samples(document);
            const double ratio = std::pow(10.0, row.amount / 20.0);
            for (size_t c = 0; c < 2; ++c)
                EXPECT_NEAR(after[c][1000], before[c][1000] * ratio, 1e-3 * ratio) << row.offset;
        }
        // The record goes away here, and the reference to it must not be used afterwards.
        manager.RemoveDocument(document);
    }
}

TEST_F(MatchVolume, WithinTheToleranceNothingRuns)
{
    // The tolerance counts as reached when the distance equals it. 0.25 is exact in binary, and so
    // is its sum with a float reading held as a double, so the row at the limit does not depend on
    // rounding.
    struct Row {
        double offset, tolerance;
        bool exporting;
        // With export on, the record stops at Corrected, because the file still has to be written.
        // Without it nothing remains to do, and it goes straight to Done.
        MatchVolumeManager::DocStatus status;
    } rows[] = {
        {0.05, 0.1, false, MatchVolumeManager::kDocStatus_Done},
        {-0.25, 0.25, false, MatchVolumeManager::kDocStatus_Done}, // at the tolerance
        {0.25, 0.25, true, MatchVolumeManager::kDocStatus_Corrected},
    };
    for (const Row& row : rows) {
        const WaveDocumentPtr document = Measured(-30.0);
        manager.AddDocument(document);
        manager.SetTargetVolume(double(Reading(document, mvu::kMatchType_PerceivedVolume)) + row.offset);
        manager.SetVolumeTolerance(row.tolerance);
        manager.SetExportWhenDone(row.exporting);
        Access::Correct(manager, document);
        // Asked directly after the step, without Settle: a job that was started and quickly
        // finished would otherwise go unnoticed.
        EXPECT_FALSE(document->IsBusy()) << "no operation";
        const MatchVolumeManager::DocumentData& data = Access::Data(manager, document);
        EXPECT_EQ(data.status, row.status);
        EXPECT_EQ(data.correctionAmount, 0.0);
        // The maps hold shared pointers, so equality means the very same objects. The first
        // measurement serves as the final one, and no second scan is needed.
        EXPECT_EQ(data.finalStatistics.channelStatistics, data.initialStatistics.channelStatistics);
        if (row.status == MatchVolumeManager::kDocStatus_Done)
            EXPECT_EQ(manager.GetDocumentStatusString(document), u"Done (0.0 dB)");
        manager.RemoveDocument(document);
    }
}

TEST_F(MatchVolume, ITULoudnessAlwaysGoesThroughATruePeakLimiter)
{
    const WaveDocumentPtr document = Measured(-20.0);
    manager.AddDocument(document);
    manager.SetMatchVolumeType(mvu::kMatchType_ITU1770);
    // The distance is zero, which under perceived volume would count as within the tolerance and
    // run nothing. Here the file is still processed, since its true peaks may lie above the
    // ceiling.
    manager.SetTargetVolume(double(Reading(document, mvu::kMatchType_ITU1770))); // on target
    Access::Correct(manager, document);
    const auto effect = QueuedEffect(document);
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->GetID(), zvaudiofilters::kHardLimiterID);
    EXPECT_EQ(effect->GetDisplayName(), u"Match Loudness");
    // A gain of 0 dB: the limiter then only holds down the peaks.
    EXPECT_NEAR(effect->GetParameter(limiter::kInputGainDb), 0.0, 1e-4); // 100/150
    // Unlike perceived volume, which limits sample peaks, this type limits the peaks between
    // samples too, and oversamples to find them.
    EXPECT_EQ(effect->GetParameter(limiter::kTruePeak), 1.0f);
    EXPECT_EQ(effect->GetParameter(limiter::kTruePeakOversample), 1.0f);
    EXPECT_EQ(manager.GetDocumentStatusString(document), u"Matching Loudness...");
    Settle();
    // Checked for null first, as the next line reads through the result. The undo step carries the
    // effect's display name, so the user sees one entry for the whole correction.
    ASSERT_TRUE(document->GetUndoer()->CouldUndoAction());
    EXPECT_EQ(document->GetUndoer()->CouldUndoAction()->GetActionString(), u"Match Loudness") << "one step";
}

TEST_F(MatchVolume, LimiterSettingsAreClampedIntoItsRanges)
{
    // The ranges seen here are -100 to 0 dB for the ceiling, 5 to 20 ms for the look-ahead and 40
    // to 200 ms for the release. Each outer row leaves all three at opposite ends or beyond them.
    struct Row {
        double ceiling, lookAhead, release;
        float ceilingDb, lookAheadMs, releaseMs;
    } rows[] = {
        {3.0, 2.0, 500.0, 0.0f, 5.0f, 200.0f},
        {-0.1, 12.0, 200.0, -0.1f, 12.0f, 200.0f}, // the defaults: 0.999, 7/15, 1.0
        {-200.0, 25.0, 10.0, -100.0f, 20.0f, 40.0f},
    };
    for (const Row& row : rows) {
        const WaveDocumentPtr document = Measured(-30.0);
        manager.AddDocument(document);
        // A boost of 2 dB is enough to bring the limiter in; a cut or an on-target file would
        // leave no limiter to read the settings from.
        manager.SetTargetVolume(double(Reading(document, mvu::kMatchType_PerceivedVolume)) + 2.0);
        manager.SetCeiling(row.ceiling);
        manager.SetLimiterParams(true, row.lookAhead, row.release);
        Access::Correct(manager, document);
        const auto effect = QueuedEffect(document);
        ASSERT_TRUE(effect);
        EXPECT_NEAR(effect->GetParameter(limiter::kCeilingDb), row.ceilingDb, 1e-3);
        EXPECT_NEAR(effect->GetParameter(limiter::kLookAheadMs), row.lookAheadMs, 1e-3);
        EXPECT_NEAR(effect->GetParameter(limiter::kReleaseMs), row.releaseMs, 1e-3);
        Settle();
        manager.RemoveDocument(document);
    }
}

TEST_F(MatchVolume, TheLimitedOutputStaysUnderItsTruePeakCeiling)
{
    // Loud peaks boosted by 12 dB toward a -1 dBTP ceiling, read back by the reference meter.
    loudnesstest::Planes planes = {loudnesstest::PinkNoise(96000, 0.5, 3), loudnesstest::PinkNoise(96000, 0.5, 4)};
    planes = loudnesstest::ScaledTo(planes, 48000, -16.0);
    const WaveDocumentPtr document = MakeOf(planes, 48000);
    Scan(document);
    manager.AddDocument(document);
    manager.SetMatchVolumeType(mvu::kMatchType_ITU1770);
    manager.SetTargetVolume(-8.0);
    manager.SetVolumeTolerance(0.5);
    manager.SetCeiling(-1.0);
    // The shortest look-ahead and release the limiter takes, which leave it the least time to act
    // and so test the ceiling hardest.
    manager.SetLimiterParams(true, 5.0, 40.0); // the fastest
    Access::Correct(manager, document);
    Settle();
    // Corrected and not Done, because the step was run outside a pass and no final scan follows.
    ASSERT_EQ(Access::Data(manager, document).status, MatchVolumeManager::kDocStatus_Corrected);
    // Measures the samples themselves, so the result does not rest on the manager's own
    // statistics.
    const loudnesstest::Reference after = loudnesstest::Measure(Samples(document), 48000);
    EXPECT_LE(after.truePeakDb, -1.0);
    // The lower bound matters as much as the ceiling: an output that was simply turned down would
    // pass the check above.
    EXPECT_GT(after.truePeakDb, -1.5) << "limited to the ceiling, not far below";
    EXPECT_GT(after.integrated, -16.0 + 4.0) << "louder by most of the boost";
    // A true peak is at least as high as the sample peaks, so no sample may pass the ceiling
    // either: 10^(-1/20) is about 0.891. The tiny factor allows for float rounding.
    for (const auto& plane : Samples(document))
        for (float v : plane)
            ASSERT_LE(std::fabs(v), std::pow(10.0f, -1.0f / 20.0f) * (1.0f + 1e-6f));
}

TEST_F(MatchVolume, TheClippingEstimateCountsChannelsWithoutData)
{
    const WaveDocumentPtr document = Measured(-6.0);
    manager.AddDocument(document);
    // The noise is already loud, so 12 dB more pushes part of the samples over full scale and
    // gives a percentage above zero.
    manager.SetTargetVolume(double(Reading(document, mvu::kMatchType_PerceivedVolume)) + 12.0);
    float percent = -1.0f;
    ASSERT_TRUE(manager.GetPercentClippedForDocument(document, percent));
    EXPECT_GT(percent, 0.0f);
    MatchVolumeManager::StatisticResultData data = document->GetMatchVolumeStatistics();
    // The left channel's own figure at the same gain, the number the average is checked against.
    const float left = data.channelStatistics.at(0)->GetClippingPercent(12.0);
    // The entry for the second channel stays in the map with a null pointer. It adds nothing to
    // the sum but still counts as a channel, so the mean is (left + 0) / 2.
    data.channelStatistics[1].reset();
    ASSERT_TRUE(Access::ClippedFrom(manager, data, 12.0, percent));
    EXPECT_FLOAT_EQ(percent, left / 2.0f);

    // While the target file is being analysed there is no target yet, and so no gain to estimate
    // for.
    Access::SetWaitingForTarget(manager, true);
    EXPECT_FALSE(manager.GetPercentClippedForDocument(document, percent));
    // The output is set to zero on failure. The earlier result, which was above zero, must not be
    // left standing.
    EXPECT_EQ(percent, 0.0f);
    // Cleared before the next check, so that the refusal there comes from the document and not
    // from the flag.
    Access::SetWaitingForTarget(manager, false);
    EXPECT_FALSE(manager.GetPercentClippedForDocument(Make(4800), percent)) << "no statistics";
}

TEST_F(MatchVolume, ATargetFileWithoutAReadingFailsTheFileSayingWhy)
{
    // The target is never scanned here, so it can give no reading to match against.
    const WaveDocumentPtr document = Measured(-30.0), target = Make(4800);
    manager.AddDocument(document);
    manager.SetTargetFileToMatch(target);
    float percent = 0.0f;
    EXPECT_FALSE(manager.GetPercentClippedForDocument(document, percent));
    const int before = document->GetUndoer()->GetCurSerialNumber();
    Access::Correct(manager, document);
    // The computation fails: the file fails with why, nothing applied, not done.
    EXPECT_EQ(Access::Data(manager, document).status, MatchVolumeManager::kDocStatus_Analyzed);
    EXPECT_EQ(document->GetAlertType(), app::Document::kAlertType_Error);
    // Looks for part of the text, which lets the message carry more detail around it.
    EXPECT_NE(zvcore::UTF16to8(document->GetAlertMessage()).find("The target file gives no reading"), std::string::npos)
        << zvcore::UTF16to8(document->GetAlertMessage());
    // The same serial as before means no undo step was made and the audio is as it was.
    EXPECT_EQ(document->GetUndoer()->GetCurSerialNumber(), before);
    // Clears the error by hand so it does not stay on the document after the check.
    document->ClearAlert(false);

    // A measured target file sets the target as the reading of the match type.
    const WaveDocumentPtr second = Measured(-30.0, 5), louder = Measured(-24.0, 9);
    manager.AddDocument(second);
    manager.SetTargetFileToMatch(louder);
    Access::Correct(manager, second);
    // Exact, because the target is the very reading, widened from float to double.
    EXPECT_EQ(manager.GetTargetVolume(), double(Reading(louder, mvu::kMatchType_PerceivedVolume)));
    // From about -30 to -24 is 6 dB. The margin is there because the noise was scaled by LUFS,
    // while the reading compared is perceived volume.
    EXPECT_NEAR(Access::Data(manager, second).correctionAmount, 6.0, 0.5);
}

} // namespace

// ---- the pass --------------------------------------------------------------------------------

#include <filesystem>

#include "Batch/Saving/BatchSaveSettings.h"
#include "TempFolders.h"
#include "Wave/WaveDocumentSignals.h"

namespace {

// Adds what a whole pass needs: the busy signal's history, scan counters for chosen documents, and
// an export folder of its own. Tests start a pass, pump events until the manager is idle, then
// look at the records.
class MatchVolumePass : public MatchVolume {
protected:
    void SetUp() override
    {
        MatchVolume::SetUp();
        // Keeps both arguments in order of arrival: true with 0 when a pass starts or is joined,
        // false with the elapsed seconds when it ends.
        busy_ = manager.GetBusyChangedSignal().connect([this](bool busy, double seconds) {
            told.emplace_back(busy, seconds);
        });
        scans_ = std::make_unique<boost::signals2::scoped_connection>();
        // The export settings are shared by the whole program, so they are copied before the test
        // changes them.
        saved_ = app::BatchSaveSettings::GetSettingsForBatchExport();
        app::BatchSaveSettings& settings = app::BatchSaveSettings::GetSettingsForBatchExport();
        // Files go to a temporary folder that belongs to the fixture.
        settings.SetLocation(zvcore::UTF8to16(out_.Path().string()));
        settings.SetLocationOptions(false, false);
        settings.SetDoneActionSettings(false, false);
    }
    void TearDown() override
    {
        // A test that stopped at a failed assertion may leave a pass running. It has to end before
        // the settings are put back, or the rest of its exports would go to the restored location.
        manager.CancelBusy();
        // Assigns through the reference, which restores the shared object itself.
        app::BatchSaveSettings::GetSettingsForBatchExport() = saved_;
        busy_.disconnect();
        MatchVolume::TearDown();
    }
    /// Runs a pass to its end.
    void Pass()
    {
        // A pass advances through events, so nothing after the start happens unless they are
        // pumped. A timeout leaves this helper but not the calling test, whose own checks then
        // fail.
        manager.StartMatchVolume();
        ASSERT_TRUE(assettest::PumpUntil([this] { return !manager.GetIsBusy(); }));
        // The manager may be idle while a document still finishes its own work.
        Settle();
    }
    /// Counts the scans each document finishes from now on.
    std::map<WaveDocumentPtr, int>& CountScans(const std::vector<WaveDocumentPtr>& documents)
    {
        // Each call adds connections, so calling it twice for one document would count each scan
        // twice. Scans made before the call are not counted.
        for (const WaveDocumentPtr& document : documents)
            counted_.push_back(document->GetMatchVolumeStatisticsChangedSignal().connect(
                [this](boost::intrusive_ptr<app::WaveDocument> d) { ++scans[d]; }));
        return scans;
    }
    // The validated status, as a user of the manager sees it. Tests that need the raw field read
    // it through Access::Data.
    MatchVolumeManager::DocStatus Status(const WaveDocumentPtr& document)
    {
        return manager.GetValidatedDocumentStatus(document);
    }

    std::vector<std::pair<bool, double>> told;
    std::map<WaveDocumentPtr, int> scans;
    hvtest::TempDir out_;

private:
    boost::signals2::scoped_connection busy_;
    std::unique_ptr<boost::signals2::scoped_connection> scans_;
    // Declared after the map they write to, so they are destroyed first and no late signal can
    // reach a map that is gone.
    std::vector<boost::signals2::scoped_connection> counted_;
    app::BatchSaveSettings saved_;
};

TEST_F(MatchVolumePass, AnEmptyPassEndsAtOnce)
{
    manager.StartMatchVolume();
    // No events are pumped before this check: with nothing to do, both the start and the end are
    // told inside the call.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], std::make_pair(true, 0.0));
    EXPECT_FALSE(told[1].first);
    EXPECT_GE(told[1].second, 0.0);
    EXPECT_FALSE(manager.GetIsBusy());
}

TEST_F(MatchVolumePass, EachDocumentIsAnalysedCorrectedAndAnalysedAgainOnce)
{
    const WaveDocumentPtr quiet = MakeOf(loudnesstest::ScaledTo({loudnesstest::PinkNoise(48000, 0.5, 1),
                                                                 loudnesstest::PinkNoise(48000, 0.5, 2)},
                                                                48000, -30.0),
                                         48000);
    const WaveDocumentPtr loud = MakeOf(loudnesstest::ScaledTo({loudnesstest::PinkNoise(48000, 0.5, 3),
                                                                loudnesstest::PinkNoise(48000, 0.5, 4)},
                                                               48000, -16.0),
                                        48000);
    manager.AddDocuments(MatchVolumeManager::WaveDocumentList{quiet, loud});
    manager.SetMatchVolumeType(mvu::kMatchType_ITU1770);
    manager.SetTargetVolume(-23.0);
    manager.SetVolumeTolerance(0.5);
    manager.SetCeiling(-1.0);
    CountScans({quiet, loud});
    // Both levels need about 7 dB, one up and one down; this serial is the point the quiet file
    // must return to when the pass is undone.
    const int before = quiet->GetUndoer()->GetCurSerialNumber();
    manager.StartMatchVolume();
    manager.StartMatchVolume(); // rejoined: every document steps again, none starts twice
    ASSERT_TRUE(assettest::PumpUntil([this] { return !manager.GetIsBusy(); }));
    Settle();
    // Three signals for two starts: the second start tells busy again, but there is only one end.
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[1], std::make_pair(true, 0.0));
    EXPECT_FALSE(told[2].first);
    for (const WaveDocumentPtr& document : {quiet, loud}) {
        EXPECT_EQ(scans[document], 2) << "the initial and the final scan";
        EXPECT_EQ(Status(document), MatchVolumeManager::kDocStatus_Done);
        const auto& data = Access::Data(manager, document);
        // True for the loud file as well, although it is cut, since ITU loudness goes through the
        // limiter in both directions.
        EXPECT_TRUE(data.correctedWithLimiter);
        EXPECT_NE(data.correctionUndoSerial, 0);
        float after = 0.0f;
        ASSERT_TRUE(mvu::GetITUAverageVolumeFromStatsData(data.finalStatistics, after));
        EXPECT_NEAR(after, -23.0, 0.5);
    }
    // -23 minus -30 is +7, and -23 minus -16 is -7.
    EXPECT_NEAR(Access::Data(manager, quiet).correctionAmount, 7.0, 0.3);
    EXPECT_NEAR(Access::Data(manager, loud).correctionAmount, -7.0, 0.3);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The decimals depend on the noise and are left open.
    EXPECT_EQ(manager.GetDocumentStatusString(quiet).rfind(u"Done (+", 0), 0u);

    // Undone: the correction was the latest change of the one; the other was edited since and
    // keeps everything. Both records start over.
    const auto corrected = Samples(quiet);
    // A further edit makes the correction no longer the latest step of this document. Undoing
    // would now take back the user's edit instead, so the manager must leave the document alone.
    loud->SetLiveGain(-1.0);
    loud->ApplyGain();
    Settle();
    const int edited = loud->GetUndoer()->GetCurSerialNumber();
    manager.Undo();
    EXPECT_EQ(loud->GetUndoer()->GetCurSerialNumber(), edited);
    // The record starts over even though the audio kept its correction: the status speaks of the
    // record, not of what was undone.
    EXPECT_EQ(Status(loud), MatchVolumeManager::kDocStatus_NeedsAnalysis);
    EXPECT_EQ(Status(quiet), MatchVolumeManager::kDocStatus_NeedsAnalysis);
    EXPECT_NE(Samples(quiet)[0][20000], corrected[0][20000]);
    EXPECT_EQ(quiet->GetUndoer()->GetCurSerialNumber(), before) << "one step each";
}

TEST_F(MatchVolumePass, TheParallelLimitHoldsDocumentsBackOldestFirst)
{
    std::vector<WaveDocumentPtr> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(Make(24000));
    manager.AddDocuments(MatchVolumeManager::WaveDocumentList(five.begin(), five.end()));
    // Set before the start, as the limit decides who is let through when the documents first step.
    Access::Scheduler(manager).SetMaxParallelOperations(2);
    manager.SetTargetVolume(-20.0);
    manager.StartMatchVolume();
    // Counted straight after the start with no events pumped, so no analysis has had the chance to
    // finish and let another in.
    int analysing = 0;
    for (const WaveDocumentPtr& document : five)
        analysing += Access::Data(manager, document).status == MatchVolumeManager::kDocStatus_Analyzing;
    EXPECT_EQ(analysing, 2);
    // Five documents less the two running ones.
    EXPECT_EQ(Access::Scheduler(manager).GetHeldCount(), 3u);
    // Held documents show the same text as busy ones, although their stored status has not moved
    // on.
    for (const WaveDocumentPtr& document : five)
        if (Access::Data(manager, document).status != MatchVolumeManager::kDocStatus_Analyzing)
            EXPECT_EQ(manager.GetDocumentStatusString(document), u"Waiting...");

    // One joins the running pass.
    const WaveDocumentPtr late = Make(24000);
    // While a pass runs, adding a document is enough to start it; the pass then ends only when
    // this one is finished too.
    manager.AddDocument(late);
    ASSERT_TRUE(assettest::PumpUntil([this] { return !manager.GetIsBusy(); }));
    Settle();
    for (const WaveDocumentPtr& document : five)
        EXPECT_EQ(Status(document), MatchVolumeManager::kDocStatus_Done);
    EXPECT_EQ(Status(late), MatchVolumeManager::kDocStatus_Done);
    // An entry left behind here would mean a document that was held and never called.
    EXPECT_EQ(Access::Scheduler(manager).GetHeldCount(), 0u);

    // Outside a pass and analyse-only mode a new document is only listed.
    const WaveDocumentPtr idle = Make(24000);
    manager.AddDocument(idle);
    EXPECT_FALSE(idle->IsBusy());
    EXPECT_EQ(Status(idle), MatchVolumeManager::kDocStatus_NeedsAnalysis);
}

TEST_F(MatchVolumePass, AnalyseOnlyModeMeasuresWithoutChanging)
{
    const std::vector<WaveDocumentPtr> three = {Make(24000), Make(24000), Make(24000)};
    manager.AddDocuments(MatchVolumeManager::WaveDocumentList(three.begin(), three.end()));
    Access::Scheduler(manager).SetMaxParallelOperations(2);
    CountScans(three);
    const int before = three[0]->GetUndoer()->GetCurSerialNumber();
    // Switching the mode on starts the analysis by itself, without StartMatchVolume.
    manager.SetAnalyzeDocumentsMode(true);
    // Three documents with two slots leave one held; this mode obeys the same limit as a pass.
    EXPECT_EQ(Access::Scheduler(manager).GetHeldCount(), 1u) << "within the limit";
    // Also waits for the held document, which gets its turn when one of the first two is finished.
    Settle();
    for (const WaveDocumentPtr& document : three) {
        EXPECT_EQ(scans[document], 1);
        EXPECT_EQ(Status(document), MatchVolumeManager::kDocStatus_Analyzed);
        EXPECT_EQ(document->GetUndoer()->GetCurSerialNumber(), before) << "unchanged";
    }
    // The busy signal belongs to the matching pass, so a listener sees no start and no end here.
    EXPECT_TRUE(told.empty()) << "no pass";
    // Switched off again, so documents added later are not analysed on sight.
    manager.SetAnalyzeDocumentsMode(false);
}

TEST_F(MatchVolumePass, TheTargetFileIsAnalysedOnceListedOrNot)
{
    // A target without valid statistics is scanned once, whether or not it is listed. One measured
    // earlier and unchanged since is not scanned again.
    struct Row {
        bool listed, measured;
        int scans; // of the target file
    } rows[] = {{true, false, 1}, {false, false, 1}, {false, true, 0}};
    for (const Row& row : rows) {
        const WaveDocumentPtr target = MakeOf(loudnesstest::ScaledTo({loudnesstest::PinkNoise(48000, 0.5, 11),
                                                                      loudnesstest::PinkNoise(48000, 0.5, 12)},
                                                                     48000, -20.0),
                                              48000);
        const WaveDocumentPtr document = Measured(-26.0);
        // Before the counting starts, so this scan does not appear in the row's number.
        if (row.measured)
            Scan(target);
        manager.AddDocument(document);
        if (row.listed)
            manager.AddDocument(target);
        manager.SetTargetFileToMatch(target);
        CountScans({target});
        // The map still holds the target of the row before.
        scans.clear();
        Pass();
        EXPECT_EQ(scans[target], row.scans) << row.listed << row.measured;
        float reading = 0.0f;
        // Read from the document and not from a record, since an unlisted target has none.
        ASSERT_TRUE(manager.GetAveragePerceivedVolumeForDocument(target, reading));
        EXPECT_EQ(manager.GetTargetVolume(), double(reading));
        EXPECT_EQ(Status(document), MatchVolumeManager::kDocStatus_Done);
        EXPECT_NEAR(Access::Data(manager, document).correctionAmount, double(reading) - double(Reading(document, mvu::kMatchType_PerceivedVolume)) , 8.0);
        // From about -26 to -20 is 6 dB. The bound is loose because the levels were set in LUFS
        // and the match uses perceived volume.
        EXPECT_GT(Access::Data(manager, document).correctionAmount, 3.0);
        manager.RemoveAllDocuments();
    }
}

TEST_F(MatchVolumePass, ATargetFileClosedWhileAwaitedCorrectsNothing)
{
    // Long enough, and unmeasured, so its analysis is still running when it is closed below.
    const WaveDocumentPtr target = Make(48000 * 2), document = Measured(-26.0);
    app::DocumentManager::Get().AddDocuments({target});
    manager.AddDocument(document);
    manager.SetTargetFileToMatch(target);
    const int before = document->GetUndoer()->GetCurSerialNumber();
    manager.StartMatchVolume();
    // Without this the test would prove nothing: the target has to be closed while the pass waits
    // for it.
    ASSERT_TRUE(target->IsBusy()) << "its analysis runs";
    app::DocumentManager::Get().RemoveDocuments({target});
    EXPECT_FALSE(manager.GetTargetFileToMatch());
    // The document held back for the target must be released when the target disappears, or the
    // pass would wait for ever.
    ASSERT_TRUE(assettest::PumpUntil([this] { return !manager.GetIsBusy(); })) << "the pass ends";
    Settle();
    // Zero means no correction was made, so there is nothing for Undo to take back.
    EXPECT_EQ(Access::Data(manager, document).correctionUndoSerial, 0);
    EXPECT_EQ(document->GetUndoer()->GetCurSerialNumber(), before) << "nothing applied";
    EXPECT_NE(Status(document), MatchVolumeManager::kDocStatus_Done);
}

TEST_F(MatchVolumePass, UndoTakesTheExportsChangeFirstThenTheCorrection)
{
    const WaveDocumentPtr document = Measured(-30.0);
    manager.AddDocument(document);
    // A cut of 3 dB, which is one plain gain and one undo step.
    manager.SetTargetVolume(double(Reading(document, mvu::kMatchType_PerceivedVolume)) - 3.0);
    const int before = document->GetUndoer()->GetCurSerialNumber();
    Pass();
    ASSERT_NE(Access::Data(manager, document).correctionUndoSerial, 0);
    // A change the export made, on top of the correction.
    document->SetLiveGain(-1.0);
    // A gain of -1 dB plays the part of the export's change, so no real export is needed.
    document->ApplyGain();
    Settle();
    // The record has to name the latest step, because Undo takes back a change only when its
    // serial is the current one.
    Access::Data(manager, document).exportUndoSerial = document->GetUndoer()->GetCurSerialNumber();
    manager.Undo();
    // The order is forced: the correction becomes the latest step only after the export's change
    // has gone. Starting with the correction would leave both in place.
    EXPECT_EQ(document->GetUndoer()->GetCurSerialNumber(), before) << "two steps back";
    // Cleared once used, so a second Undo cannot match it again.
    EXPECT_EQ(Access::Data(manager, document).exportUndoSerial, 0);
    EXPECT_EQ(Status(document), MatchVolumeManager::kDocStatus_NeedsAnalysis);
}

TEST_F(MatchVolumePass, ATargetFileThatCannotBeMeasuredFailsTheFiles)
{
    // A document without a single sample: it can be chosen as the target, but no analysis of it
    // can give a reading.
    const WaveDocumentPtr empty = Make(0), document = Measured(-26.0);
    manager.AddDocument(document);
    manager.SetTargetFileToMatch(empty);
    Pass();
    // Not done with no change: failed, saying why, with nothing applied.
    EXPECT_NE(Access::Data(manager, document).status, MatchVolumeManager::kDocStatus_Done);
    EXPECT_EQ(document->GetAlertType(), app::Document::kAlertType_Error);
    EXPECT_FALSE(document->GetAlertMessage().empty());
    EXPECT_EQ(Access::Data(manager, document).correctionUndoSerial, 0);
    document->ClearAlert(false);
    float percent = 1.0f;
    EXPECT_FALSE(manager.GetPercentClippedForDocument(document, percent)) << "no target reading";
    // One start and one end: a failure for every file still closes the pass in the normal way.
    EXPECT_EQ(told.size(), 2u) << "the pass ended";
}

TEST_F(MatchVolumePass, CancellingStopsAtOnceAndPutsDocumentsBack)
{
    const std::vector<WaveDocumentPtr> documents = {Make(48000 * 4), Make(48000 * 4), Make(48000 * 4)};
    manager.AddDocuments(MatchVolumeManager::WaveDocumentList(documents.begin(), documents.end()));
    // With one slot, one document runs and two are held, so cancelling has to deal with both
    // kinds.
    Access::Scheduler(manager).SetMaxParallelOperations(1);
    const int before = documents[0]->GetUndoer()->GetCurSerialNumber();
    manager.StartMatchVolume();
    manager.CancelBusy();
    // Checked before any events are pumped: the manager is free as soon as the call returns, even
    // if the jobs take a moment to stop.
    EXPECT_FALSE(manager.GetIsBusy());
    Settle();
    // The single entry is the start. A caller that cancels knows it has ended and gets no signal
    // for it.
    EXPECT_EQ(told.size(), 1u) << "no end told";
    for (const WaveDocumentPtr& document : documents) {
        EXPECT_FALSE(document->IsBusy());
        // Running and held documents alike return to the state before the pass and can be started
        // again.
        EXPECT_EQ(Status(document), MatchVolumeManager::kDocStatus_NeedsAnalysis);
        EXPECT_EQ(document->GetUndoer()->GetCurSerialNumber(), before);
    }
}

TEST_F(MatchVolumePass, ExportedDocumentsAreWrittenAndClosedWhenAsked)
{
    for (const bool close : {false, true}) {
        // The second flag closes each document once it is exported.
        app::BatchSaveSettings::GetSettingsForBatchExport().SetDoneActionSettings(false, close);
        const WaveDocumentPtr document = Measured(-30.0, close ? 21 : 22);
        app::DocumentManager::Get().AddDocuments({document});
        manager.AddDocument(document);
        manager.SetTargetVolume(double(Reading(document, mvu::kMatchType_PerceivedVolume)) + 3.0);
        manager.SetExportWhenDone(true);
        CountScans({document});
        // Both records are emptied for each round, so they show this round alone.
        scans.clear();
        removed.clear();
        Pass();
        // The path is still known after the document has been closed and its record is gone, as
        // the second round shows.
        const zvcore::filesupport::File written = manager.GetExportedFile(document);
        EXPECT_TRUE(written.Exists()) << close;
        EXPECT_FALSE(written.GetName().empty());
        if (close) {
            EXPECT_EQ(Status(document), MatchVolumeManager::kDocStatus_NotInList);
            ASSERT_FALSE(removed.empty());
            // A closed document is not measured again, since nothing would be left to show the
            // result.
            EXPECT_EQ(scans[document], 0) << "no final scan";
        } else {
            EXPECT_EQ(Status(document), MatchVolumeManager::kDocStatus_Done);
            EXPECT_EQ(scans[document], 1);
        }
        manager.RemoveAllDocuments();
    }
}

TEST_F(MatchVolumePass, ACorrectionFollowedByAPeakRescanIsExportedAndAnalysedAgain)
{
    // The waveform display's rescan after every edit stays on (the fixture's default): it keeps
    // the document busy after the correction's job, with no job of its own to follow.
    const WaveDocumentPtr document = OpenWav("take.wav", 48000);
    ASSERT_TRUE(document);
    Scan(document);
    const auto sequence = document->GetWaveAsset()->GetAudioSourceSequence(false);
    int rescans = 0;
    // Connected after the first scan, so it counts only peak generation that follows from here on.
    const boost::signals2::scoped_connection started = sequence->GetPeakGenerationStartedSignal().connect(
        [&](boost::intrusive_ptr<hbe::AudioSequence>) { ++rescans; });
    manager.AddDocument(document);
    manager.SetTargetVolume(double(Reading(document, mvu::kMatchType_PerceivedVolume)) - 3.0);
    manager.SetExportWhenDone(true);
    CountScans({document});
    Pass();
    // The rescan is not one of the manager's jobs, so the document can still be busy after the
    // pass has ended.
    EXPECT_TRUE(assettest::PumpUntil([&] { return !document->IsBusy(); }));

    EXPECT_GE(rescans, 1) << "the correction was followed by a rescan";
    EXPECT_EQ(Status(document), MatchVolumeManager::kDocStatus_Done);
    EXPECT_TRUE(manager.GetExportedFile(document).Exists());
    EXPECT_EQ(scans[document], 1) << "the final scan";
    EXPECT_NE(Access::Data(manager, document).correctionUndoSerial, 0);
    // One start and one end: the extra busy time neither ended the pass early nor told the end
    // twice.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_FALSE(told[1].first);
}

TEST_F(MatchVolumePass, FilesAreMatchedToBroadcastLoudness)
{
    // Reference: libebur128 reads every output within 0.5 LU of -23 LUFS and at or under -1 dBTP,
    // and the final readings agree with it.
    std::vector<WaveDocumentPtr> files;
    // Each file takes two seeds, 40 and 41, then 42 and 43, so no two channels in the test are
    // alike.
    unsigned seed = 40;
    // Covers large and small boosts, a file that starts almost on the target, and two cuts.
    for (const double lufs : {-35.0, -29.0, -23.2, -18.0, -12.0}) {
        loudnesstest::Planes planes = {loudnesstest::PinkNoise(48000 * 3, 0.5, seed),
                                       loudnesstest::PinkNoise(48000 * 3, 0.5, seed + 1)};
        seed += 2;
        files.push_back(MakeOf(loudnesstest::ScaledTo(planes, 48000, lufs), 48000));
    }
    manager.AddDocuments(MatchVolumeManager::WaveDocumentList(files.begin(), files.end()));
    mvu::Parameters ebu;
    // Choosing the match type fills in the values that go with it; the manager then gets its
    // target, tolerance and ceiling from there and not from numbers in the test.
    ebu.SetMatchType(mvu::kMatchType_EBU_R128);
    manager.SetMatchVolumeType(mvu::kMatchType_EBU_R128);
    manager.SetTargetVolume(ebu.GetDoubleParameter(mvu::kParameter_TargetValue));
    manager.SetVolumeTolerance(ebu.GetDoubleParameter(mvu::kParameter_Tolerance));
    manager.SetCeiling(ebu.GetDoubleParameter(mvu::kParameter_MaximumAmplitude));
    // The checks after the pass are written against -23 and -1, so these two values have to hold
    // before it starts.
    ASSERT_EQ(manager.GetTargetVolume(), -23.0);
    ASSERT_EQ(manager.GetCeiling(), -1.0);
    Pass();
    for (const WaveDocumentPtr& document : files) {
        ASSERT_EQ(Status(document), MatchVolumeManager::kDocStatus_Done);
        const loudnesstest::Reference reference = loudnesstest::Measure(Samples(document), 48000);
        EXPECT_NEAR(reference.integrated, -23.0, 0.5);
        EXPECT_LE(reference.truePeakDb, -1.0);
        float final = 0.0f;
        ASSERT_TRUE(mvu::GetITUAverageVolumeFromStatsData(Access::Data(manager, document).finalStatistics, final));
        // Compares the manager's last reading with the reference on the same audio, much more
        // tightly than the distance to the target.
        EXPECT_NEAR(final, reference.integrated, 0.1);
    }
}

// A target file listed among the files: its reading is taken once, before anything is corrected,
// and it is not corrected against itself; every other file reaches that reading, whichever order
// the documents run in.
TEST_F(MatchVolumePass, TheListedTargetFileIsNotCorrectedAndEveryFileMeetsItsReading)
{
    manager.SetMatchVolumeType(mvu::kMatchType_ITU1770);
    manager.SetVolumeTolerance(0.5);
    manager.SetCeiling(-1.0);
    // Two at a time, so the files cannot all be analysed together and the target's reading has to
    // be waited for.
    Access::Scheduler(manager).SetMaxParallelOperations(2);
    const WaveDocumentPtr target =
        MakeOf(loudnesstest::ScaledTo({loudnesstest::Tone(48000, 500.0, 48000, 0.5), loudnesstest::Tone(48000, 700.0, 48000, 0.5)},
                                      48000, -20.0),
               48000);
    std::vector<WaveDocumentPtr> files;
    unsigned seed = 60;
    // Against a target of -20 these need +14, +8, +4, -4, -8 and +10 dB, so both directions are
    // covered.
    for (const double lufs : {-34.0, -28.0, -24.0, -16.0, -12.0, -30.0}) {
        files.push_back(MakeOf(loudnesstest::ScaledTo({loudnesstest::Tone(48000, 300.0 + seed, 48000, 0.5),
                                                       loudnesstest::Tone(48000, 410.0 + seed, 48000, 0.5)},
                                                      48000, lufs),
                               48000));
        seed += 17;
    }
    // Third in the list, so with two slots the two files ahead of it are analysed before it gets
    // its turn and must wait for its reading.
    files.insert(files.begin() + 2, target);
    manager.AddDocuments(MatchVolumeManager::WaveDocumentList(files.begin(), files.end()));
    manager.SetTargetFileToMatch(target);
    Pass();
    const MatchVolumeManager::DocumentData& own = Access::Data(manager, target);
    EXPECT_EQ(Status(target), MatchVolumeManager::kDocStatus_Done);
    EXPECT_EQ(own.correctionUndoSerial, 0) << "the target is not corrected";
    // It counts as having reached the target, since it is the target.
    EXPECT_EQ(own.outcome, MatchVolumeManager::kOutcome_Reached);
    float reading = 0.0f;
    // Taken from the first measurement, which shows that the target volume was set from the file
    // as it was before the pass.
    ASSERT_TRUE(mvu::GetITUAverageVolumeFromStatsData(own.initialStatistics, reading));
    EXPECT_EQ(manager.GetTargetVolume(), double(reading));
    for (const WaveDocumentPtr& document : files) {
        if (document == target)
            continue;
        const MatchVolumeManager::DocumentData& data = Access::Data(manager, document);
        ASSERT_EQ(Status(document), MatchVolumeManager::kDocStatus_Done);
        EXPECT_EQ(data.outcome, MatchVolumeManager::kOutcome_Reached) << zvcore::UTF16to8(data.outcomeReason);
        float after = 0.0f;
        ASSERT_TRUE(mvu::GetITUAverageVolumeFromStatsData(data.finalStatistics, after));
        // Measured against the target file's own reading and not against -20, the level it was
        // scaled to.
        EXPECT_NEAR(after, reading, 0.5);
        EXPECT_NE(data.correctionUndoSerial, 0);
    }
}

// Once done, each file says whether it reached the target, and why not: limited by the ceiling,
// too short or too silent to measure (those are left as they were).
TEST_F(MatchVolumePass, EachFileSaysWhetherItReachedTheTargetAndWhyNot)
{
    manager.SetMatchVolumeType(mvu::kMatchType_ITU1770);
    manager.SetVolumeTolerance(0.5);
    manager.SetCeiling(-1.0);
    manager.SetTargetVolume(-10.0);
    // A steady tone reaches -10 LUFS under a -1 dBTP ceiling; sparse clicks cannot.
    const WaveDocumentPtr tone = MakeOf(
        loudnesstest::ScaledTo({loudnesstest::Tone(96000, 440.0, 48000, 0.5), loudnesstest::Tone(96000, 550.0, 48000, 0.5)},
                               48000, -20.0),
        48000);
    // Ten clicks in two seconds, each of 20 samples swinging between 0.8 and -0.8. Their peak is
    // about -1.9 dB, so less than 1 dB is left under the ceiling, while the long silences keep the
    // loudness low.
    std::vector<float> clicks(96000, 0.0f);
    for (size_t i = 0; i < clicks.size(); i += 9600)
        for (size_t k = 0; k < 20; ++k)
            clicks[i + k] = k % 2 ? -0.8f : 0.8f;
    const WaveDocumentPtr clicky = MakeOf({clicks, clicks}, 48000);
    // 9600 samples at 48 kHz are 0.2 s, shorter than one 0.4 s block of the ITU loudness
    // measurement.
    const WaveDocumentPtr brief = MakeOf({loudnesstest::Tone(9600, 440.0, 48000, 0.5)}, 48000);
    const WaveDocumentPtr silent = MakeOf({std::vector<float>(48000, 0.0f), std::vector<float>(48000, 0.0f)}, 48000);
    const struct {
        WaveDocumentPtr document;
        MatchVolumeManager::MatchOutcome outcome;
        const char* why;
    } rows[] = {
        {tone, MatchVolumeManager::kOutcome_Reached, ""},
        {clicky, MatchVolumeManager::kOutcome_Missed, "limited by the ceiling"},
        {brief, MatchVolumeManager::kOutcome_Skipped, "too short to measure"},
        {silent, MatchVolumeManager::kOutcome_Skipped, "silent"},
    };
    for (const auto& row : rows)
        manager.AddDocument(row.document);
    // Lets the test show that a skipped file gets no undo step at all, not even one of 0 dB.
    const int serialBefore = silent->GetUndoer()->GetCurSerialNumber();
    Pass();
    for (const auto& row : rows) {
        const MatchVolumeManager::DocumentData& data = Access::Data(manager, row.document);
        // Missed and skipped files end as Done too: the status says the pass is finished with a
        // file, the outcome says how it went.
        EXPECT_EQ(Status(row.document), MatchVolumeManager::kDocStatus_Done) << row.why;
        EXPECT_EQ(data.outcome, row.outcome) << row.why;
        // An empty text is found in any string, so for the file that reached the target this line
        // accepts whatever reason is there.
        EXPECT_NE(zvcore::UTF16to8(data.outcomeReason).find(row.why), std::string::npos)
            << zvcore::UTF16to8(data.outcomeReason);
    }
    EXPECT_EQ(silent->GetUndoer()->GetCurSerialNumber(), serialBefore) << "a skipped file is left as it was";
    EXPECT_EQ(Access::Data(manager, brief).correctionUndoSerial, 0);
}

} // namespace

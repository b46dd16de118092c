// The measuring scans of a waveform document: what they measure (the selection or the whole
// file, which channels), the positions kept as file positions, when a kept result is stale, and
// that a cancelled or impossible scan leaves the last result alone.
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocumentSignals.h"
#include "WaveAnalysisTestSupport.h"
#include "hbe/AnalyzeStatisticsOperation.h"
#include "hbe/FrequencyAnalysisOperation.h"
#include "zvundo/Action.h"

namespace {

using namespace waveanalysistest;
using app::WaveDocument;

/// An edit that changes nothing but the history.
class NothingAction : public zvundo::Action {
public:
    NothingAction() : Action(true, false, u"Edit") {}

protected:
    // Both overrides are empty, so posting, undoing or redoing this action moves the history
    // position and leaves the audio untouched. Any change in staleness the tests see therefore
    // comes from the history alone.
    void RedoSelf() override {}
    void UndoSelf() override {}
};

/// Counts the results a document announces.
struct Announcements {
    // The handlers capture `this`, so an instance has to stay where it was built. Construct it
    // right before the scan under test: results announced earlier are not counted.
    explicit Announcements(WaveDocument& document)
        : amplitude(document.GetAmplitudeStatisticsChangedSignal().connect([this](auto) { ++amplitudeCount; })),
          matchVolume(
              document.GetMatchVolumeStatisticsChangedSignal().connect([this](auto) { ++matchVolumeCount; })),
          frequency(document.GetFrequencyAnalysisChangedSignal().connect([this](auto) { ++frequencyCount; }))
    {
    }
    // The counters are declared ahead of the connections on purpose. Members are initialised in
    // declaration order and destroyed in reverse, so a handler can neither meet an uninitialised
    // counter nor outlive one.
    int amplitudeCount = 0;
    int matchVolumeCount = 0;
    int frequencyCount = 0;
    boost::signals2::scoped_connection amplitude, matchVolume, frequency;
};

// Gives a default `StatData` both for a channel that was not measured and for an entry with no
// data, so a failed expectation shows up as a wrong value instead of a crash. The reference
// otherwise points into `data` and must not be kept longer than it.
const dsp::StatData& ChannelStatistics(const hbe::AnalyzeStatisticsOperation::StatisticResultData& data, int channel)
{
    static const dsp::StatData none;
    const auto found = data.channelStatistics.find(channel);
    return found != data.channelStatistics.end() && found->second ? *found->second : none;
}

// Lists the keys in the container's own order, including an entry whose data is null, which
// ChannelStatistics would report as default values.
std::vector<int> ChannelsOf(const hbe::AnalyzeStatisticsOperation::StatisticResultData& data)
{
    std::vector<int> channels;
    for (const auto& entry : data.channelStatistics)
        channels.push_back(entry.first);
    return channels;
}

class WaveDocumentAnalysis : public wavedoctest::WaveDocumentTest {
protected:
    void TearDown() override
    {
        // Drains the queue before the base fixture is torn down. EXPECT rather than ASSERT,
        // because ASSERT would return here and skip the base TearDown.
        EXPECT_TRUE(RunJobs());
        WaveDocumentTest::TearDown();
    }
};

TEST_F(WaveDocumentAnalysis, StatisticsWithoutASelectionSelectAndScanTheWholeFile)
{
    WaveDocumentPtr document = DocumentOf({Noise(4800, 0.5f, 1), Noise(4800, 0.25f, 2)});
    // Starts the play position away from 0, so that finding it at 0 afterwards shows that the scan
    // moved it.
    document->SetPlayPosition(1000, true);
    Announcements told(*document);
    UsageLoggerScope usage;

    document->PerformScanForAnalyzeStatistics(50.0, true, true);
    // Checked before RunJobs: the selection and play position change inside the call itself, not
    // when the result arrives.
    EXPECT_EQ(document->GetSelectionLeft(), 0);
    EXPECT_EQ(document->GetSelectionLength(), 4800);
    EXPECT_EQ(document->GetPlayPosition(), 0);
    ASSERT_TRUE(RunJobs());

    EXPECT_EQ(told.amplitudeCount, 1);
    EXPECT_EQ(told.matchVolumeCount, 0);
    const auto& stats = document->GetAmplitudeStatistics();
    EXPECT_EQ(ChannelsOf(stats), (std::vector<int>{0, 1}));
    EXPECT_EQ(ChannelStatistics(stats, 0).sampleCount, 4800);
    // The channels hold noise of different strength, 0.5 against 0.25, so results stored under the
    // wrong channel would fail here.
    EXPECT_GT(ChannelStatistics(stats, 0).peakAmplitude, ChannelStatistics(stats, 1).peakAmplitude);
    EXPECT_EQ(usage.logger->events,
              (std::vector<std::pair<std::string, std::string>>{{"Action", "Amplitude Statistics Scan"}}));
}

TEST_F(WaveDocumentAnalysis, PositionsOfAScanOfPartOfTheFileAreFilePositions)
{
    std::vector<float> left = Noise(120000, 0.1f, 3), right = Noise(120000, 0.1f, 4);
    // Sample 49000 is 1000 samples into the selected range. A position left relative to the
    // selection would read 1000 instead of 49000.
    left[49000] = 0.9f;   // peak and highest sample
    right[60000] = -0.8f; // lowest sample
    left[10000] = 1.0f;   // louder, but outside the range
    WaveDocumentPtr document = DocumentOf({left, right});
    document->SetTimeSelection(48000, 48000, app::kCTISync_Always, true);

    document->PerformScanForAnalyzeStatistics(50.0, false, true);
    ASSERT_TRUE(RunJobs());

    const auto& stats = document->GetAmplitudeStatistics();
    const dsp::StatData& l = ChannelStatistics(stats, 0);
    const dsp::StatData& r = ChannelStatistics(stats, 1);
    EXPECT_EQ(l.sampleCount, 48000);
    EXPECT_EQ(l.peakAmplitudePosition, 49000);
    EXPECT_EQ(l.maxSampleValuePosition, 49000);
    // 20 * log10(0.9) is about -0.92 dB. Had the 1.0 at sample 10000 been included, the peak would
    // be 0 dB.
    EXPECT_NEAR(l.peakAmplitude, 20.0 * std::log10(0.9), 0.01);
    EXPECT_EQ(r.minSampleValuePosition, 60000);
    // The -0.8 sample is the channel's peak too, since the peak goes by magnitude and the
    // surrounding noise stays near 0.1.
    EXPECT_EQ(r.peakAmplitudePosition, 60000);
    for (const dsp::StatData* s : {&l, &r}) {
        // The RMS windows lie inside the range, on the file's time line.
        EXPECT_GE(s->minRMSAmplitudePosition, 48000);
        // The range starts at 48000 and is 48000 long, so 96000 is the first position past it.
        EXPECT_LT(s->maxRMSAmplitudePosition, 96000);
    }
}

TEST_F(WaveDocumentAnalysis, DeselectedChannelsStopTheStatisticsButNotTheMatchVolumeScan)
{
    WaveDocumentPtr document = DocumentOf({Noise(9600, 0.5f, 5), Noise(9600, 0.5f, 6)});
    Announcements told(*document);
    UsageLoggerScope usage;
    document->SetTimeSelection(100, 200, app::kCTISync_Always, true);
    ASSERT_TRUE(document->SelectAllChannels(false));

    document->PerformScanForAnalyzeStatistics(50.0, true, true);
    document->PerformScanForFrequencyAnalysis(hbe::kFFTSize_1024, hbe::kWindowType_Hann);
    // Has to come before the match-volume scan, which does start a job; at this point an empty
    // answer means that neither of the two calls above queued one.
    EXPECT_FALSE(document->GetWaveAsset()->GetCurrentProcessingJob(false));
    document->PerformScanForMatchVolume(50.0, true, true);
    ASSERT_TRUE(RunJobs());

    EXPECT_EQ(told.amplitudeCount, 0);
    EXPECT_EQ(told.frequencyCount, 0);
    EXPECT_EQ(told.matchVolumeCount, 1);
    EXPECT_TRUE(document->GetAmplitudeStatistics().IsEmpty());
    const auto& match = document->GetMatchVolumeStatistics();
    EXPECT_EQ(ChannelsOf(match), (std::vector<int>{0, 1}));
    // 9600 is the whole file, although only 200 samples are selected in time and no channel is.
    EXPECT_EQ(ChannelStatistics(match, 1).sampleCount, 9600);
    EXPECT_EQ(document->GetSelectionLeft(), 100) << "the match-volume scan leaves the selection";
    EXPECT_EQ(document->GetSelectionLength(), 200);
    // Comparing the whole list also shows that the two refused scans logged no event.
    EXPECT_EQ(usage.logger->events,
              (std::vector<std::pair<std::string, std::string>>{{"Action", "Match Volume Statistics Scan"}}));

    // One channel selected: only it is measured.
    ASSERT_TRUE(document->SelectChannel(1, true));
    document->PerformScanForAnalyzeStatistics(50.0, true, true);
    ASSERT_TRUE(RunJobs());
    EXPECT_EQ(ChannelsOf(document->GetAmplitudeStatistics()), (std::vector<int>{1}));
    // The time selection made at the start still holds, so 200 samples are measured, not 9600.
    EXPECT_EQ(ChannelStatistics(document->GetAmplitudeStatistics(), 1).sampleCount, 200);
}

TEST_F(WaveDocumentAnalysis, AnEmptyDocumentStartsNoScan)
{
    // Two channels of no samples: the channels exist, but there is nothing to measure in them.
    WaveDocumentPtr document = DocumentOf({{}, {}});
    Announcements told(*document);
    UsageLoggerScope usage;
    document->PerformScanForAnalyzeStatistics(50.0, true, true);
    document->PerformScanForMatchVolume(50.0, true, true);
    document->PerformScanForFrequencyAnalysis(hbe::kFFTSize_1024, hbe::kWindowType_Hann);
    EXPECT_FALSE(document->GetWaveAsset()->GetCurrentProcessingJob(false));
    // Runs the queue anyway, so that a late announcement would still be counted below.
    ASSERT_TRUE(RunJobs());
    EXPECT_EQ(told.amplitudeCount + told.matchVolumeCount + told.frequencyCount, 0);
    EXPECT_TRUE(usage.logger->events.empty());
}

TEST_F(WaveDocumentAnalysis, StatisticsGoStaleWhenTheHistoryMovesOn)
{
    WaveDocumentPtr document = DocumentOf({Noise(4800, 0.5f, 7)});
    const boost::intrusive_ptr<app::MultiUndoer> undoer = document->GetUndoer();
    ASSERT_TRUE(undoer);
    // Never scanned: not stale, whatever the history does.
    EXPECT_FALSE(document->AreStatsStale());
    ASSERT_TRUE(undoer->PostAction(new NothingAction));
    EXPECT_FALSE(document->AreStatsStale());
    EXPECT_FALSE(document->AreMatchVolumeStatsStale());

    document->PerformScanForAnalyzeStatistics(50.0, true, true);
    ASSERT_TRUE(RunJobs());
    EXPECT_FALSE(document->AreStatsStale());

    ASSERT_TRUE(undoer->PostAction(new NothingAction));
    EXPECT_TRUE(document->AreStatsStale());
    EXPECT_FALSE(document->AreMatchVolumeStatsStale()) << "each result keeps its own serial";
    // Staleness is a comparison with the history position at the time of the scan, not a flag set
    // by an edit: undo makes the result current again and redo makes it stale once more.
    ASSERT_TRUE(undoer->Undo());
    EXPECT_FALSE(document->AreStatsStale()) << "back where it was measured";
    ASSERT_TRUE(undoer->Redo());
    EXPECT_TRUE(document->AreStatsStale());

    document->PerformScanForMatchVolume(50.0, true, true);
    document->PerformScanForAnalyzeStatistics(50.0, true, true);
    ASSERT_TRUE(RunJobs());
    EXPECT_FALSE(document->AreStatsStale());
    EXPECT_FALSE(document->AreMatchVolumeStatsStale());
    // This undo goes behind the measured position, and that counts as stale as well, not just a
    // history that has moved ahead.
    ASSERT_TRUE(undoer->Undo());
    EXPECT_TRUE(document->AreMatchVolumeStatsStale());
}

TEST_F(WaveDocumentAnalysis, ACancelledScanKeepsTheLastResultAndSaysNothing)
{
    WaveDocumentPtr document = DocumentOf({Noise(4800, 0.5f, 8), Noise(4800, 0.5f, 9)});
    document->PerformScanForAnalyzeStatistics(50.0, true, true);
    document->PerformScanForMatchVolume(50.0, true, true);
    document->PerformScanForFrequencyAnalysis(hbe::kFFTSize_1024, hbe::kWindowType_Hann);
    ASSERT_TRUE(RunJobs());
    // `auto` without a reference copies the map, so the comparison at the end is with the earlier
    // state and not with the document's live data.
    const auto amplitude = document->GetAmplitudeStatistics().channelStatistics;
    const auto matchVolume = document->GetMatchVolumeStatistics().channelStatistics;
    const auto analysis = document->GetFrequencyAnalysisData();
    ASSERT_EQ(amplitude.size(), 2u);
    ASSERT_TRUE(analysis);
    Announcements told(*document);

    // Each scan would give a different result from the first round if it got through: the
    // selection is now 1000 samples instead of 4800, and the frequency scan uses another size and
    // window.
    const std::vector<std::function<void()>> scans = {
        [&] { document->PerformScanForAnalyzeStatistics(50.0, true, true); },
        [&] { document->PerformScanForMatchVolume(50.0, true, true); },
        [&] { document->PerformScanForFrequencyAnalysis(hbe::kFFTSize_512, hbe::kWindowType_Rectangular); },
    };
    for (size_t i = 0; i < scans.size(); ++i) {
        document->SetTimeSelection(0, 1000, app::kCTISync_Always, true);
        {
            // The workers are held so that the job cannot finish before CancelBusy. The inner
            // block ends before RunJobs, which needs them free again to drain the queue.
            HeldWorkers held;
            scans[i]();
            // Without a job under way the cancel would have nothing to stop and the test would
            // pass without proving anything.
            ASSERT_TRUE(document->GetWaveAsset()->GetCurrentProcessingJob(false)) << "scan " << i;
            document->CancelBusy();
        }
        ASSERT_TRUE(RunJobs());
    }
    EXPECT_EQ(told.amplitudeCount + told.matchVolumeCount + told.frequencyCount, 0);
    EXPECT_EQ(document->GetAmplitudeStatistics().channelStatistics, amplitude);
    EXPECT_EQ(document->GetMatchVolumeStatistics().channelStatistics, matchVolume);
    EXPECT_EQ(document->GetFrequencyAnalysisData(), analysis);
}

TEST_F(WaveDocumentAnalysis, FrequencyAnalysisOfTheSelectedChannelsReadsASineInItsBin)
{
    // 1500 Hz at half of full scale: bin 128 of 4096 at 48 kHz.
    const auto sine = [](int64_t i) { return 0.5f * float(std::sin(2.0 * std::numbers::pi * 1500.0 * double(i) / 48000.0)); };
    WaveDocumentPtr document = DocumentOf({Signal(48000, sine), Noise(48000, 0.1f, 10)});
    Announcements told(*document);
    UsageLoggerScope usage;
    // Deselects the noise channel, leaving channel 0 with the sine as the only one to analyse.
    ASSERT_TRUE(document->SelectChannel(1, false));

    document->PerformScanForFrequencyAnalysis(hbe::kFFTSize_4096, hbe::kWindowType_BlackmanHarris);
    EXPECT_EQ(document->GetSelectionLength(), 48000) << "the whole file is selected";
    ASSERT_TRUE(RunJobs());

    EXPECT_EQ(told.frequencyCount, 1);
    const auto result = document->GetFrequencyAnalysisData();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetFFTSize(), 4096);
    EXPECT_EQ(result->GetSampleRate(), 48000);
    EXPECT_EQ(result->GetChannelIndices(), (std::vector<int>{0}));
    // A real signal transformed at size 4096 has 4096 / 2 + 1 = 2049 distinct bins, from 0 Hz up
    // to half the sample rate.
    ASSERT_EQ(result->GetChannelLevels(0).size(), 2049u);
    // A bin is 48000 / 4096 = 11.71875 Hz wide, so 1500 Hz falls exactly on the centre of bin 128
    // and loses no level between bins. Half of full scale is 20 * log10(0.5), about -6.02 dB.
    EXPECT_NEAR(result->GetChannelLevels(0)[128], -6.02, 0.05);
    EXPECT_EQ(usage.logger->events,
              (std::vector<std::pair<std::string, std::string>>{{"Action", "Frequency Analysis Scan"}}));

    // The count of 1 checked below is the one from the finished scan. A listener that shows the
    // analysis gets no signal when it is cleared.
    document->ClearFrequencyAnalysisData();
    EXPECT_FALSE(document->GetFrequencyAnalysisData());
    EXPECT_EQ(told.frequencyCount, 1) << "clearing says nothing";
}

} // namespace

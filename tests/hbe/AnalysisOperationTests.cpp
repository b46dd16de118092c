// The measuring operations on generated signals: amplitude statistics, frequency analysis, the
// click remover's level scan and the frequency band splitter; their ranges, channels, failures
// and cancels.

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "MediaTestFiles.h"
#include "RenderTestSupport.h"
#include "TempFolders.h"
#include "hbe/AnalyzeStatisticsOperation.h"
#include "hbe/ClickPopScansOperation.h"
#include "hbe/FrequencyAnalysisOperation.h"
#include "hbe/FrequencyBandSplitterOperation.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/AudioFilterDescriptor.h"

using namespace hbe;
using namespace rendertest;

namespace {

constexpr int kRate = 48000;

double Db(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-30)); }

class AnalysisOperations : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        zvcore::threads::RegisterMainThread();
    }
    void TearDown() override
    {
        asynctest::MainQueue().RunUntilIdle();
        IsolatedFolders::TearDown();
    }
};

AudioSourceChannelGroup AllOf(const AudioSourceSequence& s)
{
    return s.GetAudioSourceChannelGroup(std::vector<bool>(size_t(s.GetChannelCount()), true));
}

boost::intrusive_ptr<AnalyzeStatisticsOperation> Statistics(const boost::intrusive_ptr<AudioSourceSequence>& s,
                                                            const AudioSourceChannelGroup& group, int64_t start,
                                                            int64_t length, bool squareReference = true)
{
    boost::intrusive_ptr<AnalyzeStatisticsOperation> op(new AnalyzeStatisticsOperation(
        u"Analyzing Statistics...", u"Analyze Statistics", s, group, start, length));
    op->Initialize(50.0, squareReference, true);
    return op;
}

// Runs a scan that must complete.
void Complete(const AsyncOperationPtr& op)
{
    ASSERT_TRUE(RunQueued(op));
    ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed)
        << zvcore::UTF16to8(op->GetOperationError().GetErrorText());
}

// Runs an operation that must fail; its error text.
std::string Failure(const AsyncOperationPtr& op)
{
    EXPECT_TRUE(RunQueued(op));
    EXPECT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Failed);
    return zvcore::UTF16to8(op->GetOperationError().GetErrorText());
}

std::vector<float> Gaussian(int64_t n, double sigma, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, sigma);
    std::vector<float> x(static_cast<size_t>(n));
    for (auto& v : x)
        v = float(normal(random));
    return x;
}

} // namespace

// --- statistics

TEST_F(AnalysisOperations, StatisticsOfASineAnOffsetAndAStereoLoudness)
{
    auto sine = Generated(2, kRate, kRate,
                          [](int, int64_t i) { return float(std::sin(2 * M_PI * 1000.0 * double(i) / kRate)); });
    // 0 dB RMS is a full-scale square wave (the sine reads -3.01 dB), or the sine itself.
    for (auto [square, rms] : {std::pair{true, -3.01}, std::pair{false, 0.0}}) {
        auto op = Statistics(sine, AllOf(*sine), 0, kRate, square);
        Complete(op);
        const auto result = op->GetStatisticResultData();
        ASSERT_EQ(result.channelStatistics.size(), 2u);
        const dsp::StatData& s = *result.channelStatistics.at(0);
        EXPECT_NEAR(s.totalRMSAmplitude, rms, 0.01) << square;
        EXPECT_NEAR(s.peakAmplitude, 0.0, 0.01);
        EXPECT_EQ(s.sampleCount, kRate);
        // Both channels at full scale: 0 LUFS together (-3.01 each alone).
        EXPECT_NEAR(result.loudness, 0.0, 0.05);
        EXPECT_NEAR(s.loudness, -3.01, 0.05);
    }

    // A constant offset of a quarter of full scale is a DC offset of 25 %; only the channels
    // asked for are measured.
    auto offset = Generated(2, kRate, kRate, [](int c, int64_t i) {
        return float(0.25 + 0.1 * std::sin(2 * M_PI * 440.0 * double(i) / kRate) * (c + 1));
    });
    auto op = Statistics(offset, offset->GetAudioSourceChannelGroup(std::vector<int>{1}), 0, kRate);
    Complete(op);
    const auto result = op->GetStatisticResultData();
    ASSERT_EQ(result.channelStatistics.size(), 1u);
    ASSERT_TRUE(result.channelStatistics.count(1));
    EXPECT_NEAR(result.channelStatistics.at(1)->dcOffset, 25.0, 0.01);
}

TEST_F(AnalysisOperations, AChannelMixIsMeasuredAsTheMixedChannelsWithTheirLayoutsWeights)
{
    // A full-scale 1 kHz sine reads -3.01 LUFS alone.
    auto mono = Generated(1, kRate, kRate, [](int, int64_t i) { return float(std::sin(2 * M_PI * 1000.0 * double(i) / kRate)); });
    auto opposite = Generated(2, kRate, kRate, [](int c, int64_t i) {
        return float((c == 0 ? 0.5 : -0.5) * std::sin(2 * M_PI * 1000.0 * double(i) / kRate));
    });
    using namespace zvmediatypes;
    struct Case {
        const char* what;
        boost::intrusive_ptr<AudioSourceSequence> source;
        AudioChannelLayout layout;
        std::vector<float> gains;
        double loudness;
        double firstChannelRMS; // square-wave reference
    } cases[] = {
        {"mono into both sides", mono, CreateStereoChannelLayout(), {1.0f, 1.0f}, 0.0, -3.01},
        {"mono into every channel of 5.1: surrounds 1.41, no LFE", mono, CreateBroadcast51ChannelLayout(),
         {1, 1, 1, 1, 1, 1}, -3.01 + 10.0 * std::log10(5.82), -3.01},
        {"opposite sides into mono as their mean", opposite, CreateMonoChannelLayout(), {0.5f, 0.5f}, -70.0, -300.0},
        {"one side into mono", opposite, CreateMonoChannelLayout(), {1.0f, 0.0f}, -3.01 - 6.02, -9.03},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto op = Statistics(c.source, AllOf(*c.source), 0, kRate);
        op->SetChannelMix(c.layout, c.gains);
        Complete(op);
        const auto result = op->GetStatisticResultData();
        ASSERT_EQ(result.channelStatistics.size(), c.layout.size());
        for (size_t d = 0; d < c.layout.size(); ++d)
            EXPECT_TRUE(result.channelStatistics.count(int(d)));
        if (c.loudness > -70.0)
            EXPECT_NEAR(result.loudness, c.loudness, 0.05);
        else
            EXPECT_LE(result.loudness, -70.0);
        if (c.firstChannelRMS > -100.0)
            EXPECT_NEAR(result.channelStatistics.at(0)->totalRMSAmplitude, c.firstChannelRMS, 0.02);
        else
            EXPECT_LT(result.channelStatistics.at(0)->totalRMSAmplitude, -100.0);
    }

    // Gains that do not fit the channels fail the scan.
    auto op = Statistics(mono, AllOf(*mono), 0, kRate);
    op->SetChannelMix(CreateStereoChannelLayout(), {1.0f});
    EXPECT_NE(Failure(op).find("channel mix"), std::string::npos);
}

TEST_F(AnalysisOperations, StatisticsPositionsAreFromTheRangeStart)
{
    // A spike at sample 49000 of quiet noise, scanned over 48000..96000.
    std::vector<float> noise = Gaussian(3 * kRate, 0.01, 1u);
    noise[49000] = 0.9f;
    noise[50000] = -0.8f;
    auto s = Generated(1, 3 * kRate, kRate, [&](int, int64_t i) { return noise[size_t(i)]; });
    auto op = Statistics(s, AllOf(*s), 48000, 48000);
    Complete(op);
    const dsp::StatData& stats = *op->GetStatisticResultData().channelStatistics.at(0);
    EXPECT_EQ(stats.peakAmplitudePosition, 1000);
    EXPECT_EQ(stats.maxSampleValuePosition, 1000);
    EXPECT_EQ(stats.minSampleValuePosition, 2000);
    EXPECT_EQ(op->GetStart(), 48000);
    EXPECT_NEAR(stats.maxSampleValue, 0.9f, 1e-7);
}

TEST_F(AnalysisOperations, StatisticsOfFilesShowTheirBitDepth)
{
    for (auto [format, bits] : {std::pair{SF_FORMAT_PCM_16, 16}, std::pair{SF_FORMAT_PCM_24, 24}}) {
        const std::string path = (TempFolder() / ("depth" + std::to_string(bits) + ".wav")).string();
        ASSERT_TRUE(mediatest::WriteSoundFile(path, SF_FORMAT_WAV | format, 1, kRate, kRate));
        auto reader = MediaReader::OpenAudioFile(path);
        ASSERT_TRUE(reader);
        auto s = AudioSourceSequence::Create(u"file", reader, u"");
        ASSERT_TRUE(s);
        auto op = Statistics(s, AllOf(*s), 0, s->GetDuration());
        Complete(op);
        EXPECT_EQ(op->GetStatisticResultData().channelStatistics.at(0)->measuredBitDepth, bits);
    }
}

TEST_F(AnalysisOperations, ACancelledOrFailedScanHasNoResult)
{
    // Two minutes read in place; the reads wait in the middle of the third half-minute.
    boost::intrusive_ptr<GatedReader> reader(new GatedReader(int64_t(kRate) * 120, int64_t(kRate) * 70));
    auto s = AudioSourceSequence::Create(u"gated", CreateVirtualAudioFileFromMediaReader(u"/gated.wav", reader), u"gated");
    ASSERT_TRUE(s);
    auto op = Statistics(s, AllOf(*s), 0, s->GetDuration());
    bool finished = false;
    op->ConnectToProcessingFinishedSignal([&](AsyncOperationPtr) { finished = true; }, 50);
    ASSERT_TRUE(AsyncQueueManager::Queue(op, AsyncQueueManager::kQueue_Normal));
    ASSERT_TRUE(asynctest::PumpUntil([&] { return reader->waiting.load(); }));
    op->Cancel();
    reader->gate.Open();
    ASSERT_TRUE(asynctest::PumpUntil([&] { return finished; }));
    EXPECT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Cancelled);
    EXPECT_TRUE(op->GetStatisticResultData().IsEmpty());

    // A window of no width, a range outside the audio, no sequence: clear failures, no result.
    auto sine = Generated(1, 1000, kRate, [](int, int64_t i) { return float(i % 7) * 0.1f; });
    auto narrow = Statistics(sine, AllOf(*sine), 0, 1000);
    narrow->Initialize(0.0, true, true);
    EXPECT_NE(Failure(narrow).find("RMS window"), std::string::npos);
    EXPECT_NE(Failure(Statistics(sine, AllOf(*sine), 500, 501)).find("outside"), std::string::npos);
    auto none = Statistics(nullptr, AllOf(*sine), 0, 10);
    EXPECT_FALSE(Failure(none).empty());
    EXPECT_TRUE(none->GetStatisticResultData().IsEmpty());
    AnalyzeStatisticsOperation::StatisticResultData copy = op->GetStatisticResultData();
    copy.Clear();
    EXPECT_TRUE(copy.IsEmpty());
}

// --- frequency analysis

TEST_F(AnalysisOperations, FrequencyAnalysisReadsASineAtItsLevelInItsBin)
{
    // 1500 Hz at -6.02 dBFS, 48 kHz: with 4096 points it lies on bin 128.
    auto s = Generated(2, kRate, kRate, [](int c, int64_t i) {
        return c == 1 ? float(0.5 * std::sin(2 * M_PI * 1500.0 * double(i) / kRate)) : 0.0f;
    });
    boost::intrusive_ptr<FrequencyAnalysisOperation> op(new FrequencyAnalysisOperation(
        u"Analyzing Frequencies...", u"Frequency Analysis", s->GetAudioSourceChannelGroup(std::vector<int>{1}), 0,
        kRate));
    op->Initialize(kFFTSize_4096, kWindowType_BlackmanHarris);
    EXPECT_FALSE(op->GetResultData());
    Complete(op);
    const auto result = op->GetResultData();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetFFTSize(), 4096);
    EXPECT_EQ(result->GetSampleRate(), kRate);
    EXPECT_EQ(result->GetBinCount(), 2049);
    EXPECT_EQ(result->GetBinFrequency(128), 1500.0);
    EXPECT_GT(result->GetFrameCount(), 10);
    ASSERT_EQ(result->GetChannelIndices(), std::vector<int>{1});
    const std::vector<float>& levels = result->GetChannelLevels(1);
    ASSERT_EQ(levels.size(), 2049u);
    EXPECT_NEAR(levels[128], -6.02, 0.05);
    EXPECT_EQ(std::max_element(levels.begin(), levels.end()) - levels.begin(), 128);
    EXPECT_TRUE(result->GetChannelLevels(0).empty());

    // A range shorter than a frame is one zero-padded frame.
    boost::intrusive_ptr<FrequencyAnalysisOperation> shortRange(
        new FrequencyAnalysisOperation(u"", u"", AllOf(*s), 100, 1000));
    shortRange->Initialize(kFFTSize_4096, kWindowType_Hann);
    Complete(shortRange);
    EXPECT_EQ(shortRange->GetResultData()->GetFrameCount(), 1);
    EXPECT_EQ(shortRange->GetStart(), 100);
}

TEST_F(AnalysisOperations, FrequencyAnalysisFailsClearly)
{
    auto s = Generated(1, 5000, kRate, [](int, int64_t i) { return float(i % 5) * 0.1f; });
    const auto group = AllOf(*s);
    struct Case {
        int size, window;
        int64_t start, length;
        const char* says;
    } cases[] = {
        {12, 4, 0, 5000, "FFT size"},
        {7, 8, 0, 5000, "window"},
        {7, 4, 4000, 1001, "outside"},
        {7, 4, 0, 0, "outside"},
    };
    for (const Case& c : cases) {
        boost::intrusive_ptr<FrequencyAnalysisOperation> op(
            new FrequencyAnalysisOperation(u"", u"", group, c.start, c.length));
        op->Initialize(FFTSize(c.size), WindowType(c.window));
        EXPECT_NE(Failure(op).find(c.says), std::string::npos) << c.says;
        EXPECT_FALSE(op->GetResultData());
    }
    // Channels whose sequence is gone have no rate to analyse at.
    s.reset();
    boost::intrusive_ptr<FrequencyAnalysisOperation> orphan(new FrequencyAnalysisOperation(u"", u"", group, 0, 100));
    EXPECT_NE(Failure(orphan).find("sequence"), std::string::npos);
}

// --- the click remover's levels

namespace {

// Ten clicks of both signs on noise under a tone, in channel 0 only.
struct Clicked {
    boost::intrusive_ptr<AudioSourceSequence> seq;
    std::vector<int64_t> at;
};

Clicked NoiseToneAndClicks(bool clicks)
{
    std::vector<std::vector<float>> x;
    for (unsigned c = 0; c < 2; ++c) {
        x.push_back(Gaussian(10 * kRate, 0.005, c + 1));
        for (size_t i = 0; i < x.back().size(); ++i)
            x.back()[i] += float(0.4 * std::sin(2 * M_PI * 440.0 * double(i) / kRate));
    }
    Clicked r;
    for (int i = 0; clicks && i < 10; ++i) {
        const int64_t p = 20000 + int64_t(i) * 43711;
        x[0][size_t(p)] += (i % 2 ? -0.25f : 0.3f) + 0.02f * float(i);
        r.at.push_back(p);
    }
    r.seq = Generated(2, 10 * kRate, kRate, [&](int c, int64_t i) { return x[size_t(c)][size_t(i)]; });
    return r;
}

std::vector<int64_t> Detect(const AudioSourceSequence& s, int channel, double thresholdDb)
{
    const std::vector<float> x = Range(s, channel, 0, s.GetDuration());
    dsp::clicks::ClickScanner scanner;
    scanner.Process(x.data(), int64_t(x.size()));
    scanner.Finish();
    return scanner.Detect(thresholdDb);
}

double Parameter(const zvaudiofilterhost::AudioFilter& effect, const char* name)
{
    double value = std::nan("");
    effect.GetParameter(name, value);
    return value;
}

} // namespace

TEST_F(AnalysisOperations, ClickScanSetsTheLevelsThatFindJustTheClicksBeforeItIsTold)
{
    for (bool allLevels : {true, false}) {
        const Clicked clicked = NoiseToneAndClicks(true);
        auto remover = zvaudiofilterhost::utility::CreateAudioFilter(u"hv.ClickRemover");
        ASSERT_TRUE(remover);
        const double floorBefore = Parameter(*remover, "FloorDb");
        boost::intrusive_ptr<ClickPopScansOperation> op(
            new ClickPopScansOperation(remover, u"Find All Levels...", u"Find Levels", clicked.seq,
                                       AllOf(*clicked.seq), 0, clicked.seq->GetDuration(), allLevels));
        EXPECT_EQ(op->GetFindAllLevels(), allLevels);
        double toldThreshold = std::nan("");
        op->ConnectToProcessingFinishedSignal([&](AsyncOperationPtr) { toldThreshold = Parameter(*remover, "ThresholdDb"); },
                                              0);
        Complete(op);
        dsp::clicks::ClickLevels levels;
        ASSERT_TRUE(op->GetLevels(levels));
        EXPECT_EQ(levels.clickCount, 10);
        EXPECT_EQ(toldThreshold, levels.thresholdDb) << "set before the finished slots run";
        if (allLevels)
            EXPECT_EQ(Parameter(*remover, "FloorDb"), levels.floorDb);
        else
            EXPECT_EQ(Parameter(*remover, "FloorDb"), floorBefore);
        EXPECT_NEAR(levels.floorDb, Db(0.005), 3.0);
        const auto found = Detect(*clicked.seq, 0, Parameter(*remover, "ThresholdDb"));
        ASSERT_EQ(found.size(), clicked.at.size());
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_NEAR(double(found[i]), double(clicked.at[i]), 2.0);
        EXPECT_TRUE(Detect(*clicked.seq, 1, Parameter(*remover, "ThresholdDb")).empty());
    }

    // Without clicks the threshold lies above everything there is.
    const Clicked clean = NoiseToneAndClicks(false);
    auto remover = zvaudiofilterhost::utility::CreateAudioFilter(u"hv.ClickRemover");
    boost::intrusive_ptr<ClickPopScansOperation> op(
        new ClickPopScansOperation(remover, u"", u"", clean.seq, AllOf(*clean.seq), 0, clean.seq->GetDuration(), true));
    Complete(op);
    dsp::clicks::ClickLevels levels;
    ASSERT_TRUE(op->GetLevels(levels));
    EXPECT_EQ(levels.clickCount, 0);
    EXPECT_TRUE(Detect(*clean.seq, 0, Parameter(*remover, "ThresholdDb")).empty());

    // No effect to tell: a clear failure.
    boost::intrusive_ptr<ClickPopScansOperation> none(
        new ClickPopScansOperation(nullptr, u"", u"", clean.seq, AllOf(*clean.seq), 0, 1000, true));
    EXPECT_NE(Failure(none).find("click remover"), std::string::npos);
}

// --- the band splitter

namespace {

boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> Splitter(double bands, const std::vector<double>& crossovers)
{
    static const zvaudiofilterhost::AudioFilterDescriptor descriptor = [] {
        std::vector<zvaudiofilterhost::AudioFilterParameter> parameters{{"BandCount", 0.0, 16.0, 3.0}};
        for (int i = 1; i <= 8; ++i)
            parameters.push_back({"Crossover" + std::to_string(i), -1e6, 1e6, 1000.0 * i});
        return zvaudiofilterhost::AudioFilterDescriptor(u"test.BandSplitter", u"Band Splitter", {},
                                                        std::move(parameters), {});
    }();
    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> effect(new zvaudiofilterhost::AudioFilter(descriptor));
    effect->SetParameter("BandCount", bands);
    for (size_t i = 0; i < crossovers.size(); ++i)
        effect->SetParameter("Crossover" + std::to_string(i + 1), crossovers[i]);
    return effect;
}

boost::intrusive_ptr<FrequencyBandSplitterOperation> Split(const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& e,
                                                           const boost::intrusive_ptr<AudioSourceSequence>& s,
                                                           int64_t start, int64_t length, bool spectral = false)
{
    return new FrequencyBandSplitterOperation(e, u"Applying Band Splitter...", u"Apply Band Splitter", s, AllOf(*s),
                                              start, length, spectral);
}

} // namespace

TEST_F(AnalysisOperations, BandsAddUpToTheInputAndAreNamed)
{
    // Longer than the chunks the split streams in, with a click in it.
    const int64_t n = 200000, start = 1000, length = n - 3000;
    std::vector<std::vector<float>> x = {Gaussian(n, 0.2, 7u), Gaussian(n, 0.1, 8u)};
    x[0][5000] = 0.9f;
    auto s = Generated(2, n, kRate, [&](int c, int64_t i) { return x[size_t(c)][size_t(i)]; });
    auto op = Split(Splitter(3, {300.0, 3000.0}), s, start, length);
    EXPECT_EQ(op->GetBandNames(), (std::vector<zvcore::UTF16String>{u"Low", u"Mid", u"High"}));
    EXPECT_TRUE(op->GetBandData(0).empty());
    Complete(op);
    std::vector<AudioSelection> bands;
    for (int b = 0; b < 3; ++b)
        bands.push_back(op->GetBandData(b));
    EXPECT_TRUE(op->GetBandData(3).empty());
    for (unsigned c : {0u, 1u}) {
        std::vector<double> sum(static_cast<size_t>(length), 0.0);
        for (const auto& band : bands) {
            ASSERT_EQ(band.at(c).GetStart(), start);
            ASSERT_EQ(band.at(c).GetLength(), length);
            EXPECT_EQ(band.at(c).GetSampleRate(), kRate);
            const std::vector<float> v = Samples(band.at(c));
            for (int64_t i = 0; i < length; ++i)
                sum[size_t(i)] += v[size_t(i)];
        }
        double worst = 0.0;
        for (int64_t i = 0; i < length; ++i)
            worst = std::max(worst, std::abs(sum[size_t(i)] - x[c][size_t(start + i)]));
        EXPECT_LT(worst, 1e-5) << c;
    }
    // The band files bring their peaks.
    EXPECT_EQ(FramesScannedForPeaks(bands[1]), 0);

    // The names of the other counts.
    EXPECT_EQ(Split(Splitter(2, {1000}), s, 0, 10)->GetBandNames(), (std::vector<zvcore::UTF16String>{u"Low", u"High"}));
    EXPECT_EQ(Split(Splitter(5, {100, 200, 400, 800}), s, 0, 10)->GetBandNames(),
              (std::vector<zvcore::UTF16String>{u"Band 1", u"Band 2", u"Band 3", u"Band 4", u"Band 5"}));
}

TEST_F(AnalysisOperations, ASineAnOctaveFromTheCrossoverStaysInItsBandWhateverTheSpectralFlag)
{
    auto s = Generated(1, kRate, kRate, [](int, int64_t i) { return float(0.5 * std::sin(2 * M_PI * 500.0 * double(i) / kRate)); });
    auto plain = Split(Splitter(2, {1000.0}), s, 0, kRate);
    auto spectral = Split(Splitter(2, {1000.0}), s, 0, kRate, true);
    Complete(plain);
    Complete(spectral);
    const std::vector<float> low = Samples(plain->GetBandData(0).at(0)), high = Samples(plain->GetBandData(1).at(0));
    EXPECT_LT(Db(SineAmplitude(high, 12000, 24000, 500.0, kRate) / 0.5), -24.0);
    // The low pass run both ways has the squared Butterworth magnitude: 1 / (1 + (f / fc)^4).
    EXPECT_NEAR(Db(SineAmplitude(low, 12000, 24000, 500.0, kRate) / 0.5), Db(1.0 / (1.0 + 1.0 / 16.0)), 0.05);
    EXPECT_EQ(Samples(spectral->GetBandData(1).at(0)), high);
}

TEST_F(AnalysisOperations, BadSplitsFailClearlyAndACancelKeepsNoBand)
{
    auto s = Generated(1, 10000, kRate, [](int, int64_t i) { return float(i % 11) * 0.05f; });
    struct Case {
        double bands;
        std::vector<double> crossovers;
        const char* says;
    } cases[] = {
        {3, {2000.0, 1000.0}, "rise"},
        {3, {1000.0, 1000.0}, "rise"},
        {2, {30000.0}, "half the sample rate"},
        {2, {0.0}, "above 0 Hz"},
        {9, {}, "2 to 8 bands"},
        {1, {}, "2 to 8 bands"},
    };
    for (const Case& c : cases) {
        auto op = Split(Splitter(c.bands, c.crossovers), s, 0, 10000);
        EXPECT_NE(Failure(op).find(c.says), std::string::npos) << c.says;
        EXPECT_TRUE(op->GetBandData(0).empty());
    }
    EXPECT_NE(Failure(Split(nullptr, s, 0, 100)).find("band splitter"), std::string::npos);

    boost::intrusive_ptr<GatedReader> reader(new GatedReader(400000, 200000));
    auto gated = AudioSourceSequence::Create(u"gated", CreateVirtualAudioFileFromMediaReader(u"/gated.wav", reader), u"gated");
    ASSERT_TRUE(gated);
    auto op = Split(Splitter(2, {1000.0}), gated, 0, gated->GetDuration());
    bool finished = false;
    op->ConnectToProcessingFinishedSignal([&](AsyncOperationPtr) { finished = true; }, 50);
    ASSERT_TRUE(AsyncQueueManager::Queue(op, AsyncQueueManager::kQueue_Normal));
    ASSERT_TRUE(asynctest::PumpUntil([&] { return reader->waiting.load(); }));
    op->Cancel();
    reader->gate.Open();
    ASSERT_TRUE(asynctest::PumpUntil([&] { return finished; }));
    EXPECT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Cancelled);
    EXPECT_TRUE(op->GetBandData(0).empty());
}

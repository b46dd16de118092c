// "WaveDocument" analyses over WAV files the test writes: amplitude statistics gathered and read
// per channel (their keys, histogram, loudness and the channel's label), the frequency analysis
// of the selection read right after it ran, and the refusals of a busy document and of codes
// outside the tables.

#include <sndfile.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AsyncTestOperations.h"
#include "DocumentScriptTestSupport.h"
#include "MediaTestFiles.h"
#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "Scripting/Documents/WaveDocumentProxy.h"
#include "Wave/WaveDocument.h"
#include "hbe/FrequencyAnalysisOperation.h"
#include "zvscripting/ScriptException.h"

namespace {

using namespace documentscripts;

// A test calls Open first, because Gather and Statistics go through the proxy_ that Open makes.
// Gathering and reading are separate steps: Gather runs the scan, and Statistics fetches whatever
// the document holds at that moment, which may be nothing.
class WaveDocumentAnalysis : public DocumentScripts {
protected:
    void TearDown() override
    {
        // Only the busy test sets busy_. The job has to be cancelled and pumped away while wave_
        // still exists, since the wait asks the document itself whether it is busy.
        if (busy_) {
            busy_->Cancel();
            EXPECT_TRUE(assettest::PumpUntil([this] { return !wave_->IsBusy(); }));
        }
        proxy_.reset();
        wave_.reset();
        DocumentScripts::TearDown();
    }

    /// Opens a stereo 48 kHz float WAV of `value(i, c)` and makes its script object.
    void Open(int64_t frames, const std::function<float(int64_t, int)>& value, int channels = 2)
    {
        // Open returns void because the ASSERT_ macros leave a function with a plain return.
        const std::string path = PathOf("analysed.wav");
        ASSERT_TRUE(mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, channels, 48000, frames, value));
        wave_ = boost::dynamic_pointer_cast<app::WaveDocument>(OpenOne(path));
        ASSERT_TRUE(wave_);
        // Opening may leave jobs behind, and a scan on a busy document is refused, so the proxy is
        // used only once the document and the queue are idle.
        ASSERT_TRUE(assettest::PumpUntil([this] { return !wave_->IsBusy() && hbe::AsyncQueueManager::IsIdle(); }));
        proxy_ = Proxy(wave_);
        ASSERT_TRUE(proxy_);
    }
    // The arguments are spelled out here; GatherWaitsForTheScanInAScript calls the member without
    // any and so covers its defaults.
    bool Gather() { return Call(proxy_, "gatherAmplitudeStatistics", {Value(50.0), Value(true), Value(true)}).GetBool(); }
    std::vector<const zvcore::proplist::PropList*> Statistics()
    {
        // The answer is kept in the fixture because the pointers returned point into its objects.
        // The next call replaces it, so use one result before asking for another.
        statistics_ = Call(proxy_, "amplitudeStatistics");
        std::vector<const zvcore::proplist::PropList*> objects;
        for (const Value& entry : statistics_.GetArray())
            objects.push_back(&entry.GetAnon()->GetPropList());
        return objects;
    }
    template <class T>
    static T Field(const zvcore::proplist::PropList& fields, const char* key)
    {
        // T has to suit the stored value: some levels are read as double, the itu1770 ones as
        // float. A key that cannot be read fails the test by name but lets it run on, with a zero
        // or empty start value.
        T value{};
        EXPECT_TRUE(fields.GetValue(key, value)) << key;
        return value;
    }

    boost::intrusive_ptr<app::WaveDocument> wave_;
    ScriptObjectPtr proxy_;
    Value statistics_;
    boost::intrusive_ptr<hbe::AsyncOperation> busy_;
};

// One cycle is 48 samples at 48 kHz, so the crest falls exactly on a sample: i = 12 gives sin(pi /
// 2) = 1 and the value is the amplitude itself. The peak checks rely on this.
float Tone(int64_t i, double amplitude) { return float(amplitude * std::sin(2.0 * M_PI * 1000.0 * double(i) / 48000.0)); }

TEST_F(WaveDocumentAnalysis, ASineAndASilentChannelGiveTwoObjectsWithTheirKeys)
{
    Open(48000, [](int64_t i, int c) { return c == 0 ? Tone(i, 0.5) : 0.0f; });
    EXPECT_TRUE(Statistics().empty()); // nothing gathered yet
    EXPECT_TRUE(Gather());
    const auto objects = Statistics();
    ASSERT_EQ(objects.size(), 2u);
    const zvcore::proplist::PropList& sine = *objects[0];
    // 20 * log10(0.5) = -6.02.
    EXPECT_NEAR(Field<double>(sine, "peakAmplitude"), -6.02, 0.01);
    // Square-wave reference: the sine reads 3.01 dB below its peak.
    EXPECT_NEAR(Field<double>(sine, "totalRMS"), -9.03, 0.01);
    EXPECT_NEAR(Field<float>(sine, "maxSampleValue"), 0.5f, 1e-4);
    // Both keys carry one and the same number, hence the exact comparison.
    EXPECT_EQ(Field<float>(sine, "itu1770Peak"), Field<float>(sine, "itu1770TruePeak"));
    // Loudness is a figure for the whole scan: the silent channel's object reports the same value
    // as the sine's.
    EXPECT_EQ(Field<float>(sine, "itu1770Loudness"), Field<float>(*objects[1], "itu1770Loudness"));
    EXPECT_EQ(Field<int32_t>(sine, "channelID"), int32_t(zvmediatypes::kAudioChannel_Left));
    EXPECT_EQ(Field<zvcore::UTF16String>(sine, "channelLabel"), u"L");
    EXPECT_EQ(Field<int32_t>(*objects[1], "channelID"), int32_t(zvmediatypes::kAudioChannel_Right));
    // Silence has no finite level in decibels; -300 is the floor reported for it.
    EXPECT_EQ(Field<double>(*objects[1], "peakAmplitude"), -300.0);
    // Positions are file positions, as numbers.
    const double peakAt = Field<double>(sine, "peakSampleAt");
    // The crest recurs every 24 samples with alternating sign, so the test accepts any crest: it
    // works out the sample at the reported position and compares its magnitude.
    EXPECT_NEAR(std::fabs(Tone(int64_t(peakAt), 0.5)), 0.5, 1e-4);
    EXPECT_TRUE(Field<std::vector<double>>(sine, "clipsAt").empty());
    // The keys in the order they are set.
    std::vector<std::string> keys;
    // The whole list is compared, order included, so a key added to the object, renamed or moved
    // must be changed here too.
    sine.GetPropertyNames(keys);
    const std::vector<std::string> expected = {
        "minSampleValue", "maxSampleValue", "peakAmplitude", "possiblyClippedSamples", "totalRMS", "maxRMS", "minRMS",
        "avgRMS", "dcOffset", "measuredBitDepth", "dynamicRange", "dynamicRangeUsed", "loudness", "perceivedLoudness",
        "itu1770Peak", "peakSampleAt", "minSampleAt", "maxSampAt", "minRmsAt", "maxRmsAt", "itu1770TruePeak",
        "itu1770Loudness", "clipsAt", "histogram", "channelID", "channelLabel", "channelTitle"};
    EXPECT_EQ(keys, expected);
}

TEST_F(WaveDocumentAnalysis, TheHistogramHasHalfDecibelBinsFromMinus180To10)
{
    // A square wave of amplitude 0.5 lies wholly in the bin holding -6.02 dB.
    Open(9600, [](int64_t i, int) { return (i / 24) % 2 ? 0.5f : -0.5f; });
    // The wave flips sign every 24 samples but its magnitude stays at 0.5, so all samples of a
    // channel count towards one bin.
    ASSERT_TRUE(Gather());
    const auto objects = Statistics();
    ASSERT_EQ(objects.size(), 2u);
    const std::vector<double> histogram = Field<std::vector<double>>(*objects[0], "histogram");
    // The list is flat, a bin's centre followed by its percentage: 190 dB in steps of 0.5 make 380
    // bins and 760 numbers. The last centre, at index 758, is -179.75 + 379 * 0.5 = 9.75.
    ASSERT_EQ(histogram.size(), 760u);
    EXPECT_EQ(histogram[0], -179.75);
    EXPECT_EQ(histogram[758], 9.75);
    for (size_t i = 0; i < histogram.size(); i += 2) {
        // Bins are half open, so exactly one matches: the centre -6.25 covers -6.5 up to but not
        // including -6.0.
        const bool holds = histogram[i] - 0.25 <= -6.02 && -6.02 < histogram[i] + 0.25;
        EXPECT_EQ(histogram[i + 1], holds ? 100.0 : 0.0) << histogram[i];
    }
}

TEST_F(WaveDocumentAnalysis, DynamicRangeIsTheSpanOfTheRMSWindows)
{
    // Peaks of -6 and -26 dB, one second each. A sine's RMS lies a fixed distance from its peak,
    // so the loud and quiet windows are 20 dB apart as well.
    const double loud = std::pow(10.0, -6.0 / 20.0), quiet = std::pow(10.0, -26.0 / 20.0);
    Open(96000, [=](int64_t i, int) { return Tone(i, i < 48000 ? loud : quiet); });
    ASSERT_TRUE(Gather());
    const auto objects = Statistics();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_NEAR(Field<double>(*objects[0], "dynamicRange"), 20.0, 0.1);
    EXPECT_NEAR(Field<double>(*objects[0], "dynamicRangeUsed"), 20.0, 0.1);
}

TEST_F(WaveDocumentAnalysis, ASelectedChannelAloneTakesTheSequencesFirstChannelsLabel)
{
    // The objects count the records, not the channels they came from.
    Open(4800, [](int64_t i, int c) { return Tone(i, c == 0 ? 0.1 : 0.5); });
    // The right channel alone is selected. Its amplitude of 0.5 gives the -6.02 dB below, where
    // the left channel's 0.1 would give -20, so the level shows which channel was scanned while
    // the ID still says left.
    wave_->SetSelectedChannels({false, true});
    ASSERT_TRUE(Gather());
    const auto objects = Statistics();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_NEAR(Field<double>(*objects[0], "peakAmplitude"), -6.02, 0.01);
    EXPECT_EQ(Field<int32_t>(*objects[0], "channelID"), int32_t(zvmediatypes::kAudioChannel_Left));
}

TEST_F(WaveDocumentAnalysis, ABusyDocumentRefusesBothScans)
{
    Open(4800, [](int64_t i, int) { return Tone(i, 0.5); });
    // Nothing here runs the job, so the document stays busy until TearDown cancels it.
    busy_ = new asynctest::TestOperation("busy");
    wave_->GetWaveAsset()->AddNewExternalJob(busy_, false);
    ASSERT_TRUE(wave_->IsBusy());
    EXPECT_EQ(ErrorType([&] { Gather(); }), zvscripting::kScriptException_Busy);
    EXPECT_EQ(ErrorType([&] { Call(proxy_, "performFrequencyAnalysis"); }), zvscripting::kScriptException_Busy);
    // Reading is still allowed while the document is busy, and the refused gather left nothing
    // behind.
    EXPECT_TRUE(Statistics().empty());
}

TEST_F(WaveDocumentAnalysis, GatherWaitsForTheScanInAScript)
{
    Open(4800, [](int64_t i, int) { return Tone(i, 0.5); });
    // The script reaches the document through app.activeDocument.
    app::DocumentManager::Get().SetActiveDocument(wave_);
    // Arguments are evaluated left to right, so the first line prints the length before the
    // gather, 0, and then its answer. The second line can show two objects only if the member
    // returned after the scan had finished.
    const Lines lines = RunAll(R"(
        var d = app.activeDocument;
        console.log(d.amplitudeStatistics.length, d.gatherAmplitudeStatistics());
        var s = d.amplitudeStatistics;
        console.log(s.length, s[0].peakAmplitude.toFixed(2), s[0].histogram.length, s[1].channelTitle !== '');
    )");
    EXPECT_EQ(lines, (Lines{"0 true", "2 -6.02 760 true"}));
}

TEST_F(WaveDocumentAnalysis, FrequencyAnalysisRefusesCodesOutsideItsTablesAndReadsThisScan)
{
    Open(48000, [](int64_t i, int c) { return Tone(i, c == 0 ? 0.5 : 0.25); });
    // Each pair has one bad code beside one that is accepted further down (size 0 or 5, window 0
    // or 4), so the refusal can only come from the other.
    for (const auto& [size, window] : std::vector<std::pair<int, int>>{{12, 0}, {5, 8}, {-1, 4}, {0, -1}})
        EXPECT_EQ(ErrorType([&] { Call(proxy_, "performFrequencyAnalysis", {Value(double(size)), Value(double(window))}); }),
                  zvscripting::kScriptException_Unusable)
            << size << " " << window;
    // The refused calls left no result.
    EXPECT_TRUE(Call(proxy_, "frequencyAnalysisData").GetArray().empty());

    // The defaults: FFT code 5 (1024 points), window 4; the result is there on return.
    EXPECT_TRUE(Call(proxy_, "performFrequencyAnalysis").GetBool());
    const boost::intrusive_ptr<hbe::FrequencyAnalysisResultData> result = wave_->GetFrequencyAnalysisData();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetFFTSize(), 1024);
    const Value data = Call(proxy_, "frequencyAnalysisData");
    ASSERT_EQ(data.GetArray().size(), 2u);
    std::vector<float> levels;
    ASSERT_TRUE(data.GetArray()[1].GetAnon()->GetPropList().GetValue("frequencyValues", levels));
    // The script's second object must carry the levels of channel 1 of the document's own result.
    EXPECT_EQ(levels, result->GetChannelLevels(1));
    // An FFT of 1024 points gives 1024 / 2 + 1 = 513 levels, from zero up to half the sample rate.
    EXPECT_EQ(levels.size(), 513u);

    // A second scan of a shorter FFT replaces it before the member returns.
    EXPECT_TRUE(Call(proxy_, "performFrequencyAnalysis", {Value(0.0), Value(0.0)}).GetBool());
    ASSERT_TRUE(Call(proxy_, "frequencyAnalysisData").GetArray()[0].GetAnon()->GetPropList().GetValue(
        "frequencyValues", levels));
    // 17 = 32 / 2 + 1, so code 0 is an FFT of 32 points. Seeing 513 here would mean the first
    // scan's data was still being read.
    EXPECT_EQ(levels.size(), 17u);
}

} // namespace

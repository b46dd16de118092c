/*
 * Checks spectrum measurement, the learning of noise models, the registry that makes analyzers and
 * processors by name, and a gate that lowers noise using a learned model. RunAnalyzer takes a
 * registered analyzer through its order of calls, Initialize, Process for each chunk and Finish,
 * after which the tests read the result with GetParam. Signals are synthetic with known levels, so
 * the expected decibel values follow from their amplitudes. The gate test joins the parts: it
 * learns from one stretch of noise and cleans another.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Signals.h"
#include "zvaudiodsp/DSPRegistry.h"
#include "zvaudiodsp/FrequencyAnalysis.h"
#include "zvaudiodsp/StatData.h"
#include "zvaudiodsp/Windows.h"
#include "zvaudiodsp/denoise/CaptureNoisePrint.h"
#include "zvaudiodsp/dnz/DNZNoisePrint.h"
#include "zvaudiodsp/dnz/SpectralGate.h"
#include "zvcore/threads/ThreadPool.h"

namespace {

using dsptest::Db;

TEST(FrequencyAnalysis, ASineOnABinReadsItsLevelThere)
{
    // 1500 Hz at -6 dBFS, 48 kHz, size code 7 (4096), Blackman-Harris: bin 128 exactly.
    const auto x = dsptest::Sine(48000, 1500.0, 48000, 0.5);
    zvcore::threads::ThreadPool pool(2, "fft-test");
    dsp::FrequencyAnalyzer analyzer(7, dsp::kWindow_BlackmanHarris, 48000, 2);
    ASSERT_TRUE(analyzer.IsValid());
    EXPECT_EQ(analyzer.GetFFTSize(), 4096);
    // Chunks of 5000 do not line up with the 4096-sample frames or their 2048-sample step, so the
    // analyzer has to carry samples over between calls.
    for (size_t at = 0; at < x.size(); at += 5000) {
        // Both channels read the same samples, so their results must later be equal exactly.
        const float* channels[] = {x.data() + at, x.data() + at};
        ASSERT_TRUE(analyzer.Process(channels, int64_t(std::min<size_t>(5000, x.size() - at)), dsp::MakeParallelFor(pool)));
    }
    const dsp::FrequencyAnalysisResult r = analyzer.GetResult();
    EXPECT_EQ(r.fftSize, 4096);
    EXPECT_EQ(r.sampleRate, 48000);
    // Whole frames only, each starting 2048 after the last: 43904 / 2048 = 21 in integers, plus
    // the first makes 22.
    EXPECT_EQ(r.frames, (48000 - 4096) / 2048 + 1);
    ASSERT_EQ(r.channelsDb.size(), 2u);
    // A real transform of 4096 samples has 4096 / 2 + 1 bins, with 11.72 Hz between them.
    ASSERT_EQ(r.channelsDb[0].size(), 2049u);
    EXPECT_NEAR(r.channelsDb[0][128], -6.02, 0.05);
    EXPECT_EQ(r.channelsDb[0][128], r.channelsDb[1][128]);
    EXPECT_LT(r.channelsDb[0][200], -80.0);
}

TEST(FrequencyAnalysis, EveryWindowReadsAFullScaleSineAtZeroAndBadCodesFail)
{
    const int rate = 48000;
    const auto x = dsptest::Sine(20000, 64 * double(rate) / 1024, rate, 1.0); // bin 64 of 1024
    // The tone is 3000 Hz, exactly on bin 64, so no window loses level between bins and each one
    // has to correct for its own gain.
    for (int window = 0; window <= 7; ++window) {
        dsp::FrequencyAnalyzer analyzer(5, window, rate, 1);
        ASSERT_TRUE(analyzer.IsValid()) << window;
        const float* channels[] = {x.data()};
        analyzer.Process(channels, int64_t(x.size()));
        EXPECT_NEAR(analyzer.GetResult().channelsDb[0][64], 0.0, 0.05) << "window " << window;
    }
    // Size codes run from 0 to 11 and give 32 shifted left by the code: 0 is 32, 5 is 1024, 11 is
    // 65536. Window codes end at 7, and at least one channel is needed.
    EXPECT_FALSE(dsp::FrequencyAnalyzer(12, 0, rate, 1).IsValid());
    EXPECT_FALSE(dsp::FrequencyAnalyzer(-1, 0, rate, 1).IsValid());
    EXPECT_FALSE(dsp::FrequencyAnalyzer(3, 8, rate, 1).IsValid());
    EXPECT_FALSE(dsp::FrequencyAnalyzer(3, 0, rate, 0).IsValid());
    EXPECT_EQ(dsp::FrequencyAnalyzer(0, 0, rate, 1).GetFFTSize(), 32);
    EXPECT_EQ(dsp::FrequencyAnalyzer(11, 0, rate, 1).GetFFTSize(), 65536);
}

TEST(FrequencyAnalysis, AShortRangeIsOneZeroPaddedFrame)
{
    const auto x = dsptest::Sine(1000, 3000.0, 48000, 0.5);
    dsp::FrequencyAnalyzer analyzer(7, dsp::kWindow_Hann, 48000, 1);
    const float* channels[] = {x.data()};
    analyzer.Process(channels, 1000);
    const dsp::FrequencyAnalysisResult r = analyzer.GetResult();
    EXPECT_EQ(r.frames, 1);
    const auto& db = r.channelsDb[0];
    const size_t loudest = size_t(std::max_element(db.begin(), db.end()) - db.begin());
    // 3000 Hz falls on bin 256; the short signal widens the peak, so one bin either way is
    // accepted.
    EXPECT_NEAR(double(loudest), 3000.0 / (48000.0 / 4096), 1.0);
    // A bin with no energy would be minus infinity in decibels, so this asks for finite values in
    // each bin.
    for (float v : db)
        EXPECT_TRUE(std::isfinite(v));
}

// Feeds a registered analyzer with channels of noise in uneven chunks.
std::unique_ptr<dsp::DSPAnalyzer> RunAnalyzer(const char* name, const std::vector<std::vector<float>>& channels, int rate)
{
    auto analyzer = dsp::CreateAnalyzer(name);
    // EXPECT and an early return stand in for ASSERT, which gtest does not allow in a function
    // returning a value.
    EXPECT_TRUE(analyzer);
    if (!analyzer)
        return nullptr;
    EXPECT_EQ(analyzer->GetName(), name);
    EXPECT_TRUE(analyzer->Initialize(int(channels.size()), rate));
    for (size_t at = 0; at < channels[0].size(); at += 7777) {
        std::vector<const float*> p;
        for (const auto& c : channels)
            p.push_back(c.data() + at);
        EXPECT_TRUE(analyzer->Process(p.data(), int64_t(std::min<size_t>(7777, channels[0].size() - at))));
    }
    EXPECT_TRUE(analyzer->Finish());
    // The caller owns the analyzer and keeps it while reading the result through GetParam.
    return analyzer;
}

TEST(NoisePrint, WhiteNoiseGivesAFlatPrintAtItsLevel)
{
    const int rate = 48000;
    const std::vector<std::vector<float>> noise = {dsptest::Gaussian(rate * 30, 0.1, 5u),
                                                   dsptest::Gaussian(rate * 30, 0.01, 6u)};
    auto analyzer = RunAnalyzer(dsp::denoise::kCaptureNoisePrintName, noise, rate);
    const auto& print = dynamic_cast<dsp::denoise::CaptureNoisePrint&>(*analyzer).GetParam();
    EXPECT_EQ(print.captured, 1);
    EXPECT_EQ(print.channels, 2);
    EXPECT_EQ(print.sampleRate, rate);
    ASSERT_EQ(print.noisePrint.size(), 2u);
    const double levels[] = {Db(0.1), Db(0.01)};
    for (size_t c = 0; c < 2; ++c) {
        ASSERT_EQ(print.noisePrint[c].size(), size_t(dsp::denoise::kBins));
        // The print holds power, hence 10 * log10 here against the 20 * log10 of Db for
        // amplitudes: an RMS of 0.1 is a power of 0.01, and both read -20 dB. The first and last
        // bins are left out.
        for (size_t k = 1; k + 1 < print.noisePrint[c].size(); ++k)
            ASSERT_NEAR(10.0 * std::log10(print.noisePrint[c][k]), levels[c], 1.0) << "bin " << k;
    }

    auto dynamic = RunAnalyzer(dsp::dnz::kDNZNoisePrintName, noise, rate);
    const auto& model = dynamic_cast<dsp::dnz::DNZNoisePrint&>(*dynamic).GetParam();
    EXPECT_EQ(model.learned, 1);
    EXPECT_EQ(model.ready, 0);
    ASSERT_EQ(model.channel.size(), 2u);
    for (size_t c = 0; c < 2; ++c) {
        const auto& m = model.channel[c];
        EXPECT_EQ(m.bins, dsp::dnz::kBins);
        EXPECT_GE(m.spectra, 1);
        EXPECT_LE(m.spectra, dsp::dnz::kMaxSpectra);
        // Every row is near the noise's level: steady noise has one level.
        for (int r = 0; r < m.spectra; ++r) {
            // Rows lie one after another in Data, each m.bins long. Leaving out the two end bins
            // makes the mean one over m.bins - 2 values.
            double mean = 0.0;
            for (int k = 1; k < m.bins - 1; ++k)
                mean += m.Data()[size_t(r) * size_t(m.bins) + size_t(k)];
            EXPECT_NEAR(10.0 * std::log10(mean / (m.bins - 2)), levels[c], 1.0) << "row " << r;
        }
    }
}

TEST(NoisePrint, TheDynamicModelHoldsOneRowPerLevelTheNoiseTook)
{
    const int rate = 48000;
    std::vector<float> x = dsptest::Gaussian(rate * 20, 0.1, 9u);
    for (size_t i = size_t(rate) * 10; i < x.size(); ++i)
        x[i] *= 0.1f; // a second, 20 dB quieter half
    auto dynamic = RunAnalyzer(dsp::dnz::kDNZNoisePrintName, {x}, rate);
    const auto& m = dynamic_cast<dsp::dnz::DNZNoisePrint&>(*dynamic).GetParam().channel[0];
    ASSERT_GE(m.spectra, 2);
    auto rowLevel = [&](int r) {
        double mean = 0.0;
        for (int k = 1; k < m.bins - 1; ++k)
            mean += m.Data()[size_t(r) * size_t(m.bins) + size_t(k)];
        return 10.0 * std::log10(mean / (m.bins - 2));
    };
    // The quiet half comes second in time but must be row 0: rows are ordered by level, here from
    // about -40 dB to -20 dB.
    EXPECT_NEAR(rowLevel(0), Db(0.01), 1.5);
    EXPECT_NEAR(rowLevel(m.spectra - 1), Db(0.1), 1.5);
    // The 1e-9 only absorbs rounding in the means; rows of equal level are allowed.
    for (int r = 1; r < m.spectra; ++r)
        EXPECT_LE(rowLevel(r - 1), rowLevel(r) + 1e-9);
}

TEST(NoisePrint, CopiesReplaceOrMergeAndRefuseWhatDoesNotFit)
{
    dsp::denoise::DENOISE a, b, empty;
    a.captured = b.captured = 1;
    a.channels = b.channels = 1;
    a.sampleRate = b.sampleRate = 48000;
    a.frames = {10};
    b.frames = {30};
    a.noisePrint = {std::vector<float>(dsp::denoise::kBins, 1.0f)};
    b.noisePrint = {std::vector<float>(dsp::denoise::kBins, 5.0f)};
    dsp::denoise::DENOISE to;
    // A print that was not captured cannot be copied, even into an empty target.
    EXPECT_FALSE(dsp::denoise::CopyDenoise(to, empty, false));
    ASSERT_TRUE(dsp::denoise::CopyDenoise(to, a, false));
    // The last argument chooses merging over replacing. A merge weights each print by its number
    // of frames and adds the counts.
    ASSERT_TRUE(dsp::denoise::CopyDenoise(to, b, true));
    EXPECT_FLOAT_EQ(to.noisePrint[0][7], 4.0f); // (10 x 1 + 30 x 5) / 40
    EXPECT_EQ(to.frames[0], 40);
    dsp::denoise::DENOISE other = b;
    other.sampleRate = 44100;
    // Prints at different rates cannot be merged, but a replacement takes the new rate along with
    // the data.
    EXPECT_FALSE(dsp::denoise::CopyDenoise(to, other, true));
    EXPECT_TRUE(dsp::denoise::CopyDenoise(to, other, false));
    EXPECT_EQ(to.sampleRate, 44100);
}

TEST(AnalyzerRegistry, MakesTheBuiltInsAndWhatTestsAdd)
{
    const auto names = dsp::GetAnalyzerNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "Denoise.CaptureNoisePrint"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "DynamicNoiseRemoval.CaptureNoisePrint"), names.end());
    EXPECT_EQ(dsp::CreateAnalyzer("No.Such.Analyzer"), nullptr);
    // A name already taken is refused, and so is an empty one.
    EXPECT_FALSE(dsp::RegisterAnalyzer("Denoise.CaptureNoisePrint",
                                       [] { return std::make_unique<dsp::denoise::CaptureNoisePrint>(); }));
    EXPECT_FALSE(dsp::RegisterAnalyzer("", [] { return std::make_unique<dsp::denoise::CaptureNoisePrint>(); }));

    // A processor of the tests' own: halves every sample.
    struct Half : dsp::DSPProcess {
        std::string GetName() const override { return "Test.Half"; }
        bool Initialize(int, int) override { return true; }
        int64_t Process(const float* const* in, int64_t n, float* const* out) override
        {
            for (int64_t i = 0; i < n; ++i)
                out[0][i] = in[0][i] * 0.5f;
            return n;
        }
        int64_t Finish(float* const*, int64_t) override { return 0; }
    };
    EXPECT_TRUE(dsp::RegisterProcess("Test.Half", [] { return std::make_unique<Half>(); }));
    EXPECT_FALSE(dsp::RegisterProcess("Test.Half", [] { return std::make_unique<Half>(); }));
    auto process = dsp::CreateProcess("Test.Half");
    ASSERT_TRUE(process);
    const float in[] = {1.0f, -0.5f};
    float out[2] = {};
    const float* ins[] = {in};
    float* outs[] = {out};
    EXPECT_EQ(process->Process(ins, 2, outs), 2);
    EXPECT_EQ(out[1], -0.25f);
    EXPECT_EQ(dsp::CreateProcess("Test.Missing"), nullptr);
}

TEST(SpectralGate, LowersNoiseBelowTheModelKeepsAToneAndKeepsTheLength)
{
    const int rate = 48000;
    auto learn = dsptest::Gaussian(rate * 5, 0.01, 21u);
    auto dynamic = RunAnalyzer(dsp::dnz::kDNZNoisePrintName, {learn}, rate);
    const auto& m = dynamic_cast<dsp::dnz::DNZNoisePrint&>(*dynamic).GetParam().channel[0];

    // Fresh noise of the same kind, then a loud tone over it.
    auto x = dsptest::Gaussian(rate * 4 + 333, 0.01, 22u);
    // The tone is made for the whole length but added only from second 2 on, so its phase at each
    // index is known when the output is compared with it.
    const auto tone = dsptest::Sine(int64_t(x.size()), 1000.0, rate, 0.3);
    for (size_t i = size_t(rate) * 2; i < x.size(); ++i)
        x[i] += tone[i];

    dsp::dnz::SpectralGateSettings settings;
    settings.sampleRate = rate;
    settings.reductionDb = 30.0;
    // The gate gets a bare pointer per channel and one length for the table, rows times bins. The
    // table belongs to the analyzer held by `dynamic`.
    const float* model[] = {m.Data()};
    dsp::dnz::SpectralGate gate(settings, model, 1, int64_t(m.bins) * m.spectra);
    ASSERT_TRUE(gate.IsValid());
    std::vector<float> out;
    // The gate hands its output to this callback, during Process and again from Finish. It may
    // come in other sizes than the input, so only the total is compared with x.size().
    auto sink = [&](const float* const* ch, int64_t n) { out.insert(out.end(), ch[0], ch[0] + n); };
    for (size_t at = 0; at < x.size(); at += 3000) {
        const float* ch[] = {x.data() + at};
        ASSERT_TRUE(gate.Process(ch, int64_t(std::min<size_t>(3000, x.size() - at)), sink));
    }
    ASSERT_TRUE(gate.Finish(sink));
    ASSERT_EQ(out.size(), x.size());

    auto rms = [](const float* p, size_t n) {
        double s = 0.0;
        for (size_t i = 0; i < n; ++i)
            s += double(p[i]) * p[i];
        return std::sqrt(s / double(n));
    };
    // The noise alone (away from the edges) is lowered by most of the reduction.
    const size_t quiet = size_t(rate) / 2, span = size_t(rate);
    // Asks for 20 dB of the 30 dB that was set.
    EXPECT_LT(Db(rms(out.data() + quiet, span)), Db(rms(x.data() + quiet, span)) - 20.0);
    // The tone passes: its level and its shape, sample by sample.
    const size_t loud = size_t(rate) * 3;
    EXPECT_NEAR(Db(rms(out.data() + loud, span)), Db(rms(x.data() + loud, span)), 0.5);
    double error = 0.0;
    for (size_t i = loud; i < loud + span; ++i)
        error = std::max(error, double(std::abs(out[i] - tone[i])));
    // The comparison is with the clean tone, so noise left over counts as error. Untouched noise
    // of RMS 0.01 would be expected to pass 0.03 somewhere in 48000 samples, so the noise beside
    // the tone must be lowered too.
    EXPECT_LT(error, 0.03);

    const float* none[] = {nullptr};
    EXPECT_FALSE(dsp::dnz::SpectralGate(settings, none, 1, int64_t(m.bins)).IsValid());
    // A table length that is not a whole number of rows is refused, as are a null model above and
    // a negative reduction below.
    EXPECT_FALSE(dsp::dnz::SpectralGate(settings, model, 1, int64_t(m.bins) + 1).IsValid());
    settings.reductionDb = -1.0;
    EXPECT_FALSE(dsp::dnz::SpectralGate(settings, model, 1, int64_t(m.bins)).IsValid());
}

} // namespace

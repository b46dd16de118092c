/*
 * Runs the band splitter and the click detector on synthetic signals whose right answers are known
 * beforehand. The splitter tests check that the bands add up to the input, how far a sine leaks
 * into the wrong band, that chunked filtering matches the whole split, and which splits are
 * refused. The click tests plant clicks at known places and feed every channel through its own
 * scanner in chunks. One threshold is then worked out from all the scanners together and handed
 * back to each for detection, so the scanners must be finished first and kept alive afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Signals.h"
#include "zvaudiodsp/BandSplitter.h"
#include "zvaudiodsp/ClickDetector.h"

namespace {

using dsptest::Db;

// Covers the samples from `from` up to but not including `to`. The range must not be empty, since
// its length is the divisor.
double Rms(const std::vector<float>& x, size_t from, size_t to)
{
    double s = 0.0;
    for (size_t i = from; i < to; ++i)
        s += double(x[i]) * x[i];
    return std::sqrt(s / double(to - from));
}

TEST(BandSplitter, BandsAddUpToTheInput)
{
    const int rate = 48000;
    auto x = dsptest::Gaussian(rate * 2, 0.2, 3u);
    // A single tall spike on the noise holds energy at all frequencies at once, so it reaches
    // every band.
    x[1000] = 0.9f;
    struct Case {
        std::vector<double> crossovers;
    };
    for (const Case& c : {Case{{1000.0}}, Case{{200.0, 2000.0}}, Case{{100, 300, 800, 2000, 5000, 9000, 16000}}}) {
        std::vector<std::vector<float>> bands;
        ASSERT_EQ(dsp::SplitIntoBands(x.data(), int64_t(x.size()), rate, c.crossovers, bands), dsp::BandSplitError::None);
        ASSERT_EQ(bands.size(), c.crossovers.size() + 1);
        // Tracks the largest error of any sample, because an average could hide a short fault
        // around the spike. The limit leaves room for the rounding of up to eight float bands.
        double worst = 0.0;
        for (size_t i = 0; i < x.size(); ++i) {
            double sum = 0.0;
            for (const auto& b : bands)
                sum += b[i];
            worst = std::max(worst, std::abs(sum - double(x[i])));
        }
        EXPECT_LT(worst, 1e-5) << c.crossovers.size() + 1 << " bands";
    }
}

TEST(BandSplitter, ZeroPhaseCrossoverIsHalfAndAnOctaveAwayIsFarDown)
{
    const int rate = 48000;
    const double crossover = 1000.0;
    struct Case {
        double frequency;
        size_t band;      // where the sine belongs
        double otherDb;   // the most the other band may keep, relative
    };
    // 500 Hz and 2000 Hz lie one octave below and above the crossover. The band where the sine
    // doesn't belong may keep -24 dB of it, about 6% of the amplitude.
    for (const Case& c : {Case{500.0, 0, -24.0}, Case{2000.0, 1, -24.0}}) {
        const auto x = dsptest::Sine(rate * 2, c.frequency, rate, 0.5);
        std::vector<std::vector<float>> bands;
        ASSERT_EQ(dsp::SplitIntoBands(x.data(), int64_t(x.size()), rate, {crossover}, bands), dsp::BandSplitError::None);
        // Measures the middle second of two, samples 24000 to 71999, so the filter's settling at
        // both ends stays out.
        const size_t a = size_t(rate) / 2, b = size_t(rate) * 3 / 2; // away from the edges
        EXPECT_LT(Db(Rms(bands[1 - c.band], a, b) / Rms(x, a, b)), c.otherDb) << c.frequency;
    }
    // At the crossover both bands hold half the amplitude, in phase with the input.
    const auto x = dsptest::Sine(rate * 2, crossover, rate, 0.5);
    std::vector<std::vector<float>> bands;
    ASSERT_EQ(dsp::SplitIntoBands(x.data(), int64_t(x.size()), rate, {crossover}, bands), dsp::BandSplitError::None);
    const size_t a = size_t(rate) / 2, b = size_t(rate) * 3 / 2;
    // Half the amplitude is 20 * log10(0.5), or -6.02 dB.
    EXPECT_NEAR(Db(Rms(bands[0], a, b) / Rms(x, a, b)), -6.02, 0.02);
    // A level alone wouldn't show a phase shift, so samples are compared directly. The sine
    // repeats every 48 samples and 97 is 2 * 48 + 1, so successive checks move one sample on
    // through the cycle and cover all of it.
    for (size_t i = a; i < b; i += 97)
        EXPECT_NEAR(bands[0][i], 0.5f * x[i], 1e-3);

    // A three-band split keeps a sine in the middle band an octave from both crossovers.
    const auto mid = dsptest::Sine(rate * 2, 1000.0, rate, 0.5);
    ASSERT_EQ(dsp::SplitIntoBands(mid.data(), int64_t(mid.size()), rate, {250.0, 4000.0}, bands), dsp::BandSplitError::None);
    EXPECT_LT(Db(Rms(bands[0], a, b) / Rms(mid, a, b)), -24.0);
    EXPECT_LT(Db(Rms(bands[2], a, b) / Rms(mid, a, b)), -24.0);
}

TEST(BandSplitter, StreamedInChunksEqualsTheWholeSplit)
{
    const int rate = 44100;
    const auto x = dsptest::Gaussian(30000, 0.2, 4u);
    std::vector<std::vector<float>> whole;
    ASSERT_EQ(dsp::SplitIntoBands(x.data(), int64_t(x.size()), rate, {700.0}, whole), dsp::BandSplitError::None);
    // One filter object serves both passes and carries its state over the chunk borders. The
    // forward pass must therefore run from first chunk to last, and the backward pass, which
    // undoes the phase shift, from last to first.
    dsp::ZeroPhaseLowPass filter(700.0, rate);
    std::vector<float> forward(x.size()), low(x.size());
    const size_t chunk = 4096;
    for (size_t at = 0; at < x.size(); at += chunk)
        filter.Forward(x.data() + at, int64_t(std::min(chunk, x.size() - at)), forward.data() + at);
    // Start of the final, shorter chunk: 29999 / 4096 is 7, so it begins at 28672 and holds 1328
    // samples.
    const size_t last = (x.size() - 1) / chunk * chunk;
    // Counts down through every index and acts on multiples of the chunk size. The test comes
    // before the decrement, so the unsigned index reaches 0 without wrapping round.
    for (size_t at = last + chunk; at-- > 0;) {
        if (at % chunk)
            continue;
        filter.Backward(forward.data() + at, int64_t(std::min(chunk, x.size() - at)), low.data() + at);
    }
    // Exact equality, with no tolerance: cutting the signal into chunks may not change even the
    // rounding.
    for (size_t i = 0; i < x.size(); i += 13)
        ASSERT_EQ(low[i], whole[0][i]);
}

TEST(BandSplitter, BadSplitsFailClearly)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int bands;
        std::vector<double> crossovers;
        dsp::BandSplitError expected;
    };
    // The rows with one and nine bands have the matching number of crossovers, so the band count
    // is all that is wrong. Both ends of the frequency range are excluded, and crossovers must
    // rise strictly, so two equal ones fail. NaN needs its own row because comparisons such as `<=
    // 0` are false for it.
    const Case cases[] = {
        {1, {}, dsp::BandSplitError::BandCount},
        {9, {1, 2, 3, 4, 5, 6, 7, 8}, dsp::BandSplitError::BandCount},
        {3, {1000.0}, dsp::BandSplitError::CrossoverCount},
        {2, {0.0}, dsp::BandSplitError::CrossoverRange},
        {2, {24000.0}, dsp::BandSplitError::CrossoverRange}, // half of 48 kHz
        {2, {nan}, dsp::BandSplitError::CrossoverRange},
        {3, {2000.0, 1000.0}, dsp::BandSplitError::CrossoverOrder},
        {3, {1000.0, 1000.0}, dsp::BandSplitError::CrossoverOrder},
        {8, {100, 200, 400, 800, 1600, 3200, 6400}, dsp::BandSplitError::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dsp::CheckBandSplit(c.bands, c.crossovers, 48000), c.expected) << c.bands;
        EXPECT_NE(std::string(dsp::BandSplitErrorText(c.expected)), "");
    }
    // Starts with three entries, so finding it empty shows that a refused split clears the output
    // and leaves no stale bands.
    std::vector<std::vector<float>> bands(3);
    const float x[4] = {};
    EXPECT_EQ(dsp::SplitIntoBands(x, 4, 48000, {30000.0}, bands), dsp::BandSplitError::CrossoverRange);
    EXPECT_TRUE(bands.empty());
}

// Ten clicks of both signs on noise under a tone, at known places.
std::vector<int64_t> AddClicks(std::vector<float>& x, unsigned seed)
{
    std::vector<int64_t> at;
    for (int i = 0; i < 10; ++i) {
        // The last click lies at 413399 plus seed % 97, and nothing checks the length, so the
        // signal must be longer; ten seconds at 48 kHz give 480000 samples.
        const int64_t p = 20000 + int64_t(i) * 43711 + int64_t(seed % 97);
        // Even clicks are positive and grow from 0.3 to 0.46; odd ones are negative and shrink
        // from -0.23 to -0.07. The weakest is still 14 times the 0.005 used for the noise.
        x[size_t(p)] += (i % 2 ? -0.25f : 0.3f) + 0.02f * float(i);
        at.push_back(p);
    }
    return at;
}

std::vector<float> NoiseAndTone(int rate, int seconds, unsigned seed)
{
    auto x = dsptest::Gaussian(int64_t(rate) * seconds, 0.005, seed);
    // The tone, at 0.4, is far louder than the weakest click, so the detector can't succeed by
    // looking at plain sample height.
    const auto tone = dsptest::Sine(int64_t(x.size()), 440.0, rate, 0.4);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += tone[i];
    return x;
}

// Scanners are appended to the caller's vector, which owns them; the levels are worked out through
// plain pointers. Callers that index from 0 must pass an empty vector.
dsp::clicks::ClickLevels ScanClicks(const std::vector<std::vector<float>>& channels,
                                   std::vector<std::unique_ptr<dsp::clicks::ClickScanner>>& scanners)
{
    std::vector<const dsp::clicks::ClickScanner*> all;
    for (const auto& x : channels) {
        scanners.push_back(std::make_unique<dsp::clicks::ClickScanner>());
        for (size_t at = 0; at < x.size(); at += 5000)
            scanners.back()->Process(x.data() + at, int64_t(std::min<size_t>(5000, x.size() - at)));
        // Called once after the last chunk and before the levels are sought, so that the end of
        // the signal is included.
        scanners.back()->Finish();
        all.push_back(scanners.back().get());
    }
    return dsp::clicks::FindClickLevels(all);
}

TEST(ClickDetector, TheFoundThresholdDetectsJustTheClicks)
{
    const int rate = 48000;
    // The second channel gets no clicks but shares the threshold, so it shows whether the common
    // level raises false alarms there.
    std::vector<std::vector<float>> channels = {NoiseAndTone(rate, 10, 1u), NoiseAndTone(rate, 10, 2u)};
    const auto left = AddClicks(channels[0], 1u);
    std::vector<std::unique_ptr<dsp::clicks::ClickScanner>> scanners;
    const dsp::clicks::ClickLevels levels = ScanClicks(channels, scanners);
    EXPECT_EQ(levels.clickCount, 10);
    // 0.005 is about -46 dB. The floor must follow the noise and not the much louder tone.
    EXPECT_NEAR(levels.floorDb, Db(0.005), 3.0);
    const auto found = scanners[0]->Detect(levels.thresholdDb);
    // Stops the test on a wrong count, since the loop below indexes both lists together. Both run
    // in time order, so entries pair up by index.
    ASSERT_EQ(found.size(), left.size());
    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_NEAR(double(found[i]), double(left[i]), 2.0);
    EXPECT_TRUE(scanners[1]->Detect(levels.thresholdDb).empty());
}

TEST(ClickDetector, NoClicksAreFoundWhereThereAreNone)
{
    const int rate = 48000;
    for (unsigned seed : {5u, 6u, 7u}) {
        std::vector<std::vector<float>> channels = {NoiseAndTone(rate, 10, seed)};
        std::vector<std::unique_ptr<dsp::clicks::ClickScanner>> scanners;
        const dsp::clicks::ClickLevels levels = ScanClicks(channels, scanners);
        EXPECT_EQ(levels.clickCount, 0) << seed;
        EXPECT_TRUE(scanners[0]->Detect(levels.thresholdDb).empty()) << seed;
    }
    // Digital silence, and clicks on a clean tone where nothing else rises above the floor.
    std::vector<std::unique_ptr<dsp::clicks::ClickScanner>> scanners;
    EXPECT_EQ(ScanClicks({std::vector<float>(48000, 0.0f)}, scanners).clickCount, 0);
    auto clean = dsptest::Sine(48000 * 10, 440.0, 48000, 0.4);
    const auto at = AddClicks(clean, 3u);
    // Drops the scanner of the silent signal; otherwise scanners[0] below would still be that one.
    scanners.clear();
    const auto levels = ScanClicks({clean}, scanners);
    EXPECT_EQ(levels.clickCount, 10);
    EXPECT_EQ(scanners[0]->Detect(levels.thresholdDb).size(), at.size());
}

} // namespace

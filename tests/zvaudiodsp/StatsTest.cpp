#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "DetectorPeak.h"
#include "Signals.h"
#include "zvaudiodsp/StatData.h"
#include "zvaudiodsp/Stats.h"

namespace {

using dsptest::Sine;

struct Options {
    bool squareReference = true;
    double windowMs = 50.0;
    bool accountForDC = false;
    double dc = 0.0;
    int block = 4096;
    bool loudness = true;
};

// One engine over the whole signal, fed in blocks as a caller would.
dsp::StatData Measure(const std::vector<float>& x, int rate, const Options& o = {})
{
    dsp::Stats stats;
    stats.SetRMSHasSquareWaveAsReference(o.squareReference);
    stats.SetSampleRate(rate);
    EXPECT_TRUE(stats.SetRMSWindowWidth(o.windowMs));
    stats.SetDC(o.dc);
    stats.SetAccountForDC(o.accountForDC);
    stats.SetBitsPerSample(32);
    stats.SetMaxBlockSize(o.block);
    stats.SetLoudnessAndTruePeak(o.loudness);
    stats.Initialize();
    for (size_t i = 0; i < x.size(); i += size_t(o.block)) {
        const int n = int(std::min(x.size() - i, size_t(o.block)));
        EXPECT_EQ(stats.Process(x.data() + i, n), 0);
    }
    dsp::StatData data;
    stats.GetData(&data);
    stats.Deinitialize();
    return data;
}

TEST(Stats, FullScaleSineReadsItsReferenceLevels)
{
    const auto x = Sine(48000, 1000.0, 48000, 1.0);
    Options square;
    square.squareReference = true;
    Options sine;
    sine.squareReference = false;
    const dsp::StatData a = Measure(x, 48000, square);
    const dsp::StatData b = Measure(x, 48000, sine);
    EXPECT_NEAR(a.totalRMSAmplitude, -3.01, 0.005);
    EXPECT_NEAR(a.averageRMSAmplitude, -3.01, 0.005);
    EXPECT_NEAR(a.minRMSAmplitude, -3.01, 0.005);
    EXPECT_NEAR(a.maxRMSAmplitude, -3.01, 0.005);
    EXPECT_NEAR(b.totalRMSAmplitude, 0.0, 0.005);
    EXPECT_NEAR(b.maxRMSAmplitude, 0.0, 0.005);
    EXPECT_NEAR(a.peakAmplitude, 0.0, 0.001);
    EXPECT_NEAR(a.maxSampleValue, 1.0f, 1e-6);
    EXPECT_NEAR(a.minSampleValue, -1.0f, 1e-6);
    EXPECT_TRUE(a.IsValid());
}

TEST(Stats, AWindowWiderThanAnyRangeIsOneWindowOverIt)
{
    // Loud, then quiet: windows of 50 ms tell them apart, one window over everything does not.
    auto x = Sine(48000, 1000.0, 48000, 0.5);
    const auto quiet = Sine(48000, 1000.0, 48000, 0.01);
    x.insert(x.end(), quiet.begin(), quiet.end());
    EXPECT_GT(Measure(x, 48000).dynamicRange, 30.0);
    for (const double width : {1e9, 1e30, 1e300}) {
        SCOPED_TRACE(width);
        Options o;
        o.windowMs = width;
        const dsp::StatData one = Measure(x, 48000, o);
        EXPECT_DOUBLE_EQ(one.maxRMSAmplitude, one.totalRMSAmplitude);
        EXPECT_DOUBLE_EQ(one.minRMSAmplitude, one.totalRMSAmplitude);
        EXPECT_EQ(one.maxRMSAmplitudePosition, 0);
    }
}

TEST(Stats, WithoutLoudnessAndTruePeakTheOtherFiguresStayTheSame)
{
    auto x = Sine(96000, 997.0, 48000, 0.7);
    x[50000] = -0.95f;
    Options o;
    o.accountForDC = true;
    const dsp::StatData all = Measure(x, 48000, o);
    o.loudness = false;
    const dsp::StatData some = Measure(x, 48000, o);
    EXPECT_GT(all.loudness, dsp::kSilenceDb);
    EXPECT_EQ(some.loudness, dsp::kSilenceDb);
    EXPECT_EQ(some.perceivedLoudness, dsp::kSilenceDb);
    EXPECT_EQ(some.ituTruePeak, float(dsp::kSilenceDb));
    EXPECT_EQ(some.truePeakPosition, some.peakAmplitudePosition);
    EXPECT_EQ(some.peakAmplitude, all.peakAmplitude);
    EXPECT_EQ(some.peakAmplitudePosition, 50000);
    EXPECT_EQ(some.totalRMSAmplitude, all.totalRMSAmplitude);
    EXPECT_EQ(some.minRMSAmplitude, all.minRMSAmplitude);
    EXPECT_EQ(some.maxRMSAmplitudePosition, all.maxRMSAmplitudePosition);
    EXPECT_EQ(some.dcOffset, all.dcOffset);
    EXPECT_EQ(some.measuredBitDepth, all.measuredBitDepth);
    EXPECT_EQ(some.magnitudeHistogram, all.magnitudeHistogram);
    EXPECT_EQ(some.sampleCount, all.sampleCount);
}

TEST(Stats, HistogramValueIsThePercentOfSamplesInALevelRange)
{
    // A square wave of amplitude 0.5 (-6.02 dB) lies wholly in the half-decibel bin below -6.
    std::vector<float> square(9600);
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 24) % 2 ? 0.5f : -0.5f;
    const dsp::StatData a = Measure(square, 48000);
    EXPECT_DOUBLE_EQ(a.GetHistogramValue(-6.5, -6.0), 100.0);
    EXPECT_DOUBLE_EQ(a.GetHistogramValue(-6.0, -5.5), 0.0);
    EXPECT_DOUBLE_EQ(a.GetHistogramValue(-7.0, -6.5), 0.0);
    // Half the samples at -20 dB, half at -40 dB; a range cutting a step counts its share.
    std::vector<float> two(9600, 0.1f);
    std::fill(two.begin(), two.begin() + 4800, 0.01f);
    const dsp::StatData b = Measure(two, 48000);
    EXPECT_NEAR(b.GetHistogramValue(-20.5, -19.5), 50.0, 1e-9);
    EXPECT_NEAR(b.GetHistogramValue(-40.5, -39.5), 50.0, 1e-9);
    EXPECT_NEAR(b.GetHistogramValue(-180.0, 10.0), 100.0, 1e-9);
    EXPECT_DOUBLE_EQ(b.GetHistogramValue(-6.0, -6.5), 0.0);
    EXPECT_DOUBLE_EQ(dsp::StatData().GetHistogramValue(-180.0, 10.0), 0.0);
}

TEST(Stats, DynamicRangeSpansTheLoudestAndQuietestWindows)
{
    // One second at -6 dB, one at -26 dB (square-wave reference: a sine reads 3 dB lower each).
    auto x = Sine(48000, 1000.0, 48000, std::pow(10.0, -6.0 / 20.0));
    const auto quiet = Sine(48000, 1000.0, 48000, std::pow(10.0, -26.0 / 20.0));
    x.insert(x.end(), quiet.begin(), quiet.end());
    const dsp::StatData a = Measure(x, 48000);
    EXPECT_NEAR(a.dynamicRange, 20.0, 0.1);
    EXPECT_NEAR(a.dynamicRangeUsed, 20.0, 0.1);
    // Digital silence widens the range over all windows, not the range used.
    x.insert(x.end(), 48000, 0.0f);
    const dsp::StatData b = Measure(x, 48000);
    EXPECT_NEAR(b.dynamicRange, b.maxRMSAmplitude - dsp::kSilenceDb, 1e-9);
    EXPECT_NEAR(b.dynamicRangeUsed, 20.0, 0.1);
    EXPECT_DOUBLE_EQ(Measure(std::vector<float>(4800, 0.0f), 48000).dynamicRangeUsed, 0.0);
}

TEST(Stats, DCOffsetIsPercentAndCanBeRemovedFromTheRMSInOneRead)
{
    auto x = Sine(48000, 440.0, 48000, 0.5);
    for (auto& v : x)
        v += 0.25f;
    Options plain;
    const dsp::StatData withDC = Measure(x, 48000, plain);
    EXPECT_NEAR(withDC.dcOffset, 25.0, 0.01);
    // Mean square with the offset: 0.125 + 0.0625.
    EXPECT_NEAR(withDC.totalRMSAmplitude, 10.0 * std::log10(0.1875), 0.01);

    Options account;
    account.accountForDC = true;
    const dsp::StatData removed = Measure(x, 48000, account);
    EXPECT_NEAR(removed.totalRMSAmplitude, 10.0 * std::log10(0.125), 0.01);
    EXPECT_NEAR(removed.maxRMSAmplitude, 10.0 * std::log10(0.125), 0.02);

    // The two-pass form (the DC of a first pass given back) measures the same.
    Options given;
    given.dc = withDC.dcOffset;
    const dsp::StatData twoPass = Measure(x, 48000, given);
    EXPECT_NEAR(twoPass.totalRMSAmplitude, removed.totalRMSAmplitude, 1e-9);
    EXPECT_NEAR(twoPass.minRMSAmplitude, removed.minRMSAmplitude, 1e-9);
}

TEST(Stats, BitDepthIsTheFewestBitsThatHoldEverySample)
{
    struct Case {
        int bits;
        int expected;
    };
    // Samples on the grid of a given integer format, and float noise needing all 32.
    for (const Case c : {Case{8, 8}, Case{16, 16}, Case{24, 24}}) {
        auto x = dsptest::Noise(20000, 0.3, 7u);
        const double scale = std::ldexp(1.0, c.bits - 1);
        for (auto& v : x)
            v = float(std::round(double(v) * scale) / scale);
        x[5] = 1.0f; // full scale itself does not need more bits
        EXPECT_EQ(Measure(x, 48000).measuredBitDepth, c.expected) << c.bits;
    }
    auto fine = dsptest::Noise(2000, 0.3, 8u);
    fine[3] = 1e-12f;
    EXPECT_EQ(Measure(fine, 48000).measuredBitDepth, 32);
    // One sample finer than that anywhere among many blocks of 16-bit samples: first, in the middle
    // of a block (the rest of it on the grid), last.
    auto grid = dsptest::Noise(48000, 0.3, 9u);
    for (auto& v : grid)
        v = float(std::round(double(v) * 32768.0) / 32768.0);
    ASSERT_EQ(Measure(grid, 48000).measuredBitDepth, 16);
    for (const size_t at : {size_t(0), size_t(4096 + 17), grid.size() - 1}) {
        auto x = grid;
        x[at] = 1e-12f;
        EXPECT_EQ(Measure(x, 48000).measuredBitDepth, 32) << at;
    }
    EXPECT_EQ(Measure(std::vector<float>(100, 0.0f), 48000).measuredBitDepth, 0);
}

TEST(Stats, SilenceReadsMinus300AndNeverInfinity)
{
    const dsp::StatData d = Measure(std::vector<float>(10000, 0.0f), 44100);
    for (double v : {d.peakAmplitude, d.minRMSAmplitude, d.maxRMSAmplitude, d.averageRMSAmplitude,
                     d.totalRMSAmplitude, d.loudness, d.perceivedLoudness, double(d.ituTruePeak)})
        EXPECT_EQ(v, dsp::kSilenceDb);
    EXPECT_EQ(d.dcOffset, 0.0);
    EXPECT_EQ(d.GetClippingPercent(100.0), 0.0f);
    dsp::StatData empty;
    dsp::Stats never;
    never.GetData(&empty);
    EXPECT_FALSE(empty.IsValid());
}

TEST(Stats, PositionsOfPeakExtremesAndRMSWindows)
{
    auto x = Sine(96000, 100.0, 48000, 0.1);
    x[30000] = 0.9f;
    x[30001] = -0.95f;
    for (int i = 60000; i < 62400; ++i) // one 50 ms window of silence
        x[size_t(i)] = 0.0f;
    const dsp::StatData d = Measure(x, 48000);
    EXPECT_EQ(d.maxSampleValuePosition, 30000);
    EXPECT_EQ(d.minSampleValuePosition, 30001);
    EXPECT_EQ(d.peakAmplitudePosition, 30001);
    EXPECT_NEAR(d.peakAmplitude, dsptest::Db(0.95), 1e-4);
    EXPECT_EQ(d.minRMSAmplitudePosition, 60000);
    EXPECT_EQ(d.minRMSAmplitude, dsp::kSilenceDb);
    EXPECT_EQ(d.maxRMSAmplitudePosition, 28800); // the window holding the two spikes

    dsp::StatData moved = d;
    moved.OffsetPositions(48000);
    EXPECT_EQ(moved.peakAmplitudePosition, 78001);
    EXPECT_EQ(moved.minRMSAmplitudePosition, 108000);
}

TEST(Stats, ClippedSamplesAreCountedExactlyAndTheirListIsBounded)
{
    std::vector<float> x(50000, 0.1f);
    for (size_t i = 0; i < 12000; ++i)
        x[i * 4] = (i % 2) ? -1.0f : dsp::kClipLevel;
    x[1] = std::nextafter(dsp::kClipLevel, 0.0f); // just below: not clipped
    const dsp::StatData d = Measure(x, 48000);
    EXPECT_EQ(d.possiblyClippedSamples, 12000);
    ASSERT_EQ(d.possiblyClippedSamplesPositions.size(), dsp::kMaxClippedPositions);
    EXPECT_EQ(d.possiblyClippedSamplesPositions.front(), 0);
    EXPECT_EQ(d.possiblyClippedSamplesPositions.back(), int64_t(dsp::kMaxClippedPositions - 1) * 4);
    // The histogram agrees with the count at 0 dB and sees the rest reach the clip level
    // after the right gains.
    EXPECT_NEAR(d.GetClippingPercent(0.0), 100.0 * 12000 / 50000, 1e-4);
    EXPECT_NEAR(d.GetClippingPercent(dsptest::Db(dsp::kClipLevel / 0.1) + 0.01), 100.0, 1e-3);
    EXPECT_NEAR(d.GetClippingPercent(dsptest::Db(dsp::kClipLevel / 0.1) - 0.1), 100.0 * 12001 / 50000, 1e-3);
    EXPECT_EQ(d.GetClippingPercent(-1.0), 0.0f);
}

TEST(Stats, RejectsWhatItCannotMeasure)
{
    dsp::Stats stats;
    float one = 0.5f;
    EXPECT_EQ(stats.Process(&one, 1), -1); // not initialized
    EXPECT_FALSE(stats.SetRMSWindowWidth(0.0));
    EXPECT_FALSE(stats.SetRMSWindowWidth(-3.0));
    stats.SetMaxBlockSize(16);
    stats.Initialize();
    std::vector<float> block(17, 0.1f);
    EXPECT_EQ(stats.Process(block.data(), 17), -1);
    EXPECT_EQ(stats.Process(nullptr, 4), -1);
    EXPECT_EQ(stats.Process(block.data(), 16), 0);
    stats.GetData(nullptr);
}

TEST(Stats, PiecesJoinedEqualOneEngineOverTheRange)
{
    const int rate = 48000;
    auto x = dsptest::Gaussian(rate * 7 + 1234, 0.2, 11u);
    const auto tone = Sine(int64_t(x.size()), 997.0, rate, 0.5);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += tone[i];
    x[100000] = 1.5f;
    Options o;
    o.windowMs = 37.0; // windows straddle the cuts
    o.accountForDC = true;
    const dsp::StatData whole = Measure(x, rate, o);

    auto make = [&](int64_t start, int64_t stop) {
        auto s = std::make_unique<dsp::Stats>();
        s->SetRMSHasSquareWaveAsReference(true);
        s->SetSampleRate(rate);
        s->SetRMSWindowWidth(o.windowMs);
        s->SetAccountForDC(true);
        s->SetRangeOffset(start);
        s->Initialize();
        if (start > 0) {
            const int64_t from = std::max<int64_t>(0, start - rate);
            s->Prime(x.data() + from, int(start - from));
        }
        s->Process(x.data() + start, int(stop - start));
        if (stop < int64_t(x.size()))
            s->SetLookahead(x.data() + stop, int(std::min<int64_t>(64, int64_t(x.size()) - stop)));
        return s;
    };
    const int64_t cuts[] = {0, 100003, 150000, 250001, int64_t(x.size())};
    auto first = make(cuts[0], cuts[1]);
    for (int i = 1; i + 1 < 5; ++i)
        ASSERT_TRUE(first->Merge(*make(cuts[i], cuts[i + 1])));
    dsp::StatData joined;
    first->GetData(&joined);

    EXPECT_EQ(joined.sampleCount, whole.sampleCount);
    EXPECT_EQ(joined.peakAmplitudePosition, whole.peakAmplitudePosition);
    EXPECT_EQ(joined.minSampleValue, whole.minSampleValue);
    EXPECT_EQ(joined.maxSampleValuePosition, whole.maxSampleValuePosition);
    // Sums split at other places round differently, far below anything shown.
    EXPECT_NEAR(joined.totalRMSAmplitude, whole.totalRMSAmplitude, 1e-6);
    EXPECT_NEAR(joined.minRMSAmplitude, whole.minRMSAmplitude, 1e-6);
    EXPECT_EQ(joined.minRMSAmplitudePosition, whole.minRMSAmplitudePosition);
    EXPECT_NEAR(joined.averageRMSAmplitude, whole.averageRMSAmplitude, 1e-6);
    EXPECT_NEAR(joined.loudness, whole.loudness, 1e-6);
    EXPECT_NEAR(joined.perceivedLoudness, whole.perceivedLoudness, 1e-6);
    EXPECT_NEAR(joined.ituTruePeak, whole.ituTruePeak, 1e-5);
    EXPECT_EQ(joined.truePeakPosition, whole.truePeakPosition);
    EXPECT_EQ(joined.possiblyClippedSamples, whole.possiblyClippedSamples);
    EXPECT_EQ(joined.magnitudeHistogram, whole.magnitudeHistogram);

    // A piece that does not start where the other ends is refused.
    auto a = make(0, 1000);
    EXPECT_FALSE(a->Merge(*make(2000, 3000)));
}

} // namespace

namespace {

// A sum of sines, which can be evaluated between the samples too.
struct Tones {
    std::vector<double> hz, amplitude, phase;
    double At(double t, int rate) const
    {
        double v = 0.0;
        for (size_t k = 0; k < hz.size(); ++k)
            v += amplitude[k] * std::cos(2.0 * M_PI * hz[k] * t / rate + phase[k]);
        return v;
    }
};

// A tone faded in and out over a long stretch (which widens it by a few hertz only), and its
// band-limited peak, evaluated densely between the samples where the tone is whole.
struct FadedTones {
    static constexpr int kLength = 1536, kFade = 256;
    Tones tones;
    std::vector<float> samples;
    double peak = 0.0;

    FadedTones(Tones t, int rate) : tones(std::move(t)), samples(size_t(kLength))
    {
        for (int n = 0; n < kLength; ++n)
            samples[size_t(n)] = float(Fade(n) * tones.At(n, rate));
        for (int i = 0; i < (kLength - 1) * 256; ++i) {
            const double at = i / 256.0;
            peak = std::max(peak, std::fabs(Fade(at) * tones.At(at, rate)));
        }
    }
    static double Fade(double t)
    {
        const double edge = std::min(t, double(kLength - 1) - t);
        return edge >= kFade ? 1.0 : edge <= 0.0 ? 0.0 : 0.5 - 0.5 * std::cos(M_PI * edge / kFade);
    }
    double PeakDb() const { return 20.0 * std::log10(peak); }
};

} // namespace

// The meter reads the highest of four points a sample, as BS.1770 meters do: a tone's crest lies
// at most an eighth of a sample from the nearest point, which costs it at most cos(pi f / 4 rate),
// and up to 0.375 of the rate the interpolator is flat to 0.03 dB. So a tone there reads no higher
// than its band-limited peak and no lower than that less what the points can miss.
TEST(Stats, TruePeakOfAToneIsItsPeakLessAtMostWhatFourPointsASampleMiss)
{
    uint32_t seed = 777;
    const auto uniform = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24);
    };
    for (const int rate : {44100, 48000}) {
        for (int trial = 0; trial < 60; ++trial) {
            Tones tones;
            const double hz = (0.01 + 0.365 * uniform()) * rate;
            tones.hz.push_back(hz);
            tones.amplitude.push_back(0.2 + 0.6 * uniform());
            tones.phase.push_back(2.0 * M_PI * uniform());
            const FadedTones tone(tones, rate);
            const dsp::StatData d = Measure(tone.samples, rate);
            const double missed = 20.0 * std::log10(std::cos(M_PI * hz / (4.0 * rate)));
            EXPECT_LE(d.ituTruePeak, tone.PeakDb() + 0.03) << rate << " Hz, a tone at " << hz;
            EXPECT_GE(d.ituTruePeak, tone.PeakDb() + missed - 0.03) << rate << " Hz, a tone at " << hz;
        }
    }
}

// The limiter's detector reads what the meter need not: whatever the tones below 0.45 of the rate,
// within 0.1 dB of the band-limited peak between the samples, never more than a tenth low (a
// detector reading low lets a limiter's output pass its ceiling) nor high.
TEST(TruePeakDetector, IsWithinATenthOfADecibelOfTheBandLimitedPeak)
{
    uint32_t seed = 12345;
    const auto uniform = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24);
    };
    for (const int rate : {44100, 48000}) {
        for (int trial = 0; trial < 40; ++trial) {
            Tones tones;
            const int count = 1 + trial % 3;
            for (int k = 0; k < count; ++k) {
                tones.hz.push_back((0.3 + 0.15 * uniform()) * rate);
                tones.amplitude.push_back(0.2 + 0.3 * uniform());
                tones.phase.push_back(2.0 * M_PI * uniform());
            }
            const FadedTones faded(tones, rate);
            EXPECT_NEAR(hvtest::DetectorPeakDb(faded.samples), faded.PeakDb(), 0.1) << rate << " trial " << trial;
        }
    }
}

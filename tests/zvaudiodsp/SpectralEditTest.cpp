/*
 * Checks the short-time Fourier rendering, the region gains built on it, its streaming form and
 * the cell raster used as a mask, with synthetic tones and noise. Most tests go through Render,
 * which copies the input, lets RenderStft pull samples through a reader and push the edited range
 * into the copy, and checks the order of delivery on the way. The result is then judged by the
 * peak error against a reference, by the fitted level of a single tone, or by exact equality
 * outside the range. Masks are attached to a region by pointer, so each raster lives on the test's
 * stack until its last render is done.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "RenderTestSignals.h"
#include "Signals.h"
#include "zvaudiodsp/MixPaste.h"
#include "zvaudiodsp/spectral/CellRaster.h"
#include "zvaudiodsp/spectral/SpectralRegion.h"
#include "zvaudiodsp/spectral/Stft.h"
#include "zvcore/threads/ThreadPool.h"

namespace {

using dsp::spectral::CellRaster;
using dsp::spectral::FrameEdit;
using dsp::spectral::RegionGainEdit;
using dsp::spectral::RegionGains;
using dsp::spectral::SpectralRegion;
using dsptest::Db;
using Channels = std::vector<std::vector<float>>;

// Level fits its sine at this rate, so it suits only signals made at 48000 Hz. The frame size here
// is 2048, which puts the bins 48000 / 2048 = 23.4375 Hz apart.
constexpr int kRate = 48000;

// Renders [start, start + length) of `in` through `edit` and puts the result in place of that
// range of a copy; every sample the sink receives must lie in the range, once, in order.
Channels Render(const Channels& in, int rate, int64_t start, int64_t length, const FrameEdit& edit,
                const dsp::ScanControl& control = {})
{
    // Starting from a copy means the samples outside the range keep their exact input values
    // unless the sink is handed a position out there, which is what SameOutside relies on.
    Channels out = in;
    // One cursor per channel, because channels may be delivered interleaved. A gap or a repeat
    // fails the check in the sink, and a range that stops early or runs over fails the final check
    // against start + length.
    std::vector<int64_t> next(in.size(), start);
    dsp::spectral::StftSettings settings;
    settings.sampleRate = rate;
    settings.channelCount = int(in.size());
    settings.start = start;
    settings.length = length;
    // The length is taken from channel 0, so the input needs at least one channel and all channels
    // must be equally long.
    settings.sourceLength = int64_t(in[0].size());
    const bool ok = dsp::spectral::RenderStft(
        settings, edit,
        [&](int channel, int64_t position, int64_t count, float* to) {
            // Frames at the edges of the source reach beyond it, but the reader must not be asked
            // for that part: the renderer has to supply the silence itself.
            EXPECT_GE(position, 0);
            EXPECT_LE(position + count, int64_t(in[0].size()));
            std::copy_n(in[size_t(channel)].data() + position, count, to);
            return true;
        },
        [&](int channel, int64_t position, int64_t count, const float* samples) {
            EXPECT_EQ(position, next[size_t(channel)]);
            next[size_t(channel)] = position + count;
            std::copy_n(samples, count, out[size_t(channel)].data() + position);
            return true;
        },
        control);
    // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and so cannot
    // be used in a function that returns one.
    EXPECT_TRUE(ok);
    for (int64_t n : next)
        EXPECT_EQ(n, start + length);
    return out;
}

// The largest difference over [from, to) against the RMS of the reference there, in dB.
double ErrorDb(const std::vector<float>& x, const std::vector<float>& reference, int64_t from, int64_t to)
{
    // The error is a peak while the reference is an RMS, so a single bad sample is enough to fail
    // a test that an average would let pass. The range must not be empty and the reference must
    // not be silent in it, as both end up in a divisor.
    double error = 0.0, power = 0.0;
    for (int64_t i = from; i < to; ++i) {
        error = std::max(error, std::abs(double(x[size_t(i)]) - reference[size_t(i)]));
        power += double(reference[size_t(i)]) * reference[size_t(i)];
    }
    return Db(error / std::sqrt(power / double(to - from)));
}

// Looks at one frequency only, which lets a test follow one tone of a mix while the other is
// removed.
double Level(const std::vector<float>& x, int64_t from, int64_t to, double hz)
{
    return rendertest::FitSine(x.data() + from, size_t(to - from), hz, kRate).amplitude;
}

// Compares [0, start) and [end, size) bit for bit and says nothing about the range between. The
// second signal must be at least as long as the first.
bool SameOutside(const std::vector<float>& a, const std::vector<float>& b, int64_t start, int64_t end)
{
    return std::equal(a.begin(), a.begin() + start, b.begin()) && std::equal(a.begin() + end, a.end(), b.begin() + end);
}

// Every frame transformed and put back as it is.
FrameEdit TransformOnly()
{
    // The returned bins are not used. Asking for them is what sends the frame through the
    // transform and back, so the tests measure the round trip and not a plain copy.
    return [](dsp::spectral::Frame& frame) { frame.Bins(); };
}

// 500 Hz and 5 kHz at -12 dBFS each, three seconds; the edits cover the middle second.
struct TwoTones : ::testing::Test {
    // The range is [48000, 96000) of 144000 samples. The full second on either side is far longer
    // than a frame, so frames that straddle an end of the range read real audio and not the
    // silence beyond the source.
    static constexpr int64_t kStart = kRate, kLength = kRate, kEnd = kStart + kLength;
    static constexpr double kAmplitude = 0.25;
    Channels in;

    void SetUp() override
    {
        auto low = dsptest::Sine(3 * kRate, 500.0, kRate, kAmplitude);
        const auto high = dsptest::Sine(3 * kRate, 5000.0, kRate, kAmplitude, 0.3);
        for (size_t i = 0; i < low.size(); ++i)
            low[i] += high[i];
        in = {low};
    }
    // A box over the whole range in time and the given band in frequency. Mask, inverse and log
    // rows keep their defaults; a test that sets a mask also sets its origin.
    SpectralRegion Band(double lowHz, double highHz) const
    {
        SpectralRegion r;
        r.start = kStart;
        r.length = kLength;
        r.lowHz = lowHz;
        r.highHz = highHz;
        return r;
    }
    // Level change of a tone over [from, to) against the input, dB.
    double Change(const std::vector<float>& out, double hz, int64_t from, int64_t to) const
    {
        // Both levels are fitted over the same window, so a bias of the fit that depends on the
        // window drops out of the ratio. Unchanged is 0 dB, and a removed tone is strongly
        // negative.
        return Db(Level(out, from, to, hz) / Level(in[0], from, to, hz));
    }
};

TEST(Stft, FrameSizeFollowsTheRate)
{
    // The sizes are powers of two that keep the frame's duration roughly constant: 2048 at 48000
    // Hz and 4096 at 96000 Hz both last 42.7 ms. The extremes show the limits, 256 for a rate of
    // 1000 and 16384 for 768000. A rate of zero or below gives 0, not the lower limit.
    const struct {
        int rate, size;
    } cases[] = {{44100, 2048}, {48000, 2048}, {32000, 1024}, {22050, 1024}, {88200, 4096}, {96000, 4096},
                 {192000, 8192}, {8000, 256}, {1000, 256}, {768000, 16384}, {0, 0}, {-5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(dsp::spectral::StftFrameSize(c.rate), c.size) << c.rate;
    // The hop is a quarter of the frame, so a sample well inside the source is covered by four
    // frames.
    EXPECT_EQ(dsp::spectral::StftHop(2048), 512);
}

TEST(Stft, TransformedFramesGiveTheInputBackAtEveryRateAndCut)
{
    zvcore::threads::ThreadPool pool(4, "stft-test");
    for (int rate : {44100, 48000, 96000, 22050}) {
        // The extra 777 samples keep the end off the hop grid. At 48000 Hz the length is 96777,
        // which is 189 hops of 512 plus 9 samples, so the last partial hop is tested as well.
        const int64_t n = rate * 2 + 777;
        const Channels in = {dsptest::Noise(n, 0.3, 1), dsptest::Sine(n, 997.0, rate, 0.8)};
        // The whole source (its edges read silence), and a range inside it.
        for (const auto& [start, length] : {std::pair<int64_t, int64_t>{0, n}, {rate / 3 + 5, rate}}) {
            const Channels serial = Render(in, rate, start, length, TransformOnly());
            dsp::ScanControl parallel;
            parallel.parallelFor = dsp::MakeParallelFor(pool);
            // Renders the same range with the work spread over four threads. Float addition
            // depends on its order, so the exact comparison below holds only if overlapping frames
            // are summed in the same order however the work is divided.
            const Channels cut = Render(in, rate, start, length, TransformOnly(), parallel);
            for (size_t c = 0; c < in.size(); ++c) {
                EXPECT_LT(ErrorDb(serial[c], in[c], start, start + length), -120.0) << rate << " channel " << c;
                EXPECT_EQ(serial[c], cut[c]) << "the result depends on how the work is cut";
            }
        }
    }
}

TEST(Stft, GainsPerCellComeFromACallbackPerChannel)
{
    const Channels in = {dsptest::Sine(kRate, 5000.0, kRate, 0.5), dsptest::Sine(kRate, 5000.0, kRate, 0.5)};
    // Channel 1 loses everything above 1 kHz; channel 0's frames are left alone.
    const FrameEdit edit = dsp::spectral::GainEdit([](int channel, int64_t, float* gains, int bins) {
        // Returning false leaves the frame as it is, and the gains need not be filled in.
        // Returning true has them applied to the bins.
        if (channel == 0)
            return false;
        // Integer arithmetic gives 2048000 / 48000 = 42, so bins 0 to 41 are kept and the first
        // one silenced lies at about 984 Hz. The 5 kHz tone sits near bin 213, far from the step.
        const int cut = 1000 * 2048 / kRate;
        for (int k = 0; k < bins; ++k)
            gains[k] = k < cut ? 1.0f : 0.0f;
        return true;
    });
    const Channels out = Render(in, kRate, 0, kRate, edit);
    EXPECT_LT(ErrorDb(out[0], in[0], 0, kRate), -120.0);
    // A quarter of a second is left out at both ends. The tone starts and stops abruptly at the
    // edges of the source, which spreads some of its energy below the cut, where it is kept.
    EXPECT_LT(Db(Level(out[1], 12000, 36000, 5000.0) / 0.5), -100.0);
}

TEST(Stft, FailuresCancelAndProgress)
{
    const Channels in = {dsptest::Noise(4 * kRate, 0.1, 2)};
    // The sample rate and the start keep their defaults, which must be valid, as the first render
    // below succeeds with them.
    dsp::spectral::StftSettings settings;
    settings.channelCount = 1;
    settings.length = int64_t(in[0].size());
    settings.sourceLength = settings.length;
    auto reader = [&](int, int64_t position, int64_t count, float* to) {
        std::copy_n(in[0].data() + position, count, to);
        return true;
    };
    int64_t received = 0;
    // Counts samples only, into a variable shared with the checks, so it has to be set back to 0
    // before each render whose count matters.
    auto sink = [&](int, int64_t, int64_t count, const float*) {
        received += count;
        return true;
    };

    std::vector<double> progress;
    dsp::ScanControl control;
    control.progress = [&](double p) { progress.push_back(p); };
    ASSERT_TRUE(dsp::spectral::RenderStft(settings, TransformOnly(), reader, sink, control));
    EXPECT_EQ(received, settings.length);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0);

    // Cancelled after the first round: false, and only part of the range handed on.
    received = 0;
    int polls = 0;
    // The first two polls let the render go on and the third cancels it. The control still carries
    // the progress callback from the run above.
    control.isCancelled = [&] { return ++polls > 2; };
    EXPECT_FALSE(dsp::spectral::RenderStft(settings, TransformOnly(), reader, sink, control));
    EXPECT_LT(received, settings.length);

    // An empty edit is allowed, so the false in these two calls comes from the reader or the sink
    // and not from the missing edit.
    EXPECT_FALSE(dsp::spectral::RenderStft(settings, {}, [](int, int64_t, int64_t, float*) { return false; }, sink));
    EXPECT_FALSE(dsp::spectral::RenderStft(settings, {}, reader, [](int, int64_t, int64_t, const float*) { return false; }));
    // An edit that throws ends the render with its exception.
    EXPECT_THROW(dsp::spectral::RenderStft(settings, [](dsp::spectral::Frame&) { throw std::runtime_error("x"); },
                                           reader, sink),
                 std::runtime_error);

    // Each case starts again from the good settings, so just one field is wrong at a time and the
    // refusal can be put down to it.
    dsp::spectral::StftSettings bad = settings;
    bad.channelCount = 0;
    EXPECT_FALSE(dsp::spectral::RenderStft(bad, {}, reader, sink));
    bad = settings;
    bad.sampleRate = 0;
    EXPECT_FALSE(dsp::spectral::RenderStft(bad, {}, reader, sink));
    bad = settings;
    bad.start = -1;
    EXPECT_FALSE(dsp::spectral::RenderStft(bad, {}, reader, sink));
    bad = settings;
    // An empty range is not an error: the render succeeds and the sink gets no samples.
    bad.length = 0;
    received = 0;
    EXPECT_TRUE(dsp::spectral::RenderStft(bad, {}, reader, sink));
    EXPECT_EQ(received, 0);
}

// Long enough for the workers to reuse the pieces' room several times over.
TEST(Stft, WorkersHandOnInOrderAndEveryFailureEndsTheRender)
{
    zvcore::threads::ThreadPool pool(4, "stft-test");
    dsp::ScanControl workers;
    workers.parallelFor = dsp::MakeParallelFor(pool);
    const int64_t n = 25 * kRate + 333;
    const Channels in = {dsptest::Noise(n, 0.3, 3), dsptest::Sine(n, 440.0, kRate, 0.5)};
    const Channels serial = Render(in, kRate, 0, n, TransformOnly());
    std::vector<double> progress;
    // A copy, so that the renders further down, which use the plain control, do not add to the
    // progress list. The list has no lock, so the callback must not be called from two threads at
    // once.
    dsp::ScanControl reported = workers;
    reported.progress = [&](double p) { progress.push_back(p); };
    // The sink in Render expects each channel's samples in order, so this also checks that pieces
    // finished out of turn are held back until the ones before them are handed on.
    EXPECT_EQ(Render(in, kRate, 0, n, TransformOnly(), reported), serial);
    EXPECT_LT(ErrorDb(serial[1], in[1], 0, n), -120.0);
    ASSERT_GT(progress.size(), 2u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0);

    // Each failure somewhere in the middle: false (or the edit's exception), never a hang.
    dsp::spectral::StftSettings settings;
    settings.channelCount = 2;
    settings.length = n;
    settings.sourceLength = n;
    auto reader = [&](int c, int64_t position, int64_t count, float* to) {
        std::copy_n(in[size_t(c)].data() + position, count, to);
        return true;
    };
    auto sink = [](int, int64_t, int64_t, const float*) { return true; };
    // Sample 600166. Reading, writing and editing each work up to there, so the failure meets a
    // render with several pieces under way and not one that is just starting.
    const int64_t middle = n / 2;
    EXPECT_FALSE(dsp::spectral::RenderStft(
        settings, TransformOnly(),
        [&](int c, int64_t position, int64_t count, float* to) { return position < middle && reader(c, position, count, to); },
        sink, workers));
    EXPECT_FALSE(dsp::spectral::RenderStft(
        settings, TransformOnly(), reader, [&](int, int64_t position, int64_t, const float*) { return position < middle; },
        workers));
    EXPECT_THROW(dsp::spectral::RenderStft(
                     settings,
                     [&](dsp::spectral::Frame& frame) {
                         // The edit can run on a pool thread, where an exception that escapes the
                         // thread function would end the process. It has to be carried over to the
                         // thread that called RenderStft.
                         if (frame.Centre() > middle)
                             throw std::runtime_error("x");
                     },
                     reader, sink, workers),
                 std::runtime_error);
    // Atomic because several workers may poll at the same time. The first 40 polls pass and the
    // next one cancels, so the render must poll more than 40 times for this to hold.
    std::atomic<int> polls{0};
    dsp::ScanControl cancelled = workers;
    cancelled.isCancelled = [&] { return ++polls > 40; };
    EXPECT_FALSE(dsp::spectral::RenderStft(settings, TransformOnly(), reader, sink, cancelled));
}

TEST_F(TwoTones, SilenceOfABandRemovesItAndKeepsTheRest)
{
    // The gains are given as inside, then outside: 0 silences the band and 1 keeps the rest.
    const Channels out = Render(in, kRate, kStart, kLength, RegionGainEdit(Band(2000, 10000), kRate, {0.0f, 1.0f}));
    // The window is [60000, 84000). It stays 12000 samples, nearly six frames, away from the ends
    // of the range, where the edit fades, and it holds whole periods of both tones, 250 and 2500.
    const int64_t midFrom = kStart + kLength / 4, midTo = kEnd - kLength / 4;
    EXPECT_LT(Change(out[0], 5000.0, midFrom, midTo), -60.0);
    EXPECT_NEAR(Change(out[0], 500.0, midFrom, midTo), 0.0, 0.1);
    EXPECT_TRUE(SameOutside(out[0], in[0], kStart, kEnd));
}

TEST_F(TwoTones, InverseSilenceRemovesTheOtherFrequencies)
{
    SpectralRegion region = Band(2000, 10000);
    // The gains stay the same, 0 inside and 1 outside, but inside now means all frequencies except
    // 2 to 10 kHz. The tone that survives therefore changes.
    region.inverse = true;
    const Channels out = Render(in, kRate, kStart, kLength, RegionGainEdit(region, kRate, {0.0f, 1.0f}));
    const int64_t midFrom = kStart + kLength / 4, midTo = kEnd - kLength / 4;
    EXPECT_LT(Change(out[0], 500.0, midFrom, midTo), -60.0);
    EXPECT_NEAR(Change(out[0], 5000.0, midFrom, midTo), 0.0, 0.1);
    EXPECT_TRUE(SameOutside(out[0], in[0], kStart, kEnd));
}

TEST_F(TwoTones, AMaskOverHalfTheRangeActsOnlyOnItsCells)
{
    // Columns of 1024 samples from the range's start, 256 rows over 0 Hz to Nyquist; the first
    // half of the columns selects 2 to 10 kHz.
    const int32_t rows = 256;
    // 48000 / 1024 rounds down to 46 columns, so the raster covers 47104 samples and the last 896
    // of the range have no column.
    const int64_t columns = kLength / 1024;
    CellRaster mask(columns, rows, 1024);
    ASSERT_TRUE(mask.IsValid());
    // Selects columns 0 to 22 and rows 21 to 105. A row is 93.75 Hz high, so this is about 1969 to
    // 9938 Hz, with the 5 kHz tone in row 53.
    mask.Fill(0, columns / 2, 2000 * rows / 24000, 10000 * rows / 24000, true);
    // The band spans the full spectrum, so the mask alone decides what is selected.
    SpectralRegion region = Band(0, 24000);
    region.mask = &mask;
    // Column 0 begins at this sample of the source. Columns are therefore counted from the start
    // of the range, not from the start of the source.
    region.maskOrigin = kStart;
    const Channels out = Render(in, kRate, kStart, kLength, RegionGainEdit(region, kRate, {0.0f, 1.0f}));
    // Sample 71552, where the 23 selected columns end. The checks keep 6000 samples, almost three
    // frames, away from it on both sides, because a frame lying across the border mixes edited and
    // unedited audio.
    const int64_t half = kStart + columns / 2 * 1024;
    const int64_t quarter = kRate / 8;
    EXPECT_LT(Change(out[0], 5000.0, kStart + quarter, half - quarter), -60.0);
    EXPECT_NEAR(Change(out[0], 5000.0, half + quarter, kEnd - quarter), 0.0, 0.1);
    EXPECT_NEAR(Change(out[0], 500.0, kStart + quarter, kEnd - quarter), 0.0, 0.1);
    EXPECT_TRUE(SameOutside(out[0], in[0], kStart, kEnd));

    // Inverted, the same mask removes everything else of the range: the 500 Hz tone throughout,
    // the 5 kHz tone in the second half.
    region.inverse = true;
    const Channels inverse = Render(in, kRate, kStart, kLength, RegionGainEdit(region, kRate, {0.0f, 1.0f}));
    EXPECT_NEAR(Change(inverse[0], 5000.0, kStart + quarter, half - quarter), 0.0, 0.1);
    EXPECT_LT(Change(inverse[0], 5000.0, half + quarter, kEnd - quarter), -60.0);
    EXPECT_LT(Change(inverse[0], 500.0, kStart + quarter, kEnd - quarter), -60.0);
}

TEST_F(TwoTones, LogModeReadsTheMaskRowsOnALogAxis)
{
    // The upper half of the rows: above 12 kHz read evenly, above about 693 Hz on the log axis.
    const int32_t rows = 100;
    CellRaster mask(kLength / 512, rows, 512);
    // Selects rows 50 to 99. The 5 kHz tone lies between the two readings of row 50, so it is
    // removed on the log axis alone; 500 Hz lies below both and must stay either way.
    mask.Fill(0, mask.GetColumnCount(), rows / 2, rows, true);
    SpectralRegion region = Band(0, 24000);
    region.mask = &mask;
    region.maskOrigin = kStart;
    const int64_t midFrom = kStart + kLength / 4, midTo = kEnd - kLength / 4;

    const Channels even = Render(in, kRate, kStart, kLength, RegionGainEdit(region, kRate, {0.0f, 1.0f}));
    EXPECT_NEAR(Change(even[0], 5000.0, midFrom, midTo), 0.0, 0.1);
    EXPECT_NEAR(Change(even[0], 500.0, midFrom, midTo), 0.0, 0.1);

    region.logRows = true;
    const Channels log = Render(in, kRate, kStart, kLength, RegionGainEdit(region, kRate, {0.0f, 1.0f}));
    EXPECT_LT(Change(log[0], 5000.0, midFrom, midTo), -60.0);
    EXPECT_NEAR(Change(log[0], 500.0, midFrom, midTo), 0.0, 0.1);
}

TEST_F(TwoTones, SpectralInvertNegatesTheRegionAndTwiceIsTheIdentity)
{
    // The same edit object serves both renders, so it must not carry anything over from the first
    // one to the second.
    const FrameEdit invert = RegionGainEdit(Band(2000, 10000), kRate, {-1.0f, 1.0f});
    const Channels once = Render(in, kRate, kStart, kLength, invert);
    const Channels twice = Render(once, kRate, kStart, kLength, invert);
    // The edit fades in and out over a frame at each end of the range, where its gain passes
    // through 0; inside, twice is the identity up to the windows' leakage across the band edges.
    const int64_t frame = dsp::spectral::StftFrameSize(kRate);
    EXPECT_LT(ErrorDb(twice[0], in[0], kStart + frame, kEnd - frame), -80.0);
    EXPECT_TRUE(SameOutside(twice[0], in[0], kStart, kEnd));

    // The input and its inverted form together: the region cancels, the rest doubles.
    std::vector<float> sum(in[0].size());
    for (size_t i = 0; i < sum.size(); ++i)
        sum[i] = in[0][i] + once[0][i];
    const int64_t midFrom = kStart + kLength / 4, midTo = kEnd - kLength / 4;
    EXPECT_LT(Change(sum, 5000.0, midFrom, midTo), -60.0);
    EXPECT_NEAR(Change(sum, 500.0, midFrom, midTo), Db(2.0), 0.1);
}

TEST_F(TwoTones, TheRegionsContentMixedIntoSilenceIsTheRegionsContent)
{
    // The spectral edit's two forms: invert false keeps only the region, true removes it.
    const RegionGains keep = dsp::spectral::SpectralEditGains(false);
    const RegionGains remove = dsp::spectral::SpectralEditGains(true);
    EXPECT_EQ(keep.inside, 1.0f);
    EXPECT_EQ(keep.outside, 0.0f);
    EXPECT_EQ(remove.inside, 0.0f);
    EXPECT_EQ(remove.outside, 1.0f);

    const Channels kept = Render(in, kRate, kStart, kLength, RegionGainEdit(Band(2000, 10000), kRate, keep));
    const Channels removed = Render(in, kRate, kStart, kLength, RegionGainEdit(Band(2000, 10000), kRate, remove));
    // Cut out of the full signal, so its positions count from 0. That is why the window below is
    // [12000, 36000) without the start of the range added.
    const std::vector<float> content(kept[0].begin() + kStart, kept[0].begin() + kEnd);
    const int64_t midFrom = kLength / 4, midTo = kLength - kLength / 4;
    EXPECT_NEAR(Db(Level(content, midFrom, midTo, 5000.0) / kAmplitude), 0.0, 0.1);
    EXPECT_LT(Db(Level(content, midFrom, midTo, 500.0) / kAmplitude), -60.0);

    // Mixed (overlap, unit volumes) into silence it is itself, sample for sample.
    dsp::MixPasteParams mix;
    mix.length = kLength;
    std::vector<float> silence(size_t(kLength), 0.0f);
    std::vector<float> mixed(silence.size());
    // Multiplying by 1 and adding 0 are exact in floating point, so equality can be asked for here
    // and no tolerance is needed.
    dsp::MixPaste(mix, 0, silence.data(), content.data(), mixed.data(), size_t(kLength));
    EXPECT_EQ(mixed, content);

    // What is kept and what is left add up to the input.
    std::vector<float> sum(in[0].size());
    for (size_t i = 0; i < sum.size(); ++i)
        sum[i] = kept[0][i] + removed[0][i];
    // The two gains add up to 1 in every cell, also where the edit fades, so no margin is needed
    // at the ends. Outside the range both renders hold the input and the sum would be twice as
    // large.
    EXPECT_LT(ErrorDb(sum, in[0], kStart, kEnd), -120.0);
}

// A stream fed in chunks of any size gives what a render of the range gives, the latency later,
// its look-behind read from before the range; without an edit it is an exact delay.
TEST_F(TwoTones, AStreamGivesTheRendersSamplesItsLatencyLater)
{
    const FrameEdit edit = RegionGainEdit(Band(2000, 10000), kRate, {0.0f, 1.0f});
    const Channels rendered = Render(in, kRate, kStart, kLength, edit);
    // Single samples, a size that does not fit the hop of 512, one of many hops, and one above the
    // 50047 samples in total, which makes a single call.
    for (const int64_t chunk : {int64_t(1), int64_t(777), int64_t(10000), int64_t(65536)}) {
        SCOPED_TRACE(chunk);
        for (const bool withEdit : {true, false}) {
            // The last argument is the source position of the first processed sample. The region
            // is given in source positions, so the edit would act at the wrong time without it.
            dsp::spectral::StftStream stream(kRate, 0, withEdit ? edit : FrameEdit{}, kStart);
            ASSERT_TRUE(stream.IsValid());
            // A frame that still covers the first sample can begin up to 1536 samples before it,
            // so that much earlier audio has to be fed in first.
            ASSERT_EQ(stream.LookBehind(), 2048 - 512);
            // A sample is complete once the last frame containing it is, and that frame can end up
            // to 2047 samples later.
            ASSERT_EQ(stream.Latency(), 2047);
            const int64_t lag = stream.Latency();
            ASSERT_TRUE(stream.PreRoll(in[0].data() + kStart - stream.LookBehind(), stream.LookBehind()));
            std::vector<float> out(size_t(kLength + lag));
            for (int64_t at = 0; at < kLength + lag; at += chunk) {
                // The last chunk is shortened to what is left: with 777 there are 64 full chunks
                // and then one of 319. The input runs on past the range by the latency, which
                // pushes its last samples out.
                const int64_t n = std::min(chunk, kLength + lag - at);
                ASSERT_TRUE(stream.Process(in[0].data() + kStart + at, out.data() + at, n));
            }
            EXPECT_FALSE(stream.PreRoll(in[0].data(), 1)) << "only before the first samples";
            const std::vector<float>& expected = withEdit ? rendered[0] : in[0];
            for (int64_t i = 0; i < kLength; ++i)
                ASSERT_NEAR(out[size_t(i + lag)], expected[size_t(kStart + i)], withEdit ? 1e-6 : 0.0) << i;
        }
    }
    EXPECT_FALSE(dsp::spectral::StftStream(0, 0, edit).IsValid());
}

// A soft cell applies its share of the edit: weight 128 of a removal keeps about half the tone.
TEST_F(TwoTones, ACellsWeightIsItsShareOfTheEdit)
{
    const int32_t rows = 64;
    const int64_t columns = kLength / 1024;
    for (const uint8_t weight : {uint8_t(255), uint8_t(128), uint8_t(0)}) {
        SCOPED_TRACE(int(weight));
        CellRaster mask(columns, rows, 1024);
        for (int64_t c = 0; c < columns; ++c)
            for (int32_t r = 0; r < rows; ++r)
                mask.SetWeight(c, r, weight);
        EXPECT_EQ(mask.Get(0, 0), weight != 0);
        EXPECT_EQ(mask.Cells()[5 * columns + 3], weight) << "row after row";
        SpectralRegion region = Band(2000, 10000);
        region.mask = &mask;
        region.maskOrigin = kStart;
        const Channels out = Render(in, kRate, kStart, kLength, RegionGainEdit(region, kRate, {0.0f, 1.0f}));
        const int64_t midFrom = kStart + kLength / 4, midTo = kEnd - kLength / 4;
        // A plain ratio and not dB, because full weight brings it close to 0. Weight 128 should
        // give 1 - 128 / 255, about 0.498.
        const double kept = Level(out[0], midFrom, midTo, 5000.0) / Level(in[0], midFrom, midTo, 5000.0);
        EXPECT_NEAR(kept, 1.0 - weight / 255.0, 0.01);
        EXPECT_NEAR(Change(out[0], 500.0, midFrom, midTo), 0.0, 0.1);
    }
    CellRaster raster(4, 3, 10);
    // Setting a cell to true stores the full weight 255, and any weight above 0, such as the 7
    // below, reads back as selected.
    raster.Set(2, 1, true);
    EXPECT_EQ(raster.GetWeight(2, 1), 255);
    raster.SetWeight(1, 2, 7);
    EXPECT_TRUE(raster.Get(1, 2));
    raster.Clear();
    EXPECT_TRUE(raster.IsEmpty());
}

TEST(CellRaster, CellsColumnsAndBounds)
{
    CellRaster raster(10, 7, 100);
    ASSERT_TRUE(raster.IsValid());
    EXPECT_TRUE(raster.IsEmpty());
    raster.Set(3, 6, true);
    // Column -1, column 10 and row 7 are just outside the raster. These writes must be ignored,
    // which the empty check shows once the one valid cell is cleared again.
    raster.Set(-1, 0, true);
    raster.Set(10, 0, true);
    raster.Set(0, 7, true);
    EXPECT_TRUE(raster.Get(3, 6));
    EXPECT_FALSE(raster.Get(3, 5));
    EXPECT_FALSE(raster.Get(10, 0));
    raster.Set(3, 6, false);
    EXPECT_TRUE(raster.IsEmpty());
    // Both ranges run past the raster and are clipped to columns 8 and 9 and rows 5 and 6.
    raster.Fill(8, 20, 5, 9, true);
    EXPECT_TRUE(raster.Get(9, 6));
    EXPECT_FALSE(raster.Get(7, 6));
    // The column is the sample offset divided by 100, so 999 falls in column 9. The ten columns
    // end at 1000, and offsets outside them give -1.
    EXPECT_EQ(raster.ColumnAt(0), 0);
    EXPECT_EQ(raster.ColumnAt(999), 9);
    EXPECT_EQ(raster.ColumnAt(1000), -1);
    EXPECT_EQ(raster.ColumnAt(-1), -1);
    EXPECT_FALSE(CellRaster(0, 5, 10).IsValid());
    EXPECT_FALSE(CellRaster(5, 5, 0).IsValid());
    // Each size alone is positive, but their product exceeds the limit on cells, so it is the
    // product that is checked.
    EXPECT_FALSE(CellRaster(CellRaster::kMaxCells, 2, 1).IsValid());
    EXPECT_FALSE(CellRaster().Get(0, 0));
}

} // namespace

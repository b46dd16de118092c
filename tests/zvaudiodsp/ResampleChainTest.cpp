// dsp::Resample and dsp::FFTFilt, the resample test's chain: the resampler's fixed latency (its
// output exactly as long as the input is worth, an impulse where the ratio puts it after the
// latency, whatever the feed), its bound on one Process and the settings it refuses; the
// low-pass's exact delay of half its size, its pass and stop bands, in place and in any feed.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "Signals.h"
#include "zvaudiodsp/FFTFilt.h"
#include "zvaudiodsp/Resample.h"
#include "zvaudiodsp/Resampler.h"

using namespace dsp;
using namespace dsptest;

namespace {

/// `input` through a resampler from `from` to `to`, fed in chunks of the sizes given in turn.
std::vector<float> Resampled(int from, int to, const std::vector<float>& input, const std::vector<int>& chunks,
                             int* latency = nullptr)
{
    Resample resampler;
    resampler.SetSampleRates(from, to);
    EXPECT_TRUE(resampler.Initialize());
    if (latency)
        *latency = resampler.GetLatency();
    std::vector<float> out;
    size_t k = 0;
    for (size_t at = 0; at < input.size();) {
        // Cycles through the chunk sizes and cuts the last one to what is left. The sizes must be
        // positive, or the loop stands still.
        const int n = int(std::min<size_t>(size_t(chunks[k++ % chunks.size()]), input.size() - at));
        // 99 lies far outside the test signals, so it marks places that were not written. The 16
        // extra samples keep `buffer[made]` readable even when the output fills the promised size
        // completely.
        std::vector<float> buffer(size_t(resampler.GetOutputBufferSize(n)) + 16, 99.0f);
        const int made = resampler.Process(input.data() + at, buffer.data(), n);
        EXPECT_LE(made, resampler.GetOutputBufferSize(n));
        // Never past what was asked to be written.
        EXPECT_EQ(buffer[size_t(made)], 99.0f);
        out.insert(out.end(), buffer.begin(), buffer.begin() + made);
        at += size_t(n);
        // Holds after each call, not just at the end: the resampler owes exactly the output the
        // input so far is worth, with the latency showing up as leading samples and not as missing
        // ones.
        EXPECT_EQ(int64_t(out.size()), GetResampledLength(int64_t(at), from, to)) << at;
    }
    return out;
}

// Compares magnitudes, since the largest sample may be negative. Of equal ones the first wins, and
// an empty signal gives 0.
size_t Loudest(const std::vector<float>& x)
{
    return size_t(std::max_element(x.begin(), x.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
                  x.begin());
}

double RmsOf(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += double(x[i]) * double(x[i]);
    return std::sqrt(sum / double(to - from));
}

// The output is as long as the input, so it starts with the filter's delay and the last order / 2
// samples of the delayed signal are not returned.
std::vector<float> Filtered(int order, double cutoff, const std::vector<float>& input, const std::vector<int>& chunks)
{
    FFTFilt filter;
    filter.SetFilterOrder(order);
    filter.SetLowPassCutoff(cutoff);
    EXPECT_TRUE(filter.Initialize());
    std::vector<float> out = input;
    size_t k = 0;
    for (size_t at = 0; at < out.size();) {
        const int n = int(std::min<size_t>(size_t(chunks[k++ % chunks.size()]), out.size() - at));
        // The filter hands back as many samples as it takes on each call, also while its delay is
        // still filling.
        EXPECT_EQ(filter.Process(out.data() + at, out.data() + at, n), n); // in place
        at += size_t(n);
    }
    return out;
}

} // namespace

TEST(ResampleStream, AnImpulseLandsWhereTheRatioPutsItAfterTheLatency)
{
    struct Row {
        int from, to;
    };
    // Covers a step down, a step up, more than twice up, more than four times down, and equal
    // rates, which must cost no latency.
    for (const Row r : {Row{48000, 44100}, Row{44100, 48000}, Row{44100, 96000}, Row{96000, 22050}, Row{48000, 48000}}) {
        SCOPED_TRACE(std::to_string(r.from) + " to " + std::to_string(r.to));
        std::vector<float> input(50000, 0.0f);
        const int64_t at = 20000;
        input[size_t(at)] = 1.0f;
        // Starts at -1 so that the check for >= 0 below also notices a latency that was never
        // filled in.
        int latency = -1;
        const auto out = Resampled(r.from, r.to, input, {4096}, &latency);
        if (r.from == r.to) {
            EXPECT_EQ(latency, 0);
        }
        ASSERT_GE(latency, 0);
        // The latency counts output samples, so it is added after the ratio is applied. From 44100
        // to 48000 the impulse belongs at 21768.7 past the latency, between two samples, hence the
        // tolerance of one.
        const double expected = double(latency) + double(at) * double(r.to) / double(r.from);
        EXPECT_NEAR(double(Loudest(out)), expected, 1.0);
        // The head the latency stands for is silence.
        for (int i = 0; i < latency; ++i)
            ASSERT_EQ(out[size_t(i)], 0.0f) << i;
    }
}

TEST(ResampleStream, TheFeedChangesNothing)
{
    const std::vector<float> input = Sine(30000, 997.0, 48000, 0.5);
    const auto whole = Resampled(48000, 44100, input, {4096});
    // Compared bit for bit. The 30000 samples go in as two rounds of the five sizes (14437 each),
    // then 1, 7, 333 and a last 785, so the calls meet the filter's state at many different
    // points.
    EXPECT_EQ(Resampled(48000, 44100, input, {1, 7, 333, 4096, 10000}), whole);
    EXPECT_EQ(Resampled(48000, 44100, input, {30000}), whole);
}

TEST(ResampleStream, TheLatencyIsKnownBeforeInitializeAndFollowsTheSettings)
{
    Resample resampler;
    // The order of the calls is the test: the latency must follow the setters alone, and
    // Initialize must not change it.
    EXPECT_EQ(resampler.GetLatency(), 0); // no rates yet
    resampler.SetSampleRates(48000, 44100);
    const int latency = resampler.GetLatency();
    EXPECT_GT(latency, 0);
    ASSERT_TRUE(resampler.Initialize());
    EXPECT_EQ(resampler.GetLatency(), latency);
    // Set after Initialize, yet the reported latency changes at once, without another Initialize.
    resampler.SetNoiseFloor(180.0); // the very-high-quality filter is longer
    EXPECT_GT(resampler.GetLatency(), latency);
    // With `true` the rates are gone too, so the latency is 0 again and Initialize has nothing to
    // work with.
    resampler.Deinitialize(true);
    EXPECT_EQ(resampler.GetLatency(), 0);
    EXPECT_FALSE(resampler.Initialize());
}

TEST(ResampleStream, InitializeRefusesSettingsItCannotServe)
{
    struct Row {
        const char* what;
        int from, to, order;
        double noiseFloor, shift;
        bool initializes;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The limits are tried from both sides: order 16 passes and 15 does not, 2^20 passes and one
    // more does not. 2100000 / 8000 is 262.5, past the 256 times allowed. INT_MAX would overflow
    // int arithmetic done on the order before it is checked.
    const Row rows[] = {
        {"the usual", 48000, 44100, 192, 120.0, 0.5, true},
        {"shortest order", 48000, 44100, 16, 120.0, 0.9, true},
        {"longest order", 48000, 44100, 1 << 20, 60.0, 0.1, true},
        {"no source rate", 0, 44100, 192, 120.0, 0.5, false},
        {"negative target", 48000, -1, 192, 120.0, 0.5, false},
        {"1 Hz", 48000, 1, 192, 120.0, 0.5, false},
        {"more than 256 times up", 8000, 2100000, 192, 120.0, 0.5, false},
        {"order -5", 48000, 44100, -5, 120.0, 0.5, false},
        {"order 15", 48000, 44100, 15, 120.0, 0.5, false},
        {"order past 2^20", 48000, 44100, (1 << 20) + 1, 120.0, 0.5, false},
        {"order 2^31 - 1", 48000, 44100, INT_MAX, 120.0, 0.5, false},
        {"noise floor no number", 48000, 44100, 192, nan, 0.5, false},
        {"shift no number", 48000, 44100, 192, 120.0, nan, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Resample resampler;
        resampler.SetSampleRates(row.from, row.to);
        resampler.SetFilterOrder(row.order);
        resampler.SetNoiseFloor(row.noiseFloor);
        resampler.SetNyquistShift(row.shift);
        EXPECT_EQ(resampler.Initialize(), row.initializes);
        // The buffer size doubles as a sign of success: a caller that sizes its buffer by it gets
        // nothing to allocate after a refusal.
        EXPECT_EQ(resampler.GetOutputBufferSize(4096) > 0, row.initializes);
        // A refused resampler must stay harmless to call, reporting no latency and writing no
        // samples.
        if (!row.initializes) {
            EXPECT_EQ(resampler.GetLatency(), 0);
            float in[4] = {}, out[4] = {};
            EXPECT_EQ(resampler.Process(in, out, 4), 0);
        }
    }
}

TEST(FFTLowPass, DelaysByHalfItsSizeExactly)
{
    for (const int order : {16, 256, 2048}) {
        SCOPED_TRACE(order);
        // The odd 77 keeps the length off a multiple of the order. Even at order 2048 the delayed
        // impulse, at 100 + 1024, lies well inside the 8269 samples.
        std::vector<float> input(size_t(order) * 4 + 77, 0.0f);
        input[100] = 1.0f;
        FFTFilt filter;
        filter.SetFilterOrder(order);
        // Asked before Initialize: the delay follows from the order alone.
        EXPECT_EQ(filter.GetLatency(), order / 2);
        // At the Nyquist frequency the filter lets everything through: the input, delayed.
        const auto out = Filtered(order, 0.5, input, {5, 4096, 13});
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], i == 100 + size_t(order / 2) ? 1.0f : 0.0f, 1e-5f) << i;
        // A low-pass keeps its peak at the same place.
        EXPECT_EQ(Loudest(Filtered(order, 0.2, input, {4096})), 100 + size_t(order / 2));
    }
}

TEST(FFTLowPass, PassesBelowTheCutoffAndStopsAboveIt)
{
    // The cutoff is a fraction of the rate, so 0.25 means 12000 Hz, with the tested tones at least
    // 3000 Hz away on either side.
    const int rate = 48000, order = 2048;
    const auto level = [&](double frequency) {
        // Measures from 8192 on, well past the delay of 1024 and the onset of the tone. The result
        // is relative to the input's rms, 0.5 / sqrt(2), so 0 dB means unchanged.
        const auto out = Filtered(order, 0.25, Sine(48000, frequency, rate, 0.5), {4096});
        return Db(RmsOf(out, 8192, 40000) / (0.5 / std::sqrt(2.0)));
    };
    EXPECT_NEAR(level(1000.0), 0.0, 0.01);
    EXPECT_NEAR(level(9000.0), 0.0, 0.01);
    EXPECT_LT(level(16000.0), -100.0);
    EXPECT_LT(level(20000.0), -100.0);
}

TEST(FFTLowPass, TheFeedChangesNothing)
{
    const std::vector<float> input = Noise(20000, 0.3, 5);
    const auto whole = Filtered(512, 0.1, input, {20000});
    // The sizes step around 128, a quarter of the order, and also go far below and above the
    // order, so block boundaries fall in different places. Unlike the resampler's test, this one
    // allows a difference of 1e-6.
    const auto pieces = Filtered(512, 0.1, input, {1, 127, 128, 129, 4096});
    ASSERT_EQ(pieces.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i)
        ASSERT_NEAR(pieces[i], whole[i], 1e-6f) << i;
}

TEST(FFTLowPass, InitializeRefusesSettingsOutsideItsRanges)
{
    struct Row {
        const char* what;
        int order;
        double cutoff, noiseFloor;
        bool initializes;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The accepted rows sit on the edges: orders 16 and 2^20, a cutoff of exactly 0.5 and a noise
    // floor of 0. The cutoff must be above 0, and the order a power of two, so 2000 fails although
    // it lies within the range.
    const Row rows[] = {
        {"the usual", 2048, 0.25, 120.0, true},
        {"smallest", 16, 0.5, 0.0, true},
        {"largest", 1 << 20, 0.01, 300.0, true},
        {"not a power of two", 2000, 0.25, 120.0, false},
        {"2^31 - 1", INT_MAX, 0.25, 120.0, false},
        {"8", 8, 0.25, 120.0, false},
        {"2^21", 1 << 21, 0.25, 120.0, false},
        {"negative", -2048, 0.25, 120.0, false},
        {"no cutoff", 2048, 0.0, 120.0, false},
        {"past Nyquist", 2048, 0.6, 120.0, false},
        {"cutoff no number", 2048, nan, 120.0, false},
        {"noise floor no number", 2048, 0.25, nan, false},
        {"noise floor below 0", 2048, 0.25, -1.0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FFTFilt filter;
        filter.SetFilterOrder(row.order);
        filter.SetLowPassCutoff(row.cutoff);
        filter.SetNoiseFloor(row.noiseFloor);
        EXPECT_EQ(filter.Initialize(), row.initializes);
        EXPECT_EQ(filter.IsInitialized(), row.initializes);
        float samples[4] = {1, 2, 3, 4};
        // After a refusal, Process must report 0 samples instead of running on a filter that was
        // never set up.
        if (!row.initializes) {
            EXPECT_EQ(filter.Process(samples, samples, 4), 0);
        }
    }
}

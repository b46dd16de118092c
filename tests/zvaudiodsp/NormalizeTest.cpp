/*
 * Checks decibel gain, the level accumulator ChannelLevel, and the normalizing built on it. Audio
 * is measured first, ComputeNormalizeScaling turns the levels into a gain and an offset per
 * channel, and ApplyScaling writes the samples. The levels of the whole set of channels must be
 * there before a scaling is computed, because linked channels share one gain. The tests judge the
 * resulting audio mainly by its peak and mean.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "RenderTestSignals.h"
#include "zvaudiodsp/Gain.h"
#include "zvaudiodsp/Normalize.h"

using namespace dsp;

namespace {

// Measures each channel in pieces merged out of order, as pieces on several threads are.
std::vector<ChannelLevel> Measure(const std::vector<std::vector<float>>& channels)
{
    // Merging starts from a default ChannelLevel, so that must be neutral: if its initial extremes
    // counted as samples, they would leak into the result. A channel without samples yields no
    // pieces and keeps the default level.
    std::vector<ChannelLevel> levels(channels.size());
    for (size_t c = 0; c < channels.size(); ++c) {
        std::vector<ChannelLevel> pieces;
        for (size_t at = 0; at < channels[c].size(); at += 1001) {
            ChannelLevel piece;
            piece.Add(channels[c].data() + at, std::min<size_t>(1001, channels[c].size() - at));
            pieces.push_back(piece);
        }
        std::reverse(pieces.begin(), pieces.end());
        for (const ChannelLevel& piece : pieces)
            levels[c].Merge(piece);
    }
    return levels;
}

// Takes the channels by value, so the caller's signals survive and can serve the next case. The
// scaling runs in place, with the same buffer as source and destination.
std::vector<std::vector<float>> Normalize(const NormalizeParams& params, std::vector<std::vector<float>> channels)
{
    const auto scalings = ComputeNormalizeScaling(params, Measure(channels));
    for (size_t c = 0; c < channels.size(); ++c)
        ApplyScaling(scalings[c], channels[c].data(), channels[c].data(), channels[c].size());
    return channels;
}

// Absolute value, so a negative side that reaches further decides the peak. Gives 0 for an empty
// signal.
double Peak(const std::vector<float>& x)
{
    double peak = 0.0;
    for (float v : x)
        peak = std::max(peak, double(std::abs(v)));
    return peak;
}

// The start value 0.0 makes the sum run in double; an int or float there would change the type of
// the whole accumulation. The signal must not be empty.
double Mean(const std::vector<float>& x) { return std::accumulate(x.begin(), x.end(), 0.0) / double(x.size()); }

} // namespace

TEST(Gain, DecibelsWithZeroAsUnity)
{
    // Compared exactly, because a gain even slightly off 1 could alter samples that 0 dB must
    // leave untouched, as the check on ApplyGainInDecibels below demands.
    EXPECT_EQ(DecibelsToGain(0.0), 1.0);
    EXPECT_NEAR(DecibelsToGain(-20.0), 0.1, 1e-12);
    EXPECT_NEAR(DecibelsToGain(20.0 * std::log10(2.0)), 2.0, 1e-12);
    const std::vector<float> in = rendertest::Sine(999, 440, 48000, 0.7);
    std::vector<float> out(in.size());
    ApplyGainInDecibels(0.0, in.data(), out.data(), in.size());
    EXPECT_EQ(out, in);
    // About -6.02 dB, which is a gain of one half.
    ApplyGainInDecibels(-20.0 * std::log10(2.0), in.data(), out.data(), in.size());
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_FLOAT_EQ(out[i], in[i] * 0.5f);
}

TEST(ChannelLevel, FindsTheExtremesInEveryLaneAndTheTailAndPassesOverNaN)
{
    // Whole numbers, so every order of summing gives the same sum.
    for (size_t n : {1u, 7u, 8u, 9u, 33u})
        for (size_t high = 0; high < n; ++high) {
            // The lengths fall just below, on and just above a multiple of 8, and `high` visits
            // each index, so an extreme is tried in each position of a block and in the remainder.
            std::vector<float> x(n);
            // The filler cycles through -2 to 2, so 7 and -9 stand out as the only possible
            // extremes.
            for (size_t i = 0; i < n; ++i)
                x[i] = float(int(i % 5) - 2);
            // Three places on, wrapping round. Only for n = 1 do both fall on the same index; then
            // the 7 stays and is the minimum as well.
            const size_t low = (high + 3) % n;
            x[high] = 7.0f;
            if (low != high)
                x[low] = -9.0f;
            ChannelLevel level;
            level.Add(x.data(), n);
            EXPECT_EQ(level.maximum, 7.0f) << n << " " << high;
            EXPECT_EQ(level.minimum, low != high ? -9.0f : *std::min_element(x.begin(), x.end())) << n << " " << high;
            EXPECT_EQ(level.sum, std::accumulate(x.begin(), x.end(), 0.0)) << n << " " << high;
            EXPECT_EQ(level.count, int64_t(n));
        }
    std::vector<float> x(19, 0.25f);
    // Comparisons with NaN are false, so a careless minimum or maximum can get stuck on it or
    // forget what came before. The true minimum comes after both NaNs, at 17, among the last three
    // samples.
    x[3] = x[12] = std::numeric_limits<float>::quiet_NaN();
    x[17] = -0.5f;
    ChannelLevel level;
    level.Add(x.data(), x.size());
    EXPECT_EQ(level.maximum, 0.25f);
    EXPECT_EQ(level.minimum, -0.5f);
}

TEST(Normalize, MeetsTheTargetPeakAndOffset)
{
    // Channel 0: peak 0.25 around a mean of 0.1; channel 1: peak 0.5, no DC. Whole periods, so
    // that the means are exact.
    std::vector<float> c0 = rendertest::Sine(20000, 480, 48000, 0.25);
    // Channel 0 now runs from -0.15 to 0.35. Its period is 100 samples and that of channel 1 is
    // 40, so 20000 samples hold whole periods of both.
    for (float& v : c0)
        v += 0.1f;
    const std::vector<float> c1 = rendertest::Sine(20000, 1200, 48000, 0.5);
    struct Case {
        // The values are, in order: normalize, target percent, DC adjust, DC offset percent, link
        // channels.
        NormalizeParams params;
        double peak0, mean0, peak1;
    };
    // Traced for the 10 % offset: channel 0 is centred with a peak of 0.25, which leaves 0.9 up to
    // the target, so the gain is 3.6 and 0.25 * 3.6 + 0.1 = 1.0. With an offset of -5 % alone the
    // negative side decides: 0.25 + 0.05 = 0.30. Linked to 50 %, the gain is 0.5 / 0.5 = 1, so
    // channel 0 keeps its 0.35 peak.
    const Case cases[] = {
        // Each channel on its own to 100 % and 50 %: the DC stays, so the peak of channel 0 is its
        // positive side.
        {{true, 100, false, 0, false}, 1.0, 0.1 / 0.35, 1.0},
        {{true, 50, false, 0, false}, 0.5, 0.05 / 0.35, 0.5},
        // Linked: the gain of the channel nearest full scale (1 / 0.5) serves both.
        {{true, 100, false, 0, true}, 0.7, 0.2, 1.0},
        {{true, 50, false, 0, true}, 0.35, 0.1, 0.5},
        // DC removed: the centred signal peaks at the target.
        {{true, 100, true, 0, false}, 1.0, 0.0, 1.0},
        {{true, 50, true, 0, true}, 0.25, 0.0, 0.5},
        // DC moved to 10 %, peak at the target.
        {{true, 100, true, 10, false}, 1.0, 0.1, 1.0},
        // DC adjust alone.
        {{false, 100, true, 0, false}, 0.25, 0.0, 0.5},
        {{false, 100, true, -5, true}, 0.30, -0.05, 0.55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "normalize " << c.params.normalize << " " << c.params.normalizePercent
                                        << " dc " << c.params.dcAdjust << " " << c.params.dcOffsetPercent << " linked "
                                        << c.params.linkChannels);
        const auto out = Normalize(c.params, {c0, c1});
        EXPECT_NEAR(Peak(out[0]), c.peak0, 1e-4);
        EXPECT_NEAR(Mean(out[0]), c.mean0, 1e-4);
        EXPECT_NEAR(Peak(out[1]), c.peak1, 1e-4);
    }
}

TEST(Normalize, DigitalSilenceKeepsGainOneAndItsSamples)
{
    const std::vector<float> silence(4800, 0.0f);
    const std::vector<float> loud = rendertest::Sine(4800, 480, 48000, 0.5);
    for (bool linked : {false, true})
        for (bool dc : {false, true}) {
            SCOPED_TRACE(testing::Message() << "linked " << linked << " dc " << dc);
            const NormalizeParams params{true, 100, dc, 0, linked};
            const auto scalings = ComputeNormalizeScaling(params, Measure({silence, loud}));
            // A peak of zero would make target / peak a division by zero, so silence gets the
            // neutral scaling instead.
            EXPECT_EQ(scalings[0].gain, 1.0f);
            EXPECT_EQ(scalings[0].offset, 0.0f);
            const auto out = Normalize(params, {silence, loud});
            EXPECT_EQ(out[0], silence);
            // The silent channel does not hold the linked gain back.
            EXPECT_NEAR(Peak(out[1]), 1.0, 1e-4);
        }
    // A file of nothing but silence, and a channel that was never measured.
    const auto alone = ComputeNormalizeScaling({}, Measure({silence}));
    EXPECT_EQ(alone[0].gain, 1.0f);
    // These levels never had a sample added, so their extremes mean nothing and must not reach the
    // gain or the offset.
    const auto empty = ComputeNormalizeScaling({}, std::vector<ChannelLevel>(2));
    EXPECT_EQ(empty[1].gain, 1.0f);
    EXPECT_EQ(empty[1].offset, 0.0f);
}

TEST(Normalize, RejectsValuesThatAreNotPercentages)
{
    // Valid levels, so an exception below can only come from the parameters.
    const auto levels = Measure({rendertest::Sine(100, 440, 48000, 0.5)});
    // NaN needs its own check: it is neither above nor below a limit, so a plain `percent <= 0`
    // would let it through.
    for (double bad : {0.0, -50.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_THROW(ComputeNormalizeScaling({true, bad, false, 0, true}, levels), std::invalid_argument) << bad;
    EXPECT_THROW(ComputeNormalizeScaling({true, 100, true, std::numeric_limits<double>::quiet_NaN(), true}, levels),
                 std::invalid_argument);
    // Values that are not used are not checked.
    EXPECT_NO_THROW(ComputeNormalizeScaling({false, -1, false, std::numeric_limits<double>::quiet_NaN(), true}, levels));
}

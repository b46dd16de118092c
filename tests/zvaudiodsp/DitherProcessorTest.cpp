// dsp::Dither: the settings its Initialize refuses (what the reducer would throw for), the -1 that
// keeps a dithering-type argument, the grid of its output, channels with noise of their own, the
// amount and the symmetric range.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "zvaudiodsp/Dither.h"

using namespace dsp;

namespace {

// Filled by position in the tables below, so the order of the fields matters. The defaults form a
// setup that initializes, and a row spells out fields only up to the last one it changes. The enum
// settings are plain ints so that a row can hold values outside the enums, such as PDF 7.
struct DitherSetup {
    const char* what;
    int channels = 1;
    int bits = 16;
    int pdf = kDitherPDF_Triangular;
    int shaping = kDitherShaping_None;
    int adaptive = kDitherAdaptive_Off;
    float rate = 44100.0f;
    double strength = 6.0;
    double amount = 1.0;
    bool initializes = true;
};

// Only stores the settings. Initialize is left to the caller, which may want to check its result
// or set something more first.
void Apply(Dither& dither, const DitherSetup& s)
{
    dither.SetNumChannels(s.channels);
    dither.SetDitherToBits(s.bits);
    dither.SetDitheringType(DitherPDF(s.pdf), DitherShaping(s.shaping), DitherAdaptive(s.adaptive));
    dither.SetSampleRate(s.rate);
    dither.SetStrength(s.strength);
    dither.SetDitherAmount(s.amount);
}

/// Channel c of `channels` after dithering `frames` of `value`.
std::vector<std::vector<float>> Dithered(Dither& dither, int channels, int frames, float value)
{
    std::vector<std::vector<float>> in(size_t(channels), std::vector<float>(size_t(frames), value));
    // The 7.0f lies far from any level expected here, so a sample that Process left unwritten
    // fails the callers' range checks.
    std::vector<std::vector<float>> out(size_t(channels), std::vector<float>(size_t(frames), 7.0f));
    std::vector<const float*> ins;
    std::vector<float*> outs;
    for (int c = 0; c < channels; ++c) {
        ins.push_back(in[size_t(c)].data());
        outs.push_back(out[size_t(c)].data());
    }
    EXPECT_EQ(dither.Process(ins.data(), outs.data(), frames), frames);
    return out;
}

// Multiplying by 2^(bits - 1) makes one step equal to 1, and a power of two adds no rounding error
// in double. At 8 bits 127/128 becomes 127 and passes, while 0.3 becomes about 38.4 and fails.
bool OnGrid(float sample, int bits)
{
    const double steps = double(sample) * std::ldexp(1.0, bits - 1);
    return steps == std::floor(steps);
}

} // namespace

TEST(DitherProcessor, InitializeRefusesWhatTheReducerCannotDo)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const DitherSetup rows[] = {
        {"the usual", 2},
        {"32 channels", 32},
        {"float targets pass", 1, 32},
        {"no depth", 1, 0},
        {"shaping with a rate", 1, 16, kDitherPDF_Triangular, kDitherShaping_Heavy},
        {"Gaussian, adaptive", 1, 24, kDitherPDF_Gaussian, kDitherShaping_None, kDitherAdaptive_On},
        {"no dither", 1, 16, kDitherPDF_Triangular, kDitherShaping_None, kDitherAdaptive_Off, 44100.0f, 6.0, 0.0},
        {"no channel", 0, 16, 1, 0, 0, 44100.0f, 6.0, 1.0, false},
        {"33 channels", 33, 16, 1, 0, 0, 44100.0f, 6.0, 1.0, false},
        {"25 bits", 1, 25, 1, 0, 0, 44100.0f, 6.0, 1.0, false},
        {"-3 bits", 1, -3, 1, 0, 0, 44100.0f, 6.0, 1.0, false},
        {"1 bit", 1, 1, 1, 0, 0, 44100.0f, 6.0, 1.0, false},
        {"PDF 7", 1, 16, 7, 0, 0, 44100.0f, 6.0, 1.0, false},
        {"shaping 9", 1, 16, 1, 9, 0, 44100.0f, 6.0, 1.0, false},
        {"adaptive 2", 1, 16, 1, 0, 2, 44100.0f, 6.0, 1.0, false},
        {"shaping without a rate", 1, 16, 1, 1, 0, 0.0f, 6.0, 1.0, false},
        {"shaping at no number", 1, 16, 1, 1, 0, nan, 6.0, 1.0, false},
        {"shaping of strength 11", 1, 16, 1, 3, 0, 44100.0f, 11.0, 1.0, false},
        {"amount not a number", 1, 16, 1, 0, 0, 44100.0f, 6.0, double(nan), false},
        {"negative amount", 1, 16, 1, 0, 0, 44100.0f, 6.0, -1.0, false},
        {"too much noise", 1, 16, 1, 0, 0, 44100.0f, 6.0, 2000.0, false},
    };
    for (const DitherSetup& row : rows) {
        SCOPED_TRACE(row.what);
        // A new object for each row, so no setting carries over from the row before.
        Dither dither;
        Apply(dither, row);
        EXPECT_EQ(dither.Initialize(), row.initializes);
        EXPECT_EQ(dither.IsInitialized(), row.initializes);
        if (!row.initializes) {
            std::vector<float> in(8, 0.5f), out(8, 7.0f);
            // One channel pointer is enough even for the row of 33 channels, because a refused
            // setup must return 0 frames before it touches a buffer.
            const float* ins[] = {in.data()};
            float* outs[] = {out.data()};
            EXPECT_EQ(dither.Process(ins, outs, 8), 0);
            EXPECT_EQ(out, std::vector<float>(8, 7.0f));
        }
    }
}

TEST(DitherProcessor, MinusOneKeepsADitheringTypeArgument)
{
    Dither dither;
    dither.SetNumChannels(1);
    dither.SetDitherToBits(16);
    // Starts from a PDF that is refused, so the success below shows that the later call replaced
    // it.
    dither.SetDitheringType(DitherPDF(9), DitherShaping(0), DitherAdaptive(0));
    EXPECT_FALSE(dither.Initialize());
    // Had either -1 been stored as a value, Initialize would have a setting to refuse; keeping the
    // earlier zeros lets it succeed.
    dither.SetDitheringType(kDitherPDF_Rectangular, DitherShaping(-1), DitherAdaptive(-1));
    EXPECT_TRUE(dither.Initialize());
    // The shaping set now needs the rate; the PDF stays rectangular.
    dither.SetDitheringType(DitherPDF(-1), kDitherShaping_Light, DitherAdaptive(-1));
    EXPECT_FALSE(dither.Initialize());
    // After a refusal the same object can be corrected and initialized again, with the other
    // settings still in place.
    dither.SetSampleRate(48000.0f);
    EXPECT_TRUE(dither.Initialize());
}

TEST(DitherProcessor, OutputLiesOnTheGridWithinItsNoiseAndEachChannelHasItsOwn)
{
    for (const int bits : {8, 16, 24}) {
        SCOPED_TRACE(bits);
        Dither dither;
        Apply(dither, {"", 3, bits});
        ASSERT_TRUE(dither.Initialize());
        const float value = 0.3f;
        const auto out = Dithered(dither, 3, 4096, value);
        // 2^(1 - bits) is the distance between output levels: 1/128 at 8 bits, 1/32768 at 16.
        const double step = std::ldexp(1.0, 1 - bits);
        for (const auto& channel : out)
            for (const float sample : channel) {
                ASSERT_TRUE(OnGrid(sample, bits)) << sample;
                // Triangular noise of two steps, then the rounding: within 1.5 steps.
                ASSERT_LE(std::fabs(double(sample) - double(value)), 1.5 * step + 1e-9);
            }
        // All channels get the same constant input, so a difference between them can come only
        // from their noise.
        EXPECT_NE(out[0], out[1]);
        EXPECT_NE(out[1], out[2]);
    }
}

TEST(DitherProcessor, TheAmountScalesTheNoise)
{
    // Peak-to-peak output for silent input, in 16-bit steps. `lo` and `hi` start at 0, so an
    // output that is all zeros gives 0.
    const auto span = [](double amount) {
        Dither dither;
        Apply(dither, {"", 1, 16, kDitherPDF_Triangular, 0, 0, 44100.0f, 6.0, amount});
        EXPECT_TRUE(dither.Initialize());
        const auto out = Dithered(dither, 1, 16384, 0.0f);
        float lo = 0.0f, hi = 0.0f;
        for (const float v : out[0]) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        return double(hi - lo) * 32768.0;
    };
    EXPECT_EQ(span(0.0), 0.0);
    // At amount 1 the noise stays within one step either side of zero, so rounding gives -1, 0 or
    // 1; 16384 samples are enough to meet both ends, a span of 2.
    EXPECT_EQ(span(1.0), 2.0);
    // Four times the noise could span up to 8 steps, but its extremes are rare, so only a lower
    // bound is checked.
    EXPECT_GE(span(4.0), 6.0);
    EXPECT_EQ(Dither().GetDitherAmount(), 1.0);
}

TEST(DitherProcessor, SymmetricKeepsOffTheLowestLevel)
{
    for (const int symmetric : {0, 1}) {
        Dither dither;
        // Amount 0 removes the noise, which makes the output exact and the comparison below an
        // equality.
        Apply(dither, {"", 1, 8, kDitherPDF_Triangular, 0, 0, 44100.0f, 6.0, 0.0});
        dither.SetSymmetric(symmetric);
        ASSERT_TRUE(dither.Initialize());
        const auto out = Dithered(dither, 1, 4, -1.0f);
        // At 8 bits full negative scale is level -128. The symmetric range stops at -127, the
        // mirror image of the highest level, 127/128.
        EXPECT_EQ(out[0][0], symmetric ? -127.0f / 128.0f : -1.0f) << symmetric;
    }
}

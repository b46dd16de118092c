#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "RenderTestSignals.h"
#include "zvaudiodsp/DepthReducer.h"

using namespace dsp;

namespace {

constexpr double kLsb16 = 1.0 / 32768.0;

// A float signal with detail far below 16 bits: a -20 dBFS tone and a quiet one.
std::vector<float> FineSignal(size_t n)
{
    auto x = rendertest::Sine(n, 997, 48000, 0.1);
    const auto y = rendertest::Sine(n, 5003, 48000, 3e-5);
    for (size_t i = 0; i < n; ++i)
        x[i] += y[i];
    return x;
}

// Output minus input, in 16-bit LSBs.
std::vector<double> Error16(const DepthReductionSettings& settings, const std::vector<float>& in)
{
    DepthReducer reducer(settings);
    std::vector<float> out(in.size());
    for (size_t at = 0; at < in.size(); at += 1000)
        reducer.Process(in.data() + at, out.data() + at, std::min<size_t>(1000, in.size() - at));
    std::vector<double> error(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const double level = double(out[i]) / kLsb16;
        EXPECT_EQ(level, std::round(level)) << "not on the 16-bit grid at " << i;
        error[i] = (double(out[i]) - double(in[i])) / kLsb16;
    }
    return error;
}

double Rms(const std::vector<double>& x)
{
    double sum = 0.0;
    for (double v : x)
        sum += v * v;
    return std::sqrt(sum / double(x.size()));
}

DepthReductionSettings Sixteen(DitherPDF pdf, DitherShaping shaping = kDitherShaping_None)
{
    DepthReductionSettings s;
    s.bitDepth = 16;
    s.pdf = pdf;
    s.shaping = shaping;
    s.sampleRate = 48000;
    s.seed = 7;
    return s;
}

} // namespace

TEST(DepthReducer, SixteenBitDitherIsWithinOneLsbAndWhite)
{
    const auto in = FineSignal(1 << 17);
    struct Case {
        DitherPDF pdf;
        double rms; // rounding (1/12 LSB^2) plus the dither's own power
    };
    const Case cases[] = {
        {kDitherPDF_Rectangular, std::sqrt(1.0 / 12 + 1.0 / 12)},
        {kDitherPDF_Triangular, std::sqrt(1.0 / 12 + 1.0 / 6)},
        {kDitherPDF_Gaussian, std::sqrt(1.0 / 12 + 1.0 / 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.pdf));
        const auto error = Error16(Sixteen(c.pdf), in);
        const double rms = Rms(error);
        EXPECT_LE(rms, 1.0);
        EXPECT_NEAR(rms, c.rms, 0.03);
        // Flat: every sixteenth of the band holds the same power, and nothing of the signal (its
        // tones or their harmonics) stands out of the noise.
        const auto power = rendertest::PowerSpectrum(error, 1024);
        const double all = rendertest::BandDB(power, 1, 512);
        for (size_t band = 0; band < 16; ++band)
            EXPECT_NEAR(rendertest::BandDB(power, std::max<size_t>(1, band * 32), (band + 1) * 32), all, 0.5) << band;
        for (size_t k = 1; k < 512; ++k)
            ASSERT_LT(10 * std::log10(power[k]), all + 4.0) << "bin " << k;
    }
}

TEST(DepthReducer, NoiseShapingMovesTheNoiseAboveTheCrossover)
{
    const auto in = FineSignal(1 << 17);
    auto bands = [&](DitherShaping shaping) {
        const auto power = rendertest::PowerSpectrum(Error16(Sixteen(kDitherPDF_Triangular, shaping), in), 1024);
        // Below 10 kHz and above 20 kHz (bins of 46.875 Hz); the crossover is at 16 kHz.
        return std::make_pair(rendertest::BandDB(power, 1, 213), rendertest::BandDB(power, 427, 512));
    };
    const auto flat = bands(kDitherShaping_None);
    const auto light = bands(kDitherShaping_Light);
    const auto heavy = bands(kDitherShaping_Heavy);
    EXPECT_NEAR(flat.second - flat.first, 0.0, 0.5);
    // Heavy takes the whole 24 dB between the bands, light a third of it.
    EXPECT_NEAR(heavy.second - heavy.first, 24.0, 3.0);
    EXPECT_NEAR(light.second - light.first, 8.0, 2.0);
    // What is taken from below the crossover goes above it.
    EXPECT_LT(heavy.first, flat.first - 3.0);
    EXPECT_GT(heavy.second, flat.second + 10.0);
}

TEST(DepthReducer, FloatTargetsAreLeftAlone)
{
    const auto in = FineSignal(5000);
    for (int bits : {0, 32}) {
        DepthReductionSettings s = Sixteen(kDitherPDF_Triangular, kDitherShaping_Heavy);
        s.bitDepth = bits;
        DepthReducer reducer(s);
        EXPECT_TRUE(reducer.IsPassThrough());
        std::vector<float> out(in.size());
        reducer.Process(in.data(), out.data(), in.size());
        EXPECT_EQ(out, in);
    }
}

TEST(DepthReducer, RoundsAndClipsWithoutDither)
{
    DepthReductionSettings s;
    s.bitDepth = 8;
    s.dither = false;
    DepthReducer reducer(s);
    const std::vector<float> in{0.0f, 1.4f / 128, 1.6f / 128, -2.4f / 128, 1.0f, 2.0f, -1.0f, -3.0f, 0.5f};
    std::vector<float> out(in.size());
    reducer.Process(in.data(), out.data(), in.size());
    const std::vector<float> expected{0.0f, 1.0f / 128, 2.0f / 128, -2.0f / 128, 127.0f / 128, 127.0f / 128,
                                      -1.0f, -1.0f, 0.5f};
    EXPECT_EQ(out, expected);
}

// The stateless rounding gives, bit for bit, the nearest step of the grid in double precision
// (halves upwards, clipped at full scale, a NaN kept), at every depth, for the values where a
// faster kernel could go wrong: ties and their neighbours, tiny and negative fractions, signed
// zeros, infinities, values past full scale, and an odd count (a tail past the vector width).
TEST(DepthReducer, RequantizeIsTheNearestStepOfTheGridBitForBit)
{
    std::vector<float> in = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 1e-40f, -1e-40f, 1e-30f, -1e-30f,
                             0.99999994f, -0.99999994f, 1.5f, -1.5f, 7.0f, -7.0f, 1e30f, -1e30f,
                             INFINITY, -INFINITY, NAN};
    for (int bits : {2, 8, 16, 23, 24})
        for (int k = -5; k <= 5; ++k) {
            const float tie = float((double(k) + 0.5) / std::ldexp(1.0, bits - 1));
            in.insert(in.end(), {tie, std::nextafter(tie, 2.0f), std::nextafter(tie, -2.0f)});
        }
    uint32_t x = 7;
    for (int i = 0; i < 4001; ++i) {
        x = x * 1664525u + 1013904223u;
        in.push_back(float(int32_t(x)) / 1.9e9f);
    }
    for (int bits = 2; bits <= 24; ++bits) {
        const double scale = std::ldexp(1.0, bits - 1);
        std::vector<float> out(in.size());
        Requantize(bits, in.data(), out.data(), in.size());
        for (size_t i = 0; i < in.size(); ++i) {
            const float want = float(std::clamp(std::floor(double(in[i]) * scale + 0.5), -scale, scale - 1.0) / scale);
            if (std::isnan(want)) {
                ASSERT_TRUE(std::isnan(out[i])) << bits << " bits, " << in[i];
                continue;
            }
            uint32_t a, b;
            std::memcpy(&a, &out[i], 4);
            std::memcpy(&b, &want, 4);
            ASSERT_EQ(a, b) << bits << " bits, " << in[i] << " gave " << out[i] << ", not " << want;
        }
        // In place, as the derived blocks use it.
        std::vector<float> same = in;
        Requantize(bits, same.data(), same.data(), same.size());
        ASSERT_EQ(std::memcmp(same.data(), out.data(), same.size() * sizeof(float)), 0) << bits;
    }
}

TEST(DepthReducer, SilenceStaysSilentAfterTheHold)
{
    const std::vector<float> silence(2000, 0.0f);
    std::vector<float> out(silence.size());
    DepthReductionSettings s = Sixteen(kDitherPDF_Triangular, kDitherShaping_Medium);
    DepthReducer always(s);
    always.Process(silence.data(), out.data(), out.size());
    EXPECT_GT(std::count_if(out.begin(), out.end(), [](float v) { return v != 0.0f; }), 500);

    s.silenceHold = 100;
    DepthReducer held(s);
    std::vector<float> in = silence;
    in[1500] = 0.25f; // the signal comes back
    held.Process(in.data(), out.data(), out.size());
    for (size_t i = 101; i < 1500; ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    EXPECT_NEAR(out[1500], 0.25f, 4 * kLsb16);
}

TEST(DepthReducer, SeedsGiveIndependentNoise)
{
    const std::vector<float> in(20000, 0.0f);
    auto noise = [&](uint64_t seed) {
        DepthReductionSettings s = Sixteen(kDitherPDF_Triangular);
        s.seed = seed;
        DepthReducer reducer(s);
        std::vector<float> out(in.size());
        reducer.Process(in.data(), out.data(), out.size());
        return out;
    };
    const auto a = noise(1), b = noise(1), c = noise(2);
    EXPECT_EQ(a, b);
    double ab = 0, aa = 0, cc = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ab += double(a[i]) * c[i];
        aa += double(a[i]) * a[i];
        cc += double(c[i]) * c[i];
    }
    EXPECT_LT(std::abs(ab / std::sqrt(aa * cc)), 0.05);
}

TEST(DepthReducer, RejectsWhatItCannotDo)
{
    for (int bits : {1, 25, 31, 64, -16}) {
        DepthReductionSettings s;
        s.bitDepth = bits;
        EXPECT_THROW(DepthReducer{s}, std::invalid_argument) << bits;
    }
    DepthReductionSettings s = Sixteen(kDitherPDF_Triangular, kDitherShaping_Light);
    s.sampleRate = 0;
    EXPECT_THROW(DepthReducer{s}, std::invalid_argument);
    s = Sixteen(DitherPDF(9));
    EXPECT_THROW(DepthReducer{s}, std::invalid_argument);
    s = Sixteen(kDitherPDF_Triangular, DitherShaping(9));
    EXPECT_THROW(DepthReducer{s}, std::invalid_argument);
}

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "zvaudiodsp/Fade.h"

using namespace dsp;

namespace {

FadeCurve Curve(bool logarithmic, float shape, bool fadeIn, int64_t begin = 1000, int64_t end = 2000)
{
    return {begin, end, fadeIn, logarithmic,
            logarithmic ? GetLogVerticalModifier(shape) : GetCosineVerticalModifier(shape)};
}

} // namespace

TEST(Fade, ShapesBendTheCurveBetweenExactEnds)
{
    struct Case {
        bool logarithmic;
        float shape;
        double halfWay; // the fade-in gain half way through
    };
    const double pi = std::numbers::pi;
    const Case cases[] = {
        {true, -100, std::expm1(4.0) / std::expm1(8.0)},    // exponential: about -35 dB half way
        {true, 0, 0.5},                                     // straight ramp
        {true, 100, -std::expm1(-4.0) / -std::expm1(-8.0)}, // its mirror image
        {false, -100, 1.0 - std::cos(pi / 4)},              // one minus the quarter cosine
        {false, 0, 0.5},                                    // raised cosine
        {false, 100, std::sin(pi / 4)},                     // quarter sine, equal power
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.logarithmic ? "log " : "cosine ") << c.shape);
        const FadeCurve in = Curve(c.logarithmic, c.shape, true);
        EXPECT_EQ(GetFadeGain(in, 999), 0.0f);
        EXPECT_EQ(GetFadeGain(in, 1000), 0.0f);
        EXPECT_NEAR(GetFadeGain(in, 1500), c.halfWay, 1e-6);
        EXPECT_LT(GetFadeGain(in, 1999), 1.0f);
        EXPECT_EQ(GetFadeGain(in, 2000), 1.0f);
        float previous = 0.0f;
        for (int64_t p = 1000; p <= 2000; ++p) {
            const float g = GetFadeGain(in, p);
            ASSERT_GE(g, previous) << p;
            ASSERT_LE(g, 1.0f);
            previous = g;
        }
        // The fade-out is the time reverse of the fade-in.
        const FadeCurve out = Curve(c.logarithmic, c.shape, false);
        EXPECT_EQ(GetFadeGain(out, 999), 1.0f);
        EXPECT_EQ(GetFadeGain(out, 1000), 1.0f);
        EXPECT_EQ(GetFadeGain(out, 2000), 0.0f);
        for (int64_t p = 1001; p < 2000; p += 7)
            EXPECT_NEAR(GetFadeGain(out, p), GetFadeGain(in, 3000 - p), 1e-6) << p;
    }
}

TEST(Fade, ModifiersFollowTheShapeWithinItsRange)
{
    EXPECT_EQ(GetLogVerticalModifier(0), 0.0f);
    EXPECT_EQ(GetLogVerticalModifier(100), 8.0f);
    EXPECT_EQ(GetLogVerticalModifier(-50), -4.0f);
    EXPECT_EQ(GetLogVerticalModifier(250), 8.0f);
    EXPECT_EQ(GetLogVerticalModifier(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(GetCosineVerticalModifier(100), 1.0f);
    EXPECT_EQ(GetCosineVerticalModifier(-50), -0.5f);
    EXPECT_EQ(GetCosineVerticalModifier(-400), -1.0f);
    // The default shape gives the plain curve of each type.
    EXPECT_EQ(GetLogVerticalModifier(kDefaultFadeShapeValue), 0.0f);
    EXPECT_EQ(GetCosineVerticalModifier(kDefaultFadeShapeValue), 0.0f);
    // A modifier from elsewhere never takes the gain out of 0..1.
    FadeCurve wild{0, 100, true, false, 7.0f};
    for (int64_t p = 0; p < 100; ++p) {
        EXPECT_GE(GetFadeGain(wild, p), 0.0f);
        EXPECT_LE(GetFadeGain(wild, p), 1.0f);
    }
}

TEST(Fade, StraightFadesOverOneRangeAddUpToOne)
{
    const FadeCurve in = Curve(true, 0, true, -500, 4100);
    const FadeCurve out = Curve(true, 0, false, -500, 4100);
    for (int64_t p = -600; p < 4200; p += 3)
        EXPECT_NEAR(GetFadeGain(in, p) + GetFadeGain(out, p), 1.0, 1e-6) << p;
}

TEST(Fade, ApplyGivesTheGainOfEachPositionInAnyChunking)
{
    const int64_t first = 500;
    std::vector<float> samples(3000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(std::sin(0.01 * double(i))) + 0.25f;
    for (const FadeCurve& fade : {Curve(true, -60, true), Curve(false, 35, false), Curve(true, 0, true, 10, 10)}) {
        std::vector<float> out(samples.size());
        for (size_t at = 0; at < samples.size(); at += 333) {
            const size_t n = std::min<size_t>(333, samples.size() - at);
            ApplyFade(fade, first + int64_t(at), samples.data() + at, out.data() + at, n);
        }
        std::vector<float> inPlace = samples;
        ApplyFade(fade, first, inPlace.data(), inPlace.data(), inPlace.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            const float expected = samples[i] * GetFadeGain(fade, first + int64_t(i));
            ASSERT_FLOAT_EQ(out[i], expected) << i;
            ASSERT_FLOAT_EQ(inPlace[i], expected) << i;
        }
    }
}

namespace {

// How far the summed power of a fade-in and a fade-out over one range strays from 1, squared and
// summed over a finer grid than the one the opposite shapes are chosen on.
double PowerError(bool logarithmic, int inShape, int outShape)
{
    const int64_t length = 1000;
    const FadeCurve in = Curve(logarithmic, float(inShape), true, 0, length);
    const FadeCurve out = Curve(logarithmic, float(outShape), false, 0, length);
    double error = 0.0;
    for (int64_t p = 0; p < length; ++p) {
        const double a = GetFadeGain(in, p), b = GetFadeGain(out, p);
        error += (a * a + b * b - 1.0) * (a * a + b * b - 1.0);
    }
    return error;
}

int Opposite(bool logarithmic, int shape)
{
    return logarithmic ? GetOppositeFadeShapeValForConstantPowerCrossfade_Log(shape)
                       : GetOppositeFadeShapeValForConstantPowerCrossfade_Cosine(shape);
}

} // namespace

TEST(Fade, OppositeShapesKeepACrossfadesPowerNearOne)
{
    for (bool logarithmic : {true, false}) {
        for (int shape : {-100, -50, 0, 20, 50, 100}) {
            SCOPED_TRACE(testing::Message() << (logarithmic ? "log " : "cosine ") << shape);
            const int opposite = Opposite(logarithmic, shape);
            ASSERT_GE(opposite, -100);
            ASSERT_LE(opposite, 100);
            // Paired either way round (the partner's fade-in against the given fade-out too).
            EXPECT_LE(PowerError(logarithmic, shape, opposite), PowerError(logarithmic, shape, shape) + 1e-9);
            EXPECT_LE(PowerError(logarithmic, opposite, shape), PowerError(logarithmic, shape, shape) + 1e-9);
            // Where the best partner lies inside the range, the relation goes both ways.
            if (opposite > -100 && opposite < 100) {
                EXPECT_NEAR(Opposite(logarithmic, opposite), shape, 1);
            }
        }
    }
    // The quarter sine is its own equal-power partner; a straight ramp wants a bulging partner.
    EXPECT_EQ(Opposite(false, 100), 100);
    EXPECT_GT(Opposite(true, 0), 0);
    // Out-of-range shapes count as the range's ends.
    EXPECT_EQ(Opposite(true, 250), Opposite(true, 100));
    EXPECT_EQ(Opposite(false, -1000), Opposite(false, -100));
}

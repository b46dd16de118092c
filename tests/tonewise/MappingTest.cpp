/*
 * Sends values through ParameterMapping in both directions and checks the linear helpers of
 * ModelUtils. FromNormalized turns a position in 0..1 into a physical value; ToNormalized goes
 * back and reports through three flags whether the value is valid, leaves the parameter
 * undetermined, or conflicts with the mapping. A modifier value set on a mapping changes the
 * results of later conversions, so the order of calls matters there.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tonewise/ModelUtils.h"
#include "tonewise/ParameterMapping.h"

using tonewise::ParameterMapping;

namespace {

struct CurveCase {
    const char* name;
    ParameterMapping mapping;
    std::vector<float> grid; ///< the normalised values that must come back; empty for 0..1 in steps
};

TEST(ParameterMapping, EveryCurveInvertsOverItsRange)
{
    // The first point belongs to 0 and the last to 1, so a range may fall. Linear from -10 to -40
    // gives -25 at 0.5, and -25 has to come back as 0.5.
    const CurveCase cases[] = {
        {"linear", ParameterMapping(0, tonewise::kMappingCurve_Linear, {-20.0f, 20.0f}), {}},
        {"linear falling", ParameterMapping(0, tonewise::kMappingCurve_Linear, {-10.0f, -40.0f}), {}},
        {"decibel", ParameterMapping(0, tonewise::kMappingCurve_Decibel, {-60.0f, 6.0f}), {}},
        {"logarithmic", ParameterMapping(0, tonewise::kMappingCurve_Logarithmic, {20.0f, 20000.0f}), {}},
        {"logarithmic falling", ParameterMapping(0, tonewise::kMappingCurve_Logarithmic, {60.0f, 10.0f}), {}},
        // A switch only has its positions.
        {"switch", ParameterMapping(0, tonewise::kMappingCurve_Switch, {1500.0f, 2500.0f, 4000.0f}), {0.0f, 0.5f, 1.0f}},
    };
    for (const CurveCase& c : cases) {
        // Copied because the case is const; an empty grid is then filled with the 101 values 0.00,
        // 0.01 up to 1.00.
        std::vector<float> grid = c.grid;
        if (grid.empty())
            for (int i = 0; i <= 100; ++i)
                grid.push_back(float(i) / 100.0f);
        for (float x : grid) {
            // Valid and undetermined start at the opposite of what is expected, so a call that
            // leaves them alone fails the test.
            bool valid = false, undetermined = true, conflicting = false;
            const float back = c.mapping.ToNormalized(c.mapping.FromNormalized(x), valid, undetermined, conflicting);
            EXPECT_TRUE(valid) << c.name << " at " << x;
            EXPECT_FALSE(undetermined) << c.name << " at " << x;
            // The tolerance leaves room for float rounding on the way through the curve and back.
            EXPECT_NEAR(back, x, 1e-4) << c.name;
        }
    }
}

TEST(ParameterMapping, ConstantIsUndeterminedAndOutsideTheImageIsInvalid)
{
    // A constant gives the same value at every position, so a matching value is valid but can't
    // tell which position it came from. A value other than -0.1 contradicts the mapping and is
    // flagged as conflicting.
    const ParameterMapping constant(0, tonewise::kMappingCurve_Constant, {-0.1f});
    bool valid = false, undetermined = true, conflicting = false;
    constant.ToNormalized(-0.1f, valid, undetermined, conflicting);
    EXPECT_TRUE(valid);
    EXPECT_TRUE(undetermined);
    EXPECT_FALSE(conflicting);
    constant.ToNormalized(-3.0f, valid, undetermined, conflicting);
    EXPECT_TRUE(undetermined);
    EXPECT_TRUE(conflicting);

    struct Outside {
        ParameterMapping mapping;
        float physical;
    };
    // The range isn't clamped: 150 over 0..100 is invalid, not 1. For the logarithmic curve 0 has
    // no logarithm, a switch doesn't round 55 to 50 or 60, and NaN compares false with both
    // bounds, so a test for "below or above" alone would let it through.
    const Outside outside[] = {
        {ParameterMapping(0, tonewise::kMappingCurve_Linear, {0.0f, 100.0f}), 150.0f},
        {ParameterMapping(0, tonewise::kMappingCurve_Linear, {0.0f, 100.0f}), -5.0f},
        {ParameterMapping(0, tonewise::kMappingCurve_Logarithmic, {40.0f, 150.0f}), 0.0f},
        {ParameterMapping(0, tonewise::kMappingCurve_Decibel, {-20.0f, 0.0f}), 6.0f},
        {ParameterMapping(0, tonewise::kMappingCurve_Switch, {50.0f, 60.0f}), 55.0f},
        {ParameterMapping(0, tonewise::kMappingCurve_Linear, {0.0f, 1.0f}), NAN},
    };
    for (const Outside& o : outside) {
        bool v = true, u = true, k = false;
        o.mapping.ToNormalized(o.physical, v, u, k);
        EXPECT_FALSE(v) << o.physical;
    }
}

TEST(ParameterMapping, ModifierScalesTheSpan)
{
    // The last argument is the ID of the parameter that acts as modifier. Until a modifier value
    // is set, the full span applies.
    ParameterMapping mapping(2, tonewise::kMappingCurve_Linear, {0.0f, 6.0f}, 10);
    ASSERT_TRUE(mapping.HasModifierFunction());
    EXPECT_EQ(mapping.GetModifier().GetParamID(), 10);
    EXPECT_FLOAT_EQ(mapping.FromNormalized(1.0f), 6.0f);
    // The span shrinks to 0.5 * 6 = 3, so 1 gives 3 and 0.5 gives 1.5. The way back has to use the
    // same scaled span: 1.5 / 3 = 0.5.
    mapping.SetModifierValue(0.5f);
    EXPECT_FLOAT_EQ(mapping.FromNormalized(1.0f), 3.0f);
    EXPECT_FLOAT_EQ(mapping.FromNormalized(0.5f), 1.5f);
    bool valid = false, undetermined = true, conflicting = false;
    EXPECT_NEAR(mapping.ToNormalized(1.5f, valid, undetermined, conflicting), 0.5f, 1e-6);
    // At 0 every value gives the first point: the mapping no longer fixes the parameter.
    mapping.SetModifierValue(0.0f);
    // The conversion above may have cleared the flag, so it is set again before a call that is
    // expected to leave it true.
    undetermined = true;
    mapping.ToNormalized(0.0f, valid, undetermined, conflicting);
    EXPECT_TRUE(valid);
    EXPECT_TRUE(undetermined);
    EXPECT_FALSE(ParameterMapping(0, tonewise::kMappingCurve_Linear, {0.0f, 1.0f}).HasModifierFunction());
}

TEST(ParameterMapping, MalformedPointsAreRecognised)
{
    // Each line breaks one rule: logarithmic points can't be 0, linear needs more than one point,
    // a switch needs at least one, points must be finite, and the curve must be a known one.
    EXPECT_FALSE(ParameterMapping(0, tonewise::kMappingCurve_Logarithmic, {0.0f, 100.0f}).IsWellFormed());
    EXPECT_FALSE(ParameterMapping(0, tonewise::kMappingCurve_Linear, {1.0f}).IsWellFormed());
    EXPECT_FALSE(ParameterMapping(0, tonewise::kMappingCurve_Switch, {}).IsWellFormed());
    EXPECT_FALSE(ParameterMapping(0, tonewise::kMappingCurve_Constant, {INFINITY}).IsWellFormed());
    EXPECT_FALSE(ParameterMapping(0, tonewise::MappingCurve(9), {0.0f}).IsWellFormed());
    // A malformed mapping converts to 0, not to the single point it has, which is 1.
    EXPECT_FLOAT_EQ(ParameterMapping(0, tonewise::kMappingCurve_Linear, {1.0f}).FromNormalized(0.5f), 0.0f);
}

TEST(ModelUtils, ConvertsLinearlyBetweenTheBounds)
{
    // -100 + 0.25 * 200 = -50, and back (-50 + 100) / 200 = 0.25.
    EXPECT_FLOAT_EQ(tonewise::modelutils::ToPhysical(-100.0f, 100.0f, 0.25f), -50.0f);
    EXPECT_FLOAT_EQ(tonewise::modelutils::ToNormalized(-100.0f, 100.0f, -50.0f), 0.25f);
    EXPECT_FLOAT_EQ(tonewise::modelutils::ToNormalized(0.0f, 86400.0f, 0.0f), 0.0f);
    // Equal bounds would mean dividing by zero, so the answer is 0 whatever the value. The other
    // direction needs no special result: 5 + 0.7 * 0 = 5.
    EXPECT_EQ(tonewise::modelutils::ToNormalized(5.0f, 5.0f, 7.0f), 0.0f);
    EXPECT_FLOAT_EQ(tonewise::modelutils::ToPhysical(5.0f, 5.0f, 0.7f), 5.0f);
}

} // namespace

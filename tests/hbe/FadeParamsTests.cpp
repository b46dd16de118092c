/*
 * Checks the default fade settings and the gain that dsp::GetFadeGain reads from the curve built
 * by hbe::GetFadeCurve.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "hbe/FadeParams.h"

TEST(FadeParams, DefaultsAndTheCurveTheyRender)
{
    const hbe::FadeParams none;
    EXPECT_EQ(none.beginOffset, none.endOffset);
    EXPECT_FALSE(none.fadeIn);
    EXPECT_TRUE(none.logarithmic);
    EXPECT_TRUE(none.symmetricLink);
    EXPECT_EQ(dsp::GetFadeGain(hbe::GetFadeCurve(none), 0), 1.0f); // empty: no fade

    hbe::FadeParams out;
    out.beginOffset = 100;
    out.endOffset = 200;
    out.logarithmic = false;
    out.shape = 100;
    out.verticalModifier = dsp::GetCosineVerticalModifier(float(out.shape));
    const dsp::FadeCurve curve = hbe::GetFadeCurve(out);
    EXPECT_EQ(dsp::GetFadeGain(curve, 100), 1.0f);
    // Frame 150 is halfway from 100 to 200, so the cosine shape gives cos(45°) = sqrt(0.5), about
    // 0.7071.
    EXPECT_NEAR(dsp::GetFadeGain(curve, 150), std::sqrt(0.5), 1e-6);
    EXPECT_EQ(dsp::GetFadeGain(curve, 200), 0.0f);
}

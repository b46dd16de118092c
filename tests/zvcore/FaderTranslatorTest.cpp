/*
 * Checks a fader scale that maps positions to decibels and back, in float for its fixed points and
 * in double for round trips.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "zvcore/utility/FaderTranslator.h"

namespace {

using zvcore::utility::FaderTranslator;

TEST(FaderTranslator, MidpointIsUnityAndTheTopIsTheRange)
{
    const FaderTranslator<float> fader(0.65f, 15.0f);
    EXPECT_FLOAT_EQ(fader.GetDecibelValue(0.65f), 0.0f);
    EXPECT_FLOAT_EQ(fader.GetDecibelValue(1.0f), 15.0f);
    EXPECT_TRUE(std::isinf(fader.GetDecibelValue(0.0f)) && fader.GetDecibelValue(0.0f) < 0);
    EXPECT_EQ(fader.GetNormalizedValue(-INFINITY), 0.0f);
    // Both sides meet without a step.
    EXPECT_NEAR(fader.GetDecibelValue(0.6499f), fader.GetDecibelValue(0.6501f), 0.01f);
}

TEST(FaderTranslator, ConversionsInvertEachOtherPastBothEnds)
{
    const FaderTranslator<double> fader(0.65, 15.0);
    for (double db : {-300.0, -60.0, -6.0, 0.0, 6.0, 15.0, 24.0}) {
        const double position = fader.GetNormalizedValue(db);
        EXPECT_NEAR(fader.GetDecibelValue(position), db, 1e-9) << db;
    }
    // 24 dB lies above the 15 dB that position 1.0 stands for, so its position must pass 1.0
    // instead of being clamped there.
    EXPECT_GT(fader.GetNormalizedValue(24.0), 1.0);
}

} // namespace

#include <gtest/gtest.h>

#include <vector>

#include "zvaudiodsp/WhiteNoise.h"

TEST(WhiteNoise, OneSeedableSequenceInTheUnitRange)
{
    dsp::WhiteNoise::Seed(42);
    std::vector<double> first;
    double sum = 0.0;
    for (int i = 0; i < 10000; ++i) {
        const double r = dsp::WhiteNoise::fRandom();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        if (i < 5)
            first.push_back(r);
        sum += r;
    }
    EXPECT_NEAR(sum / 10000.0, 0.5, 0.02);
    dsp::WhiteNoise::Seed(42);
    for (double r : first)
        EXPECT_EQ(dsp::WhiteNoise::fRandom(), r);
}

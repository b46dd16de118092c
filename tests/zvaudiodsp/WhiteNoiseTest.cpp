/*
 * Checks that the noise generator repeats its sequence after a reseed and that concurrent callers
 * share one sequence. Both tests work on static generator state, so they need every other caller
 * to stay idle while they run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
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
    // The mean of 10000 uniform draws has a standard error near 0.003, so 0.02 leaves ample room.
    EXPECT_NEAR(sum / 10000.0, 0.5, 0.02);
    dsp::WhiteNoise::Seed(42);
    for (double r : first)
        EXPECT_EQ(dsp::WhiteNoise::fRandom(), r);
}

TEST(WhiteNoise, ThreadsDrawFromTheOneSequence)
{
    dsp::WhiteNoise::Seed(7);
    std::vector<double> expected;
    for (int i = 0; i < 4000; ++i)
        expected.push_back(dsp::WhiteNoise::fRandom());
    dsp::WhiteNoise::Seed(7);
    std::vector<std::vector<double>> drawn(4);
    std::vector<std::thread> threads;
    for (auto& values : drawn)
        threads.emplace_back([&values] {
            for (int i = 0; i < 1000; ++i)
                values.push_back(dsp::WhiteNoise::fRandom());
        });
    for (auto& t : threads)
        t.join();
    std::vector<double> all;
    // Scheduling decides which thread gets which value, so order is dropped by sorting and only
    // the 4000 values themselves are compared.
    for (const auto& values : drawn)
        all.insert(all.end(), values.begin(), values.end());
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected) << "every value of the sequence once, none lost or repeated";
}

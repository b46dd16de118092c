/*
 * Checks the stretch settings as plain values, with no audio rendered: when they alter the sound,
 * how they compare, which pitch a varispeed ratio implies, and how a sample count or position is
 * rescaled when the ratio changes. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "hbe/StretchParameters.h"

using hbe::StretchParameters;

TEST(StretchParameters, AudioIsAffectedOnlyWhenStretchingIsOnAndChangesSomething)
{
    struct Case {
        uint32_t mode;
        double ratio;
        double pitch;
        bool affected;
    };
    const Case cases[] = {
        {StretchParameters::MODE_OFF, 2.0, 3.0, false},     // off: the settings are kept, not played
        {StretchParameters::MODE_REALTIME, 1.0, 0.0, false}, // on but neutral
        {StretchParameters::MODE_REALTIME, 1.5, 0.0, true},
        {StretchParameters::MODE_RENDERED, 1.0, -2.0, true}, // pitch alone
        {StretchParameters::MODE_RENDERED, 0.5, 0.0, true},
    };
    for (const Case& c : cases) {
        // A fresh object for each case keeps the fields not set here at their defaults.
        StretchParameters p;
        p.stretchMode = c.mode;
        p.stretchRatio = c.ratio;
        p.pitchAdjustment = c.pitch;
        EXPECT_EQ(p.IsAudioAffected(), c.affected) << c.mode << " " << c.ratio << " " << c.pitch;
    }
}

TEST(StretchParameters, EqualityComparesEveryField)
{
    const StretchParameters base;
    EXPECT_EQ(base, StretchParameters());
    StretchParameters changed = base;
    changed.preserveFormants = !base.preserveFormants;
    EXPECT_NE(changed, base);
    // Starting from base again leaves adaptiveWindowSize as the only difference, so the earlier
    // change cannot hide a missed comparison.
    changed = base;
    changed.adaptiveWindowSize += 1;
    EXPECT_NE(changed, base);
}

// The pitch is -12 * log2(ratio) semitones: ratio 2 gives -12, ratio 0.25 gives 24. Zero and
// negative ratios have no logarithm and give 0.
TEST(StretchParameters, VarispeedPitchFollowsTheRatio)
{
    EXPECT_DOUBLE_EQ(StretchParameters::GetVarispeedPitchAdjustmentFromStretchRatio(1.0), 0.0);
    EXPECT_DOUBLE_EQ(StretchParameters::GetVarispeedPitchAdjustmentFromStretchRatio(2.0), -12.0);
    EXPECT_DOUBLE_EQ(StretchParameters::GetVarispeedPitchAdjustmentFromStretchRatio(0.25), 24.0);
    EXPECT_EQ(StretchParameters::GetVarispeedPitchAdjustmentFromStretchRatio(0.0), 0.0);
    EXPECT_EQ(StretchParameters::GetVarispeedPitchAdjustmentFromStretchRatio(-1.0), 0.0);
}

// The value scales by newRatio / oldRatio, so 1500 going from 1.5 to 1.0 becomes 1000.
TEST(StretchParameters, ValueFromStretchRatioChange)
{
    struct Case {
        int64_t value;
        double oldRatio, newRatio;
        int64_t expected;
    };
    // Eight times this exceeds int64_t, and converting such a double back is undefined in C++, so
    // the result has to be limited first.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const Case cases[] = {
        {1000, 1.0, 1.5, 1500},
        {1500, 1.5, 1.0, 1000},
        {1001, 1.0, 0.5, 501},   // 500.5 rounds away from zero
        {-1001, 1.0, 0.5, -501},
        {999, 3.0, 1.0, 333},
        {1000, 0.0, 2.0, 1000},  // a ratio that is not positive changes nothing
        {1000, 1.0, -1.0, 1000},
        {kMax, 1.0, 8.0, kMax},  // kept in range
        {int64_t(1) << 52, 1.0, 1.0, int64_t(1) << 52},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hbe::UpdateValueFromStretchRatioChange(c.value, c.oldRatio, c.newRatio), c.expected)
            << c.value << " " << c.oldRatio << " -> " << c.newRatio;
}

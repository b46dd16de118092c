// A double as the closest fraction of 32-bit integers.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "zvcore/utility/RationalApproximation.h"

namespace {

using zvcore::utility::RationalApproximation;
using Fraction = boost::rational<int32_t>;

TEST(RationalApproximation, GivesTheClosestFractionThatFits)
{
    constexpr int32_t most = std::numeric_limits<int32_t>::max();
    struct Case {
        double value;
        Fraction expected;
    } cases[] = {
        {2.0, Fraction(2)},
        {1.5, Fraction(3, 2)},
        {0.1, Fraction(1, 10)},
        {-0.75, Fraction(-3, 4)},
        {1.0 / 3.0, Fraction(1, 3)},
        {0.0, Fraction(0)},
        {1e300, Fraction(most)},
        {-1e300, Fraction(-most)},
        {std::numeric_limits<double>::quiet_NaN(), Fraction(0)},
        {1e-12, Fraction(0)}, // nearer 0 than 1 / most
    };
    for (const Case& c : cases)
        EXPECT_EQ(RationalApproximation(c.value), c.expected) << c.value;
    // Pi: the fraction is within the 32-bit terms' reach and better than the famous small ones.
    const Fraction pi = RationalApproximation(M_PI);
    EXPECT_LT(std::abs(boost::rational_cast<double>(pi) - M_PI), 1e-15);
    EXPECT_GT(pi.denominator(), 0);
}

} // namespace

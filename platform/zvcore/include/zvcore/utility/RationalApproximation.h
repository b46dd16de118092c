#pragma once
// A floating-point value as the closest fraction of 32-bit integers, by continued fractions.

#include <cstdint>

#include <boost/rational.hpp>

namespace zvcore::utility {

/// The fraction of 32-bit integers nearest the value (its convergents, and at the last step the
/// best semiconvergent that still fits); the denominator is positive. A value beyond the 32-bit
/// range gives the nearest end of it over 1; a NaN gives 0.
boost::rational<int32_t> RationalApproximation(double value);

} // namespace zvcore::utility

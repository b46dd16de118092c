#pragma once
// The farthest sample position or length a value read from a file may give, either way: what a
// typed time may be (2^53 samples, some 5,900 years at 48 kHz). Within it no sum of two times
// overflows and a double holds every time exactly, so readers refuse a value beyond it.

#include <cstdint>

namespace zvcore::utility {

inline constexpr int64_t kFarthestFileTime = int64_t(1) << 53;

/// Whether `value` lies within kFarthestFileTime either way.
constexpr bool IsWithinFileTime(int64_t value) { return value >= -kFarthestFileTime && value <= kFarthestFileTime; }

/// Whether `value` is a position or length from 0 to kFarthestFileTime.
constexpr bool IsFileTimeFromZero(int64_t value) { return value >= 0 && value <= kFarthestFileTime; }

} // namespace zvcore::utility

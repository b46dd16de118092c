#pragma once
// Numbers coming from scripts, as the model's sample counts.

#include <cstdint>

namespace hsc::dom::utility {

/// A script number as a signed 64-bit sample count or position: truncated toward zero, NaN as 0,
/// and a value beyond the range (an infinity, 1e300) as the nearest end, so the model's own clamp
/// then applies instead of an undefined conversion.
int64_t SampleCountFromScript(double value);

} // namespace hsc::dom::utility

#pragma once
// Conversions the script classes share.

#include <cstdint>

namespace hsc::dom::utility {

/// A sample count or position as the number handed to scripts.
double ConvertInt64ToDouble(int64_t value);

} // namespace hsc::dom::utility

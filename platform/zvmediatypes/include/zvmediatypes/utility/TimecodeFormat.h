#pragma once
// A time display format. The numbers are what settings files and sessions store, so they never
// change; the application only stores and passes them on.

#include <cstdint>

namespace zvmediatypes::utility {

enum TimecodeFormat : int32_t {};

} // namespace zvmediatypes::utility

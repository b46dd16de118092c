#include "Scripting/Application/ScriptNumbers.h"

#include <cmath>
#include <limits>

namespace hsc::dom::utility {

int64_t SampleCountFromScript(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is the first double past the range; -2^63 itself fits.
    constexpr double kLimit = 9223372036854775808.0;
    if (value >= kLimit)
        return std::numeric_limits<int64_t>::max();
    if (value <= -kLimit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(std::trunc(value));
}

} // namespace hsc::dom::utility

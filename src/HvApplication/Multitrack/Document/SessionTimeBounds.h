#pragma once
// Times of a session stay within kFarthestSessionTime samples either way (some 5,900 years at
// 48 kHz). The edits that add times (a drag, a ripple, an insert of time, a split that opens a
// gap) saturate there or refuse, so no sum of an edit can overflow whatever a caller asks.

#include <algorithm>
#include <cstdint>

#include "zvcore/utility/FileTimeBound.h"

namespace app {

constexpr int64_t kFarthestSessionTime = zvcore::utility::kFarthestFileTime;

/// `a + b`, kept within kFarthestSessionTime either way.
inline int64_t SessionTimeSum(int64_t a, int64_t b)
{
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b < 0 ? -kFarthestSessionTime : kFarthestSessionTime;
    return std::clamp(sum, -kFarthestSessionTime, kFarthestSessionTime);
}

/// `t` kept within kFarthestSessionTime either way.
inline int64_t ClampedSessionTime(int64_t t) { return std::clamp(t, -kFarthestSessionTime, kFarthestSessionTime); }

} // namespace app

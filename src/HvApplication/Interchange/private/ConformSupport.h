#pragma once
// Arithmetic and record copies the conform rules share. Positions come from session files and
// plug-ins, so sums saturate at the 64-bit range instead of overflowing.

#include <cstdint>
#include <limits>

#include <boost/intrusive_ptr.hpp>

#include "SessionRecords/ClipRecords.h"

namespace app::interchange {

inline int64_t SaturatingAdd(int64_t a, int64_t b)
{
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

inline int64_t SaturatingSub(int64_t a, int64_t b)
{
    int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference))
        return difference;
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

/// A double truncated toward zero into the 64-bit range (0 for not a number).
int64_t TruncateToInt64(double value);

/// The end of a clip on the timeline.
inline int64_t ClipEnd(const session::ClipInfo& clip)
{
    return SaturatingAdd(clip.startTime, clip.duration);
}

/// The identifier, name and parameters (value, name and keyframes) of `source` into `copy` (a new
/// clip's component), in place of its own.
void CopyClipComponent(const session::AudioComponentInfo& source, session::AudioComponentInfo& copy);
/// A new record with the fields of `source`; null for null.
boost::intrusive_ptr<session::FadeInfo> CopyFade(const session::FadeInfo* source);
boost::intrusive_ptr<session::StretchInfo> CopyStretch(const session::StretchInfo* source);

} // namespace app::interchange

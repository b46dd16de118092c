#pragma once
// Sample arithmetic of the metadata actions and the editor: positions from files and callers may
// be anywhere in the 64-bit range, so sums saturate instead of overflowing.

#include <cstdint>
#include <limits>

namespace app::metadataarith {

inline int64_t Add(int64_t a, int64_t b)
{
    int64_t r;
    if (!__builtin_add_overflow(a, b, &r))
        return r;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

inline int64_t Negate(int64_t a) { return a == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -a; }

inline int64_t Sub(int64_t a, int64_t b) { return Add(a, Negate(b)); }

} // namespace app::metadataarith

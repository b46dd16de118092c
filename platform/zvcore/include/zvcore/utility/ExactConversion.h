#pragma once
// A number taken as another numeric type only when that keeps its value exactly: an integer in
// the target's range, a floating value that is whole and in range for an integer target, one that
// the target floating type holds to the last bit (a NaN stays a NaN, infinities stay). Stored
// values (property lists, settings) are read through it, so a value written as one numeric type
// and read as another comes back only when nothing of it is lost.

#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace zvcore::utility {

/// Whether T is a number here: arithmetic, bool excluded.
template <class T>
inline constexpr bool kIsExactNumber = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

/// `from` as a T when that keeps its value exactly; false, leaving `to` alone, otherwise.
template <class T, class S>
    requires(kIsExactNumber<T> && kIsExactNumber<S>)
bool ConvertExactly(S from, T& to)
{
    // A long double holds every 64-bit integer and every double, so comparing there loses nothing.
    using Wide = long double;
    if constexpr (std::is_integral_v<S> && std::is_integral_v<T>) {
        if (!std::in_range<T>(from))
            return false;
        to = static_cast<T>(from);
        return true;
    } else if constexpr (std::is_integral_v<S>) {
        const T converted = static_cast<T>(from);
        if (static_cast<Wide>(converted) != static_cast<Wide>(from))
            return false;
        to = converted;
        return true;
    } else if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(from)) {
            to = std::numeric_limits<T>::quiet_NaN();
            return true;
        }
        if (std::isfinite(from) && (static_cast<Wide>(from) > static_cast<Wide>(std::numeric_limits<T>::max()) ||
                                    static_cast<Wide>(from) < static_cast<Wide>(std::numeric_limits<T>::lowest())))
            return false;
        const T converted = static_cast<T>(from);
        if (static_cast<Wide>(converted) != static_cast<Wide>(from))
            return false;
        to = converted;
        return true;
    } else {
        const Wide wide = from;
        if (!std::isfinite(wide) || std::trunc(wide) != wide || wide < static_cast<Wide>(std::numeric_limits<T>::min()) ||
            wide > static_cast<Wide>(std::numeric_limits<T>::max()))
            return false;
        to = static_cast<T>(wide);
        return true;
    }
}

} // namespace zvcore::utility

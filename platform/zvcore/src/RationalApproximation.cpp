/*
 * Finds a fraction with 32-bit parts close to a double by expanding it as a continued fraction.
 * Each step builds the next convergent from the two before it, until the value is met, the
 * remainder is spent, a part would pass the int32_t maximum or 64 steps have run. The sign is set
 * aside first and put back on the numerator at the end.
 */
#include "zvcore/utility/RationalApproximation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zvcore::utility {

boost::rational<int32_t> RationalApproximation(double value)
{
    constexpr int64_t most = std::numeric_limits<int32_t>::max();
    if (std::isnan(value))
        return boost::rational<int32_t>(0);
    const bool negative = value < 0.0;
    const long double target = std::fabs(static_cast<long double>(value));
    if (target >= static_cast<long double>(most))
        return boost::rational<int32_t>(negative ? -int32_t(most) : int32_t(most));
    // Convergents h/k: h[n] = a[n] h[n-1] + h[n-2], likewise k.
    int64_t h1 = 1, h2 = 0, k1 = 0, k2 = 1;
    long double rest = target;
    // For 2.5 the first term 2 gives 2/1; the remainder 0.5 inverts to 2, which gives
    // (2*2+1)/(2*1+0) = 5/2, and the exact match ends the loop.
    for (int step = 0; step < 64; ++step) {
        const long double whole = std::floor(rest);
        const int64_t a = whole > static_cast<long double>(most) ? most + 1 : static_cast<int64_t>(whole);
        // The bound is tested by division before multiplying; most + 1 marks a part that does not
        // fit.
        const int64_t h = a > 0 && h1 > (most - h2) / a ? most + 1 : a * h1 + h2;
        const int64_t k = a > 0 && k1 > (most - k2) / a ? most + 1 : a * k1 + k2;
        if (h > most || k > most) {
            // The largest term that still fits gives a semiconvergent; it may be nearer than h1/k1.
            int64_t t = a - 1;
            if (h1 > 0)
                t = std::min(t, (most - h2) / h1);
            if (k1 > 0)
                t = std::min(t, (most - k2) / k1);
            if (t > 0) {
                const int64_t sh = t * h1 + h2, sk = t * k1 + k2;
                const long double semi = std::fabs(static_cast<long double>(sh) / sk - target);
                const long double conv = std::fabs(static_cast<long double>(h1) / k1 - target);
                if (semi < conv) {
                    h1 = sh;
                    k1 = sk;
                }
            }
            break;
        }
        h2 = h1;
        h1 = h;
        k2 = k1;
        k1 = k;
        const long double fraction = rest - whole;
        if (fraction <= 0.0L || static_cast<long double>(h1) / k1 == target)
            break;
        rest = 1.0L / fraction;
    }
    if (k1 == 0) // only when the loop never ran a step
        return boost::rational<int32_t>(0);
    return boost::rational<int32_t>(negative ? -int32_t(h1) : int32_t(h1), int32_t(k1));
}

} // namespace zvcore::utility

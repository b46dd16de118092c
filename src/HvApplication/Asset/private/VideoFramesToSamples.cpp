#include "Asset/VideoFramesToSamples.h"

#include <limits>

namespace app {

namespace {

using Wide = __int128;
using UWide = unsigned __int128;

UWide Magnitude(Wide v) { return v < 0 ? UWide(0) - UWide(v) : UWide(v); }

UWide Gcd(UWide a, UWide b)
{
    while (b != 0) {
        const UWide r = a % b;
        a = b;
        b = r;
    }
    return a;
}

} // namespace

int64_t VideoFramesToSamples(int64_t frames, const boost::rational<int64_t>& frameRate, int64_t sampleRate)
{
    if (frameRate.numerator() == 0 || sampleRate == 0)
        return 0;
    // frames / (n / d) = frames × d / n. |frames × d| < 2^126, so the quotient's terms fit.
    Wide numerator = Wide(frames) * Wide(frameRate.denominator());
    Wide denominator = frameRate.numerator();
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    // Cancel before multiplying by the rate: the product then overflows only when the length does.
    const UWide g1 = Gcd(Magnitude(numerator), UWide(denominator));
    if (g1 > 1) {
        numerator /= Wide(g1);
        denominator /= Wide(g1);
    }
    Wide rate = sampleRate;
    const UWide g2 = Gcd(Magnitude(rate), UWide(denominator));
    if (g2 > 1) {
        rate /= Wide(g2);
        denominator /= Wide(g2);
    }
    Wide product = 0;
    if (__builtin_mul_overflow(rate, numerator, &product))
        return 0;
    const Wide samples = product / denominator;
    if (samples < 0 || samples > Wide(std::numeric_limits<int64_t>::max()))
        return 0;
    return int64_t(samples);
}

} // namespace app

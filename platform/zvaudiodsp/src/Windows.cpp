/*
 * Builds a window of the requested size, chosen by code: the cosine-sum shapes run their
 * coefficient tables through one shared helper, the others are computed straight from the
 * position, and a size below 1 or a code out of range yields an empty vector.
 */
#include "zvaudiodsp/Windows.h"

#include <cmath>
#include <numbers>

namespace dsp {

namespace {

// Signs alternate from a plus on a[0], so the tables hold magnitudes only: Hann gives 0.5 - 0.5 =
// 0 at x = 0 and 0.5 + 0.5 = 1 at x = 0.5.
double Cosines(double x, const double* a, int terms)
{
    double v = 0.0, sign = 1.0;
    for (int k = 0; k < terms; ++k, sign = -sign)
        v += sign * a[k] * std::cos(2.0 * std::numbers::pi * k * x);
    return v;
}

} // namespace

std::vector<float> MakeWindow(int code, int size)
{
    if (size < 1 || code < kWindow_Rectangular || code > kWindow_FlatTop)
        return {};
    static const double hann[] = {0.5, 0.5};
    static const double hamming[] = {0.54, 0.46};
    static const double blackmanHarris[] = {0.35875, 0.48829, 0.14128, 0.01168};
    static const double blackman[] = {0.42, 0.5, 0.08};
    static const double flatTop[] = {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368};
    std::vector<float> w(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) {
        const double x = double(i) / double(size); // 0 .. 1, periodic
        double v = 1.0;
        switch (code) {
        case kWindow_Rectangular: v = 1.0; break;
        case kWindow_Triangular: v = 1.0 - std::abs(2.0 * x - 1.0); break;
        case kWindow_Hann: v = Cosines(x, hann, 2); break;
        case kWindow_Hamming: v = Cosines(x, hamming, 2); break;
        case kWindow_BlackmanHarris: v = Cosines(x, blackmanHarris, 4); break;
        case kWindow_Blackman: v = Cosines(x, blackman, 3); break;
        case kWindow_Welch: v = 1.0 - (2.0 * x - 1.0) * (2.0 * x - 1.0); break;
        case kWindow_FlatTop: v = Cosines(x, flatTop, 5); break;
        }
        w[size_t(i)] = float(v);
    }
    return w;
}

} // namespace dsp

#pragma once
// The pieces the built-in effects share: second-order sections, one-pole smoothing coefficients,
// level conversions and denormal flushing.

#include <cmath>
#include <numbers>
#include <vector>

namespace zvaudiofilterhost::kit {

/// Values this small are flushed to 0 in feedback paths, so decaying state never turns denormal.
inline double Flush(double v) { return std::fabs(v) < 1e-25 ? 0.0 : v; }

/// The factor of a one-pole smoother with time constant `ms` at `rate`; 0 (no smoothing) for 0 ms.
inline double OnePole(double ms, int rate)
{
    return ms > 0.0 && rate > 0 ? std::exp(-1000.0 / (ms * double(rate))) : 0.0;
}

inline double DbToGain(double db) { return std::pow(10.0, db / 20.0); }
/// dB of a power (mean square); very small powers give -300.
inline double PowerToDb(double power) { return power > 1e-30 ? 10.0 * std::log10(power) : -300.0; }

/// A second-order section, normalised (a0 = 1).
struct Biquad {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    static Biquad HighPass(double frequency, double q, int rate);
    static Biquad LowPass(double frequency, double q, int rate);
    static Biquad Notch(double frequency, double q, int rate);
    static Biquad Peak(double frequency, double q, double gainDb, int rate);
};

/// What one section keeps of one channel, run in transposed direct form II.
struct BiquadState {
    double z1 = 0.0, z2 = 0.0;

    double Process(const Biquad& s, double in)
    {
        const double out = s.b0 * in + z1;
        z1 = Flush(s.b1 * in - s.a1 * out + z2);
        z2 = Flush(s.b2 * in - s.a2 * out);
        return out;
    }
};

/// A frequency kept below the Nyquist frequency, where the designs hold.
inline double BelowNyquist(double frequency, int rate) { return std::min(frequency, 0.45 * double(rate)); }

inline Biquad Normalised(double b0, double b1, double b2, double a0, double a1, double a2)
{
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

inline Biquad Biquad::HighPass(double frequency, double q, int rate)
{
    const double w = 2.0 * std::numbers::pi * BelowNyquist(frequency, rate) / double(rate);
    const double cw = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    return Normalised((1 + cw) / 2, -(1 + cw), (1 + cw) / 2, 1 + alpha, -2 * cw, 1 - alpha);
}

inline Biquad Biquad::LowPass(double frequency, double q, int rate)
{
    const double w = 2.0 * std::numbers::pi * BelowNyquist(frequency, rate) / double(rate);
    const double cw = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    return Normalised((1 - cw) / 2, 1 - cw, (1 - cw) / 2, 1 + alpha, -2 * cw, 1 - alpha);
}

inline Biquad Biquad::Notch(double frequency, double q, int rate)
{
    const double w = 2.0 * std::numbers::pi * BelowNyquist(frequency, rate) / double(rate);
    const double cw = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    return Normalised(1, -2 * cw, 1, 1 + alpha, -2 * cw, 1 - alpha);
}

inline Biquad Biquad::Peak(double frequency, double q, double gainDb, int rate)
{
    const double A = std::pow(10.0, gainDb / 40.0);
    const double w = 2.0 * std::numbers::pi * BelowNyquist(frequency, rate) / double(rate);
    const double cw = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    return Normalised(1 + alpha * A, -2 * cw, 1 - alpha * A, 1 + alpha / A, -2 * cw, 1 - alpha / A);
}

/// A level follower over the mean square of its input: rises with the attack factor, falls with
/// the release factor (OnePole).
struct PowerFollower {
    double power = 0.0;
    double Follow(double inputPower, double attack, double release)
    {
        const double k = inputPower > power ? attack : release;
        power = Flush(k * power + (1.0 - k) * inputPower);
        return power;
    }
};

} // namespace zvaudiofilterhost::kit

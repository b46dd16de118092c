#include "zvaudiodsp/DepthReducer.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace dsp {

namespace {

constexpr size_t kShapingTaps = 24;
// Past this the rounding error only comes from clipping, which must not feed back.
constexpr double kLargestError = 3.0;

// Minimum-phase FIR whose magnitude rises by `riseDB` from below the crossover to above it, with
// its first tap 1 (the mean of its log magnitude is 0, which a noise-shaping filter needs).
// Designed through the real cepstrum; returns the taps after the first.
std::vector<double> DesignShapingFilter(double crossoverHz, double riseDB, int sampleRate)
{
    constexpr size_t n = 512;
    std::vector<double> cosTable(n), sinTable(n);
    for (size_t i = 0; i < n; ++i) {
        cosTable[i] = std::cos(2.0 * std::numbers::pi * double(i) / double(n));
        sinTable[i] = std::sin(2.0 * std::numbers::pi * double(i) / double(n));
    }
    // Desired log magnitude (natural log), a smooth step in log frequency at the crossover.
    std::vector<double> logMagnitude(n);
    double mean = 0.0;
    for (size_t k = 0; k <= n / 2; ++k) {
        const double f = double(k) * double(sampleRate) / double(n);
        const double dB = f <= 0.0 ? 0.0 : riseDB / (1.0 + std::pow(crossoverHz / f, 8.0));
        logMagnitude[k] = dB * std::numbers::ln10 / 20.0;
        if (k > 0 && k < n / 2)
            logMagnitude[n - k] = logMagnitude[k];
    }
    for (double v : logMagnitude)
        mean += v / double(n);
    for (double& v : logMagnitude)
        v -= mean;

    // Real cepstrum, folded onto the causal side.
    std::vector<double> cepstrum(n, 0.0);
    for (size_t q = 0; q <= n / 2; ++q) {
        double c = 0.0;
        for (size_t k = 0; k < n; ++k)
            c += logMagnitude[k] * cosTable[(k * q) % n];
        c /= double(n);
        cepstrum[q] = (q == 0 || q == n / 2) ? c : 2.0 * c;
    }
    // Spectrum of the minimum-phase filter, then its impulse response.
    std::vector<std::complex<double>> spectrum(n);
    for (size_t k = 0; k < n; ++k) {
        std::complex<double> sum = 0.0;
        for (size_t q = 0; q <= n / 2; ++q)
            sum += cepstrum[q] * std::complex<double>(cosTable[(k * q) % n], -sinTable[(k * q) % n]);
        spectrum[k] = std::exp(sum);
    }
    std::vector<double> taps(kShapingTaps);
    for (size_t t = 1; t <= kShapingTaps; ++t) {
        double h = 0.0;
        for (size_t k = 0; k < n; ++k)
            h += spectrum[k].real() * cosTable[(k * t) % n] - spectrum[k].imag() * sinTable[(k * t) % n];
        taps[t - 1] = h / double(n);
    }
    return taps;
}

double ShapingFraction(DitherShaping shaping)
{
    switch (shaping) {
    case kDitherShaping_None: return 0.0;
    case kDitherShaping_Light: return 1.0 / 3.0;
    case kDitherShaping_Medium: return 2.0 / 3.0;
    case kDitherShaping_Heavy: return 1.0;
    }
    throw std::invalid_argument("unknown noise shaping");
}

} // namespace

// Vector code where the processor rounds down in one instruction; the same results either way.
namespace {

void RequantizeScalar(int bitDepth, const float* in, float* out, size_t count)
{
    const double scale = std::ldexp(1.0, bitDepth - 1);
    const double lowest = -scale, highest = scale - 1.0, unit = 1.0 / scale;
    for (size_t i = 0; i < count; ++i)
        out[i] = float(std::clamp(std::floor(double(in[i]) * scale + 0.5), lowest, highest) * unit);
}

#if defined(__x86_64__)
// The same steps in single precision, four samples at a time, bit for bit: x times a power of two
// is exact, and floor(t + 0.5) is floor(t) plus one where t's fraction (exact: t - floor(t)) is a
// half or more. Infinities clip; a NaN stays one, as the comparisons of the clip let it through.
__attribute__((target("sse4.1"))) void RequantizeVector(int bitDepth, const float* in, float* out, size_t count)
{
    const float scale = std::ldexp(1.0f, bitDepth - 1);
    const __m128 vScale = _mm_set1_ps(scale), vUnit = _mm_set1_ps(1.0f / scale);
    const __m128 vLowest = _mm_set1_ps(-scale), vHighest = _mm_set1_ps(scale - 1.0f);
    const __m128 half = _mm_set1_ps(0.5f), one = _mm_set1_ps(1.0f);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128 t = _mm_mul_ps(_mm_loadu_ps(in + i), vScale);
        const __m128 down = _mm_floor_ps(t);
        __m128 level = _mm_add_ps(down, _mm_and_ps(_mm_cmpge_ps(_mm_sub_ps(t, down), half), one));
        level = _mm_blendv_ps(level, vLowest, _mm_cmplt_ps(level, vLowest));
        level = _mm_blendv_ps(level, vHighest, _mm_cmpgt_ps(level, vHighest));
        _mm_storeu_ps(out + i, _mm_mul_ps(level, vUnit));
    }
    RequantizeScalar(bitDepth, in + i, out + i, count - i);
}
#endif

} // namespace

void Requantize(int bitDepth, const float* in, float* out, size_t count)
{
#if defined(__x86_64__)
    static const bool vector = __builtin_cpu_supports("sse4.1");
    if (vector) {
        RequantizeVector(bitDepth, in, out, count);
        return;
    }
#endif
    RequantizeScalar(bitDepth, in, out, count);
}

struct DepthReducer::Impl {
    int64_t clipped = 0; // samples past full scale reduced so far
    DepthReductionSettings settings;
    bool passThrough = false;
    double scale = 1.0;
    double lowest = 0.0, highest = 0.0;
    std::vector<double> taps;
    // The last errors, newest first at `history[position]`, stored twice over so that a window of
    // kShapingTaps is always contiguous.
    std::vector<double> history;
    size_t position = 0;
    uint64_t state = 0;
    double spareGaussian = 0.0;
    bool hasSpareGaussian = false;
    int64_t silentRun = 0;

    uint64_t Next()
    {
        // xorshift64*
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Dull;
    }
    // Uniform in [-0.5, 0.5).
    double Uniform() { return double(Next() >> 11) * 0x1.0p-53 - 0.5; }
    double Gaussian()
    {
        if (hasSpareGaussian) {
            hasSpareGaussian = false;
            return spareGaussian;
        }
        const double u1 = double((Next() >> 11) + 1) * 0x1.0p-53; // (0, 1]
        const double u2 = double(Next() >> 11) * 0x1.0p-53;
        const double radius = 0.5 * std::sqrt(-2.0 * std::log(u1));
        spareGaussian = radius * std::sin(2.0 * std::numbers::pi * u2);
        hasSpareGaussian = true;
        return radius * std::cos(2.0 * std::numbers::pi * u2);
    }
    double Dither()
    {
        if (!settings.dither)
            return 0.0;
        switch (settings.pdf) {
        case kDitherPDF_Rectangular: return settings.ditherScale * Uniform();
        case kDitherPDF_Triangular: return settings.ditherScale * (Uniform() + Uniform());
        case kDitherPDF_Gaussian: return settings.ditherScale * Gaussian();
        }
        return 0.0;
    }
    void Remember(double error)
    {
        position = (position == 0 ? kShapingTaps : position) - 1;
        history[position] = error;
        history[position + kShapingTaps] = error;
    }
};

DepthReducer::DepthReducer(const DepthReductionSettings& settings) : impl_(std::make_unique<Impl>())
{
    Impl& d = *impl_;
    d.settings = settings;
    if (settings.bitDepth == 0 || settings.bitDepth == 32) {
        d.passThrough = true;
        return;
    }
    if (settings.bitDepth < 2 || settings.bitDepth > 24)
        throw std::invalid_argument("bit depth must be 2 to 24, or 0 or 32 for float");
    if (settings.pdf != kDitherPDF_Rectangular && settings.pdf != kDitherPDF_Triangular &&
        settings.pdf != kDitherPDF_Gaussian)
        throw std::invalid_argument("unknown dither PDF");
    if (!(settings.ditherScale >= 0.0 && settings.ditherScale <= kMaxDitherScale))
        throw std::invalid_argument("dither scale must be 0 to 1024");
    const double fraction = ShapingFraction(settings.shaping);
    d.scale = std::ldexp(1.0, settings.bitDepth - 1);
    d.lowest = -d.scale;
    d.highest = d.scale - 1.0;
    const double rise = fraction * settings.strengthDB;
    if (fraction > 0.0) {
        if (settings.sampleRate <= 0)
            throw std::invalid_argument("noise shaping needs the sample rate");
        if (!std::isfinite(settings.crossoverHz) || !std::isfinite(settings.strengthDB))
            throw std::invalid_argument("noise shaping needs a crossover and a strength");
    }
    if (rise > 0.0 && settings.crossoverHz > 0.0 && settings.crossoverHz < settings.sampleRate / 2.0) {
        d.taps = DesignShapingFilter(settings.crossoverHz, rise, settings.sampleRate);
        d.history.assign(2 * kShapingTaps, 0.0);
    }
    // A seed of 0 would stick at 0; mix it (splitmix64) so nearby seeds give unrelated streams.
    uint64_t z = settings.seed + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    d.state = (z ^ (z >> 31)) | 1;
}

DepthReducer::~DepthReducer() = default;
DepthReducer::DepthReducer(DepthReducer&&) noexcept = default;
DepthReducer& DepthReducer::operator=(DepthReducer&&) noexcept = default;

bool DepthReducer::IsPassThrough() const { return impl_->passThrough; }

int64_t DepthReducer::GetClippedCount() const { return impl_->clipped; }

void DepthReducer::Process(const float* in, float* out, size_t count)
{
    Impl& d = *impl_;
    if (d.passThrough) {
        if (in != out)
            std::copy(in, in + count, out);
        return;
    }
    for (size_t i = 0; i < count; ++i)
        d.clipped += in[i] > 1.0f || in[i] < -1.0f;
    const bool shaping = !d.taps.empty();
    if (!shaping && !d.settings.dither) {
        // Held silence is 0 either way.
        Requantize(d.settings.bitDepth, in, out, count);
        return;
    }
    const double unit = 1.0 / d.scale;
    const int64_t hold = d.settings.silenceHold;
    for (size_t i = 0; i < count; ++i) {
        const float x = in[i];
        if (hold >= 0) {
            d.silentRun = x == 0.0f ? d.silentRun + 1 : 0;
            if (d.silentRun > hold) {
                out[i] = 0.0f;
                if (shaping)
                    std::fill(d.history.begin(), d.history.end(), 0.0);
                continue;
            }
        }
        double wanted = double(x) * d.scale;
        if (shaping) {
            const double* past = d.history.data() + d.position;
            double feedback = 0.0;
            for (size_t t = 0; t < kShapingTaps; ++t)
                feedback += d.taps[t] * past[t];
            wanted += feedback;
        }
        const double level = std::clamp(std::floor(wanted + d.Dither() + 0.5), d.lowest, d.highest);
        if (shaping)
            d.Remember(std::clamp(level - wanted, -kLargestError, kLargestError));
        out[i] = float(level * unit);
    }
}

} // namespace dsp

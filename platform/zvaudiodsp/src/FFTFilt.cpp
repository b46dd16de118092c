#include "zvaudiodsp/FFTFilt.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <new>
#include <optional>
#include <vector>

#include "zvaudiodsp/Fft.h"

namespace dsp {

namespace {

constexpr double kMaxNoiseFloor = 300.0;

bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Kaiser's window parameter for a stopband `dB` down.
double KaiserBeta(double dB)
{
    if (dB > 50.0)
        return 0.1102 * (dB - 8.7);
    if (dB > 21.0)
        return 0.5842 * std::pow(dB - 21.0, 0.4) + 0.07886 * (dB - 21.0);
    return 0.0;
}

// Taps 0 .. 2 * half, centred on `half`, summing to 1.
std::vector<double> LowPassTaps(int half, double cutoff, double noiseFloor)
{
    const double beta = KaiserBeta(noiseFloor);
    const double norm = std::cyl_bessel_i(0.0, beta);
    std::vector<double> taps(size_t(2 * half + 1));
    double sum = 0.0;
    for (int k = 0; k <= 2 * half; ++k) {
        const double t = double(k - half);
        const double x = 2.0 * cutoff * t;
        const double sinc = t == 0.0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
        const double r = t / double(half);
        const double window = std::cyl_bessel_i(0.0, beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm;
        taps[size_t(k)] = 2.0 * cutoff * sinc * window;
        sum += taps[size_t(k)];
    }
    for (double& tap : taps)
        tap /= sum;
    return taps;
}

} // namespace

struct FFTFilt::Impl {
    int order = 2048;
    double cutoff = 0.5;
    double noiseFloor = 120.0;

    // Working state, made by Initialize. A block of `block` inputs gathers in `input`; once full
    // it is convolved (its spectrum times `response`), added into `overlap`, whose first `block`
    // samples are then complete and become `output`, handed out while the next block gathers.
    std::optional<fft::RealFft> fft;
    int block = 0;
    std::vector<std::complex<float>> response;
    std::vector<float> input, output, overlap;
    int filled = 0;

    bool Valid() const
    {
        return IsPowerOfTwo(order) && order >= kMinOrder && order <= kMaxOrder && cutoff > 0.0 && cutoff <= 0.5 &&
               noiseFloor >= 0.0 && noiseFloor <= kMaxNoiseFloor;
    }

    void RunBlock()
    {
        const int n = fft->Size();
        float* time = fft->Time();
        std::copy(input.begin(), input.end(), time);
        std::fill(time + block, time + n, 0.0f);
        fft->Forward();
        std::complex<float>* spectrum = fft->Spectrum();
        for (int k = 0; k < fft->Bins(); ++k)
            spectrum[k] *= response[size_t(k)];
        fft->Inverse();
        for (int i = 0; i < n; ++i)
            overlap[size_t(i)] += time[i];
        std::copy(overlap.begin(), overlap.begin() + block, output.begin());
        std::copy(overlap.begin() + block, overlap.end(), overlap.begin());
        std::fill(overlap.end() - block, overlap.end(), 0.0f);
    }
};

FFTFilt::FFTFilt() : impl_(std::make_unique<Impl>()) {}

FFTFilt::~FFTFilt() = default;

void FFTFilt::SetFilterOrder(int order) { impl_->order = order; }

void FFTFilt::SetLowPassCutoff(double fraction) { impl_->cutoff = fraction; }

void FFTFilt::SetNoiseFloor(double dB) { impl_->noiseFloor = dB; }

bool FFTFilt::Initialize()
{
    Impl& d = *impl_;
    Deinitialize();
    if (!d.Valid())
        return false;
    const int n = d.order;
    // Taps of half the size plus one delay the signal a quarter of the size; gathering a block of
    // a quarter delays it another quarter: half the size in all. The block and the taps together
    // (three quarters) fit in one transform, so the circular convolution is a linear one.
    d.block = n / 4;
    d.fft.emplace(n);
    const std::vector<double> taps = LowPassTaps(n / 4, d.cutoff, d.noiseFloor);
    float* time = d.fft->Time();
    std::fill(time, time + n, 0.0f);
    for (size_t k = 0; k < taps.size(); ++k)
        time[k] = float(taps[k]);
    d.fft->Forward();
    // The inverse transform scales by the size.
    d.response.assign(d.fft->Spectrum(), d.fft->Spectrum() + d.fft->Bins());
    for (auto& value : d.response)
        value /= float(n);
    d.input.assign(size_t(d.block), 0.0f);
    d.output.assign(size_t(d.block), 0.0f);
    d.overlap.assign(size_t(n), 0.0f);
    d.filled = 0;
    return true;
}

void FFTFilt::Deinitialize()
{
    Impl& d = *impl_;
    d.fft.reset();
    d.response = {};
    d.input = {};
    d.output = {};
    d.overlap = {};
    d.filled = 0;
}

bool FFTFilt::IsInitialized() const { return impl_->fft.has_value(); }

int FFTFilt::Process(const float* in, float* out, int n)
{
    Impl& d = *impl_;
    if (!d.fft || n <= 0 || !in || !out)
        return 0;
    for (int done = 0; done < n;) {
        const int k = std::min(d.block - d.filled, n - done);
        // Read the input before writing the output: they may be the same.
        std::copy(in + done, in + done + k, d.input.begin() + d.filled);
        std::copy(d.output.begin() + d.filled, d.output.begin() + d.filled + k, out + done);
        d.filled += k;
        done += k;
        if (d.filled == d.block) {
            d.RunBlock();
            d.filled = 0;
        }
    }
    return n;
}

int FFTFilt::GetLatency() const
{
    const Impl& d = *impl_;
    return IsPowerOfTwo(d.order) && d.order >= kMinOrder && d.order <= kMaxOrder ? d.order / 2 : 0;
}

} // namespace dsp

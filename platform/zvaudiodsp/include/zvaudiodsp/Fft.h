#pragma once
// Real FFTs over FFTW (single precision). Plans are made and destroyed under one process-wide
// lock, the one part of FFTW that is not thread-safe; running a plan needs none.

#include <complex>
#include <cstddef>
#include <memory>

namespace dsp::fft {

class RealFft {
public:
    /// A forward and an inverse transform of `size` real samples (size a power of two, >= 2).
    explicit RealFft(int size);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    int Size() const { return size_; }
    int Bins() const { return size_ / 2 + 1; }

    /// The time-domain buffer (Size() floats) and the spectrum (Bins() values) of this object.
    float* Time() { return time_; }
    std::complex<float>* Spectrum() { return spectrum_; }

    /// Time() -> Spectrum(), unnormalised.
    void Forward();
    /// Spectrum() -> Time(), unnormalised (a round trip scales by Size()).
    void Inverse();

private:
    int size_;
    float* time_;
    std::complex<float>* spectrum_;
    void* forward_;
    void* inverse_;
};

} // namespace dsp::fft

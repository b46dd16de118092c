/*
 * Owns a pair of single-precision FFTW plans, real to complex and back, bound to one time buffer
 * and one spectrum buffer. Callers fill the time buffer, run Forward, and read or change the
 * spectrum before Inverse writes the time buffer again. Neither direction scales, so a round trip
 * multiplies the signal by the size.
 */
#include "zvaudiodsp/Fft.h"

#include <fftw3.h>

#include <mutex>
#include <new>

namespace dsp::fft {

namespace {

// FFTW's planner keeps global state, so making and destroying plans must be serialized across all
// instances.
std::mutex& PlanLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

RealFft::RealFft(int size) : size_(size)
{
    std::lock_guard<std::mutex> lock(PlanLock());
    time_ = static_cast<float*>(fftwf_malloc(sizeof(float) * size_t(size)));
    spectrum_ = reinterpret_cast<std::complex<float>*>(fftwf_malloc(sizeof(fftwf_complex) * size_t(size / 2 + 1)));
    if (!time_ || !spectrum_) {
        fftwf_free(time_);
        fftwf_free(spectrum_);
        throw std::bad_alloc();
    }
    auto* spectrum = reinterpret_cast<fftwf_complex*>(spectrum_);
    forward_ = fftwf_plan_dft_r2c_1d(size, time_, spectrum, FFTW_ESTIMATE);
    // The inverse may overwrite the spectrum, so anything needed from it must be read first.
    inverse_ = fftwf_plan_dft_c2r_1d(size, spectrum, time_, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    // The destructor does not run when a constructor throws, so everything acquired so far is
    // released here.
    if (!forward_ || !inverse_) {
        if (forward_)
            fftwf_destroy_plan(static_cast<fftwf_plan>(forward_));
        if (inverse_)
            fftwf_destroy_plan(static_cast<fftwf_plan>(inverse_));
        fftwf_free(time_);
        fftwf_free(spectrum_);
        throw std::bad_alloc();
    }
}

RealFft::~RealFft()
{
    std::lock_guard<std::mutex> lock(PlanLock());
    fftwf_destroy_plan(static_cast<fftwf_plan>(forward_));
    fftwf_destroy_plan(static_cast<fftwf_plan>(inverse_));
    fftwf_free(time_);
    fftwf_free(spectrum_);
}

void RealFft::Forward()
{
    fftwf_execute(static_cast<fftwf_plan>(forward_));
}

void RealFft::Inverse()
{
    fftwf_execute(static_cast<fftwf_plan>(inverse_));
}

} // namespace dsp::fft

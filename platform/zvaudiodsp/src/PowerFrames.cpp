/*
 * Cuts a stream of samples into overlapping windowed frames and reports the power spectrum of
 * each. Feed keeps samples that do not yet fill a frame for the next call, and ShortFrame serves a
 * stream that ended before its first whole frame.
 */
#include "PowerFrames.h"

#include "zvaudiodsp/Windows.h"

namespace dsp::spectra {

PowerFrames::PowerFrames(int size, int hop)
    : size_(size), hop_(hop), fft_(size), window_(MakeWindow(kWindow_Hann, size)), power_(size_t(size / 2 + 1))
{
    for (float w : window_)
        windowEnergy_ += double(w) * w;
}

void PowerFrames::Transform(const float* samples, const std::vector<float>& window, double windowEnergy, int valid,
                            const std::function<void(const float*)>& onFrame)
{
    float* t = fft_.Time();
    for (int i = 0; i < valid; ++i)
        t[i] = samples[i] * window[size_t(i)];
    // Padding a short frame with zeros gives it the same number of bins as a whole one.
    for (int i = valid; i < size_; ++i)
        t[i] = 0.0f;
    fft_.Forward();
    const std::complex<float>* s = fft_.Spectrum();
    const double scale = windowEnergy > 0.0 ? 1.0 / windowEnergy : 0.0;
    for (int k = 0; k < fft_.Bins(); ++k)
        power_[size_t(k)] = float(double(std::norm(s[k])) * scale);
    // The next frame overwrites these powers, so the callback must copy what it wants to keep.
    onFrame(power_.data());
}

void PowerFrames::Feed(const float* samples, int64_t count, const std::function<void(const float*)>& onFrame)
{
    pending_.insert(pending_.end(), samples, samples + count);
    size_t at = 0;
    // With size 8, hop 4 and 18 samples waiting, frames start at 0, 4 and 8, and the last 6
    // samples stay for the next call.
    while (pending_.size() - at >= size_t(size_)) {
        Transform(pending_.data() + at, window_, windowEnergy_, size_, onFrame);
        sawFrame_ = true;
        at += size_t(hop_);
    }
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(at));
}

bool PowerFrames::ShortFrame(const std::function<void(const float*)>& onFrame)
{
    if (sawFrame_ || pending_.empty())
        return false;
    // No whole frame was seen, so fewer than size_ samples wait here and they fit the transform.
    const int valid = int(pending_.size());
    const std::vector<float> window = MakeWindow(kWindow_Hann, valid);
    double energy = 0.0;
    for (float w : window)
        energy += double(w) * w;
    if (!(energy > 0.0))
        return false;
    Transform(pending_.data(), window, energy, valid, onFrame);
    return true;
}

} // namespace dsp::spectra

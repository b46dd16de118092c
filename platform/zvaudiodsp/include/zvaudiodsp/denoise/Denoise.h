#pragma once
// The noise print of noise reduction: the mean power spectrum of the noise, per channel.

#include <cstdint>
#include <vector>

namespace dsp::denoise {

constexpr int kFFTSize = 4096;
constexpr int kBins = kFFTSize / 2 + 1;

struct DENOISE {
    int32_t captured = 0;   ///< 1 once it holds a print
    int32_t channels = 0;
    int32_t sampleRate = 0;
    int32_t fftSize = kFFTSize;
    /// Per channel: the frames averaged, and kBins mean powers; white noise of mean square r^2
    /// reads r^2 in every bin.
    std::vector<int64_t> frames;
    std::vector<std::vector<float>> noisePrint;
};

/// Copies the print of `from` into `to`. With `merge` false it replaces `to`'s print; with
/// `merge` true both prints must have the same channels, size and rate (or `to` none yet) and
/// `to` becomes their average weighted by frames. False (nothing changed) when they do not fit
/// or `from` holds no print.
bool CopyDenoise(DENOISE& to, const DENOISE& from, bool merge);

} // namespace dsp::denoise

#pragma once
// The learned sound model of dynamic noise removal: per channel up to kMaxSpectra power spectra
// of the noise, one for each level the noise took while it was learned.

#include <cstdint>
#include <vector>

namespace dsp::dnz {

constexpr int kFFTSize = 2048;
constexpr int kBins = kFFTSize / 2 + 1;
constexpr int kMaxSpectra = 32;

/// The model of one channel: `spectra` rows of `bins` powers, quietest row first, scaled like
/// the noise-reduction print (white noise of mean square r^2 reads r^2).
struct DNZChannelModel {
    std::vector<float> values;
    int32_t bins = 0;
    int32_t spectra = 0;

    const float* Data() const { return values.data(); }
};

struct DNZDENOISE {
    /// Both must be set before the model is used: it holds learned spectra, and the capture that
    /// learned them was completed (its channels and rate were handed over).
    int32_t learned = 0;
    int32_t ready = 0;
    int32_t channels = 0;
    int32_t sampleRate = 0;
    std::vector<DNZChannelModel> channel;
};

/// Copies the learned spectra of `from` into `to` and clears `to.ready`, since a copied model
/// waits to be completed again. With `merge` the spectra are added to `to`'s own (same channels
/// and rate, at most kMaxSpectra in all, kept quietest first). False (nothing changed) when they
/// do not fit or `from` has learned nothing.
bool CopyDenoise(DNZDENOISE& to, const DNZDENOISE& from, bool merge);

/// Values per channel of the first `channelCount` channels that all of them have: the smallest
/// bins x spectra; 0 when the model has fewer channels.
int64_t ModelLength(const DNZDENOISE& model, int channelCount);

/// The check made before a sound removal starts: both flags set, the channel count and the rate
/// those of the audio, and every one of those channels holding values.
bool IsUsableForSoundRemoval(const DNZDENOISE& model, int channelCount, int sampleRate);

} // namespace dsp::dnz

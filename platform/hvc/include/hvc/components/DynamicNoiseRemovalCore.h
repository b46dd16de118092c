#pragma once
// The dynamic noise removal's learned sound model, shared by every document.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zvaudiodsp/dnz/DNZDenoise.h"

namespace hvc::components {

/// Used on the main thread only; a capture runs as for the noise-reduction print. The model is
/// usable for a sound removal (both flags set) only after a capture's CleanUp found it complete:
/// learned, at the rate given to SetSampleRate, with a mask (one entry per channel of the document)
/// that marks as many channels as the model has.
class DynamicNoiseRemovalCore {
public:
    DynamicNoiseRemovalCore();
    ~DynamicNoiseRemovalCore();
    DynamicNoiseRemovalCore(const DynamicNoiseRemovalCore&) = delete;
    DynamicNoiseRemovalCore& operator=(const DynamicNoiseRemovalCore&) = delete;

    /// The process-wide instance.
    static DynamicNoiseRemovalCore& GetInstance();

    void Save();
    bool Restore();
    bool HasSavedModel() const;

    void SetSampleRate(int sampleRate);
    int GetSampleRate() const;

    dsp::dnz::DNZDENOISE& GetDenoise();
    const dsp::dnz::DNZDENOISE& GetDenoise() const;

    void CopyCaptureResult(const int* values, int count);
    const std::vector<int>& GetCaptureChannelMask() const;

    /// Ends a capture that succeeded: drops the kept copy and marks the model ready when it is
    /// complete (see above), not ready otherwise.
    void CleanUp();

    /// The model's channel count; 0 without a model.
    std::int16_t GetChannelCount() const;

    /// The learned model in its bytes form (as the noise-reduction print's: a versioned header
    /// with the rate, the channel count and each channel's sizes, then the spectra); false, `out`
    /// emptied, when nothing is learned.
    bool GetProfileSettings(std::vector<std::uint8_t>& out) const;
    /// The model, its rate and a mask marking every channel become those `data` holds, ready for
    /// a sound removal. False, changing nothing, for bytes that are not such a model (see
    /// denoise::CDenoise::SetProfileSettings). What Save kept stays.
    bool SetProfileSettings(const void* data, size_t size);

    void SetFileName(const std::string& name);
    const std::string& GetFileName() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace hvc::components

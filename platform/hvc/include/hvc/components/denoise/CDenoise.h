#pragma once
// The noise-reduction component's noise print, shared by every document.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zvaudiodsp/denoise/Denoise.h"

namespace hvc::components::denoise {

/// Used on the main thread only. A capture runs: Save, SetSampleRate, the capture analyzer, then
/// on success CopyDenoise into GetDenoise, CopyCaptureResult and CleanUp; on failure Restore.
class CDenoise {
public:
    CDenoise();
    ~CDenoise();
    CDenoise(const CDenoise&) = delete;
    CDenoise& operator=(const CDenoise&) = delete;

    /// Keeps a copy of the print and its channel mask for Restore.
    void Save();
    /// Brings back what Save kept; false (nothing changed) when nothing is kept.
    bool Restore();
    bool HasSavedPrint() const;

    /// The rate of the audio the next print is learned from.
    void SetSampleRate(int sampleRate);
    int GetSampleRate() const;

    dsp::denoise::DENOISE& GetDenoise();
    const dsp::denoise::DENOISE& GetDenoise() const;

    /// The channels of the document the print was learned from (the capture's channel mask).
    void CopyCaptureResult(const int* values, int count);
    const std::vector<int>& GetCaptureChannelMask() const;

    /// Ends a capture that succeeded: the kept copy is dropped.
    void CleanUp();

    /// The print's channel count; 0 without a print.
    std::int16_t GetChannelCount() const;

    /// The print in its bytes form (a versioned header with the rate, the channel count and the
    /// sizes, then the print), as a favorite carries it; false, `out` emptied, without a print.
    bool GetProfileSettings(std::vector<std::uint8_t>& out) const;
    /// The print, its rate and a channel mask marking every channel become those `data` holds
    /// (GetProfileSettings' form). False, changing nothing, for bytes that are not such a print:
    /// a header or size that does not match the bytes given, a rate or channel count out of range,
    /// a power that is negative or not finite. What Save kept stays.
    bool SetProfileSettings(const void* data, size_t size);

    /// The file the print was loaded from; empty when it names none.
    void SetFileName(const std::string& name);
    const std::string& GetFileName() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

/// The process-wide instance.
CDenoise& GetInstance();

} // namespace hvc::components::denoise

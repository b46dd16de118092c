#pragma once
// The noise-reduction component's noise print, shared by every document.

#include <memory>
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

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

/// The process-wide instance.
CDenoise& GetInstance();

} // namespace hvc::components::denoise

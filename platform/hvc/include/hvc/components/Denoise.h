#pragma once
// Noise reduction: every bin of the spectrum is lowered by how much of it the noise print says is
// noise (frames of the print's size, a bin near the print's level lowered the most), so a steady
// hiss or hum captured beforehand goes while what stands well above it stays.

#include <cstddef>
#include <memory>

#include "zvaudiodsp/denoise/Denoise.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace hvc::components {

namespace denoise {
class CDenoise;
}

/// Offline, output as long as the input. Parameters, by index:
///   0 "ReductionDb"     the most a bin is lowered (0 to 100, 20)
///   1 "OutputNoiseOnly" on (>= 0.5): the output is what was removed
/// The print is that of the engine the component is attached to (the process-wide one unless
/// SetDenoise or SetProfileSettings says otherwise); it must have been learned at the rate and
/// with the channel count of the audio. A clone takes a copy of the print as it is then, so a
/// render on another thread never reads the engine while a capture changes it.
class Denoise : public zvaudiofilterhost::AudioFilter {
public:
    Denoise();
    ~Denoise() override;

    /// The engine whose print is used; never null.
    denoise::CDenoise* GetDenoise() const;
    /// Null attaches the process-wide engine again. Drops a print a clone copied.
    void SetDenoise(denoise::CDenoise* engine);
    /// The print given as bytes (denoise::CDenoise::SetProfileSettings' form) goes into an engine
    /// of this component's own, which it is then attached to: the process-wide print stays as it
    /// is. False, changing nothing, for bytes that are not such a print.
    bool SetProfileSettings(const void* data, size_t size);

    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> Clone() const override;
    bool IsOfflineProcess() const override;
    /// Null unless the print was learned at the format's rate with its channel count.
    std::unique_ptr<zvaudiofilterhost::OfflineProcess> CreateOfflineProcess(
        const zvaudiofilterhost::OfflineFormat& format, zvaudiofilterhost::OfflineSource source) const override;

private:
    Denoise(const Denoise& other);
    const dsp::denoise::DENOISE& Print() const;

    denoise::CDenoise* engine_;
    std::shared_ptr<denoise::CDenoise> own_;                  // an engine holding a print given as bytes
    std::shared_ptr<const dsp::denoise::DENOISE> copied_;     // a clone's copy of the print
};

} // namespace hvc::components

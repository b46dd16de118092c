#pragma once
// Dynamic sound removal: a spectral gate that lowers what lies below the learned model of the
// noise (DynamicNoiseRemovalCore), frame by frame.

#include <memory>

#include "zvaudiodsp/dnz/DNZDenoise.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace hvc::components {

class DynamicNoiseRemovalCore;

/// Offline, output as long as the input. Parameters, by index:
///   0 "FrameSize"          analysis frame in samples (fixed: 2048)
///   1 "GraphFloorDb"       range of the editor's model graph: kept for the editor, no effect on
///   2 "GraphCeilingDb"       the sound
///   3 "GraphLowHz"
///   4 "ReductionDb"        how far gated bins are lowered (0 to 100, 20)
///   5 "ThresholdDb"        where the gate lies above the model (0 to 40, 6)
///   6 "AttackMs"           how fast a bin opens (0 to 500, 5)
///   7 "ReleaseMs"          how fast it closes (0 to 2000, 80)
///   8 "GraphHighHz"        graph range again
///   9 "GraphLogFrequency"
///  10 "OutputGainDb"       gain on the output (-20 to 20, 0), when 12 is on
///  11 "OutputNoiseOnly"    on (>= 0.5): the output is what the gate removed
///  12 "OutputGainEnabled"
/// The model is that of the core the component is attached to (the process-wide one unless
/// SetDynamicNoiseRemoval says otherwise). A clone takes a copy of the model as it is then, so a
/// render on another thread never reads the core while a capture changes it.
class DynamicNoiseRemoval : public zvaudiofilterhost::AudioFilter {
public:
    DynamicNoiseRemoval();
    ~DynamicNoiseRemoval() override;

    /// What the rendering takes, in the units and roundings the sound removal operation is given
    /// them (whole dB and ms; the gain as dB / 20).
    struct RenderSettings {
        int thresholdDb = 6;
        int releaseMs = 80;
        int reductionDb = 20;
        int attackMs = 5;
        int frameSize = 2048;
        bool noiseOnly = false;
        float gainDbOver20 = 0.0f;
    };
    /// The settings from the parameters, each rounded as value + 0.5 truncated.
    RenderSettings GetRenderSettings() const;

    /// A rendering of `format` with the model channels `modelData` (`modelLength` values each,
    /// channel c for the range's channel c), read through `source`. Null for a frame size the
    /// gate does not use, an invalid model or format.
    static std::unique_ptr<zvaudiofilterhost::OfflineProcess> CreateRendering(
        const RenderSettings& settings, const float* const* modelData, int64_t modelLength,
        const zvaudiofilterhost::OfflineFormat& format, zvaudiofilterhost::OfflineSource source);

    /// The core whose model is used; never null.
    DynamicNoiseRemovalCore* GetDynamicNoiseRemoval() const;
    /// Null attaches the process-wide core again. Drops a model a clone copied.
    void SetDynamicNoiseRemoval(DynamicNoiseRemovalCore* core);
    /// The model given as bytes (DynamicNoiseRemovalCore::SetProfileSettings' form) goes into a
    /// core of this component's own, which it is then attached to: the process-wide model stays as
    /// it is. False, changing nothing, for bytes that are not such a model.
    bool SetProfileSettings(const void* data, size_t size);

    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> Clone() const override;
    bool IsOfflineProcess() const override;
    /// Null unless the model is usable for the format (both flags, its channel count and rate
    /// those of the format; see dsp::dnz::IsUsableForSoundRemoval).
    std::unique_ptr<zvaudiofilterhost::OfflineProcess> CreateOfflineProcess(
        const zvaudiofilterhost::OfflineFormat& format, zvaudiofilterhost::OfflineSource source) const override;

private:
    DynamicNoiseRemoval(const DynamicNoiseRemoval& other);
    const dsp::dnz::DNZDENOISE& Model() const;

    DynamicNoiseRemovalCore* core_;
    std::shared_ptr<DynamicNoiseRemovalCore> own_; // a core holding a model given as bytes
    std::shared_ptr<const dsp::dnz::DNZDENOISE> copied_; // a clone's copy of the model
};

} // namespace hvc::components

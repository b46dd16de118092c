#pragma once
// The two settings of a clip's stretch that the stretch effect takes apart from its numbered
// parameters (hvc::components::Stretch::SetAdditionalElasticParams): the transient sensitivity
// (1 to 100) and the adaptive window size (10 to 100), each scaled to 0…1.

namespace hbe {

struct StretchParameters;

class ElasticStretchEffectParameters {
public:
    /// Values outside the ranges are taken at the nearer end.
    ElasticStretchEffectParameters(unsigned transientSensitivity, unsigned adaptiveWindowSize);
    /// The two of a clip's stretch settings.
    explicit ElasticStretchEffectParameters(const StretchParameters& parameters);

    float GetTransientSensitivity() const { return transientSensitivity_; }
    float GetWindowSize() const { return windowSize_; }

private:
    float transientSensitivity_;
    float windowSize_;
};

} // namespace hbe

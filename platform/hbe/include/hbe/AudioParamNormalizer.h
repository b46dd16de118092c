#pragma once
// The scale between a parameter's range (its plain values: decibels, hertz, percent) and 0…1,
// where its keyframes and controls keep it. Linear, or logarithmic for ranges where equal ratios
// should be equal steps (frequencies, stretch ratios).

namespace hbe {

class AudioParamNormalizer {
public:
    enum class Scale { Linear, Logarithmic };

    /// A logarithmic scale needs a range of positive values; any other range is scaled linearly.
    AudioParamNormalizer(float minimum, float maximum, Scale scale);

    float GetMinimum() const { return minimum_; }
    float GetMaximum() const { return maximum_; }
    Scale GetScale() const { return scale_; }

    /// A plain value to 0…1, clamped to the range (NaN gives 0).
    float Normalize(float plainValue) const;
    /// A value of 0…1 (clamped) to the plain value it stands for.
    float Denormalize(float normalizedValue) const;

private:
    float minimum_;
    float maximum_;
    Scale scale_;
};

} // namespace hbe

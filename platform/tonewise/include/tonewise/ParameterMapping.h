#pragma once
// How one section parameter drives one parameter of an effect: a curve from the parameter's
// normalised value (0 to 1) to the effect parameter's plain value, and back.
//
// Curves: linear between two values; decibel (two levels in dB, linear in amplitude between them);
// logarithmic (two positive values, a frequency say, even steps in ratio); switch (a list of values,
// the normalised range split evenly between them, position i at i / (n - 1)); constant (one value,
// whatever the parameter says). A modifier, another section parameter, scales the curve's span: with
// the modifier at m the curve runs from its first value to the point m of the way to its second
// (1 keeps the curve, 0 pins it to the first value).

#include <cstdint>
#include <vector>

namespace tonewise {

enum MappingCurve : int32_t {
    kMappingCurve_Linear = 0,
    kMappingCurve_Decibel = 1,
    kMappingCurve_Logarithmic = 2,
    kMappingCurve_Switch = 3,
    kMappingCurve_Constant = 4,
};

/// The section parameter that scales a mapping, and its current normalised value (1 at first).
class ParameterModifier {
public:
    ParameterModifier() = default;
    explicit ParameterModifier(int32_t paramID) : paramID_(paramID) {}
    int32_t GetParamID() const { return paramID_; }

    friend bool operator==(const ParameterModifier&, const ParameterModifier&) = default;

private:
    int32_t paramID_ = -1;
};

class ParameterMapping {
public:
    /// A linear mapping from 0 to 1 onto component parameter 0.
    ParameterMapping();
    /// `points`: two values for linear, decibel and logarithmic curves, one or more for a switch, one
    /// for a constant. `modifierParamID` -1 for none. Whether the points suit the curve is
    /// `IsWellFormed`.
    ParameterMapping(uint32_t componentParamIndex, MappingCurve curve, std::vector<float> points,
                     int32_t modifierParamID = -1);

    uint32_t GetComponentParamIndex() const { return componentParamIndex_; }
    MappingCurve GetCurve() const { return curve_; }
    const std::vector<float>& GetPoints() const { return points_; }
    /// The points suit the curve: the right count, finite, positive for a logarithmic curve, the
    /// two levels of a decibel curve apart.
    bool IsWellFormed() const;

    /// The effect parameter's value for a normalised value (clamped to 0..1 first).
    float FromNormalized(float normalized) const;
    /// The normalised value that gives `physical`. The flags enter as the caller sets them (false,
    /// true, false) and come back: `valid` false when no normalised value gives `physical` (outside
    /// the curve's image); `undetermined` false when this mapping fixes the value, true when every
    /// value gives the same physical value (a constant, a modifier at 0); `conflicting` true when an
    /// undetermined mapping's one value is not `physical`.
    float ToNormalized(float physical, bool& valid, bool& undetermined, bool& conflicting) const;

    bool HasModifierFunction() const { return modifier_.GetParamID() >= 0; }
    const ParameterModifier& GetModifier() const { return modifier_; }
    float GetModifierValue() const { return modifierValue_; }
    void SetModifierValue(float value);

    friend bool operator==(const ParameterMapping&, const ParameterMapping&) = default;

private:
    /// The two ends of the span with the modifier applied (linear and decibel curves in their own
    /// units: decibel ends as amplitudes).
    void Ends(double& a, double& b) const;

    uint32_t componentParamIndex_;
    MappingCurve curve_;
    std::vector<float> points_;
    ParameterModifier modifier_;
    float modifierValue_ = 1.0f;
};

} // namespace tonewise

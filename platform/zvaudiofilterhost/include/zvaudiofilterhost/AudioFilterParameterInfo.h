#pragma once
// What a caller needs to know of one parameter of an effect to set it from a value in the
// parameter's own unit (percent, semitones, decibels): its name and title, its unit, whether it is
// shown and automatable, and the conversions between such a plain value and the value
// SetParameter takes, and between a plain value and its place in the range (0 to 1, on the
// parameter's scale). This host's effects take plain values, so the first conversion keeps the
// value and clamps it to the range.
//
// What AudioFilter::GetParameterInfo makes: a GenericParameterInfo (a number with known bounds) or
// a zvaudiofilters::BoolParameterInfo (a switch). The base itself knows no bounds to give out.

#include <string>

#include "zvaudiofilterhost/AudioFilterDescriptor.h"

namespace zvaudiofilterhost {

/// The unit a parameter's values are shown in; kUnit_None for any other (seconds, semitones) and
/// for a plain number.
enum AudioFilterParameterInfoUnit : int {
    kUnit_None = 0,
    kUnit_Hertz = 1,
    kUnit_Decibel = 2,
    kUnit_Boolean = 3,
    kUnit_Percent = 4,
    kUnit_Milliseconds = 5,
};

/// The place of a plain value in [minimum, maximum], 0 to 1: linear, or logarithmic (equal ratios
/// equal steps) when asked and the range is positive. Clamped; NaN and an empty range give 0.
float NormalizeParameterValue(double minimum, double maximum, bool logarithmic, double plainValue);
/// The plain value at a place of 0 to 1 (clamped; NaN counts as 0).
double DenormalizeParameterValue(double minimum, double maximum, bool logarithmic, double normalizedValue);

class AudioFilterParameterInfo {
public:
    explicit AudioFilterParameterInfo(const AudioFilterParameter& parameter) : parameter_(parameter) {}
    virtual ~AudioFilterParameterInfo() = default;

    const std::string& GetName() const { return parameter_.name; }
    /// The title a user sees: the descriptor's label, else the name.
    const std::string& GetLabel() const { return parameter_.label.empty() ? parameter_.name : parameter_.label; }
    /// From the descriptor's unit text ("Hz", "dB", "%", "ms"); kUnit_None for any other.
    virtual AudioFilterParameterInfoUnit GetUnit() const;
    bool IsExposed() const { return parameter_.exposed; }
    bool IsAutomatable() const { return parameter_.automatable; }

    double GetMinimum() const { return parameter_.minimum; }
    double GetMaximum() const { return parameter_.maximum; }
    double GetDefaultValue() const { return parameter_.defaultValue; }
    bool IsLogarithmic() const { return parameter_.logarithmic; }

    /// The value SetParameter takes for a plain value; clamped to the range, the default for NaN.
    float ToParameterValue(double plainValue) const;
    /// The plain value a parameter value stands for.
    double ToPlainValue(float parameterValue) const;

    /// A plain value's place in the range (NormalizeParameterValue over the parameter's scale).
    virtual float ToNormalized(float plainValue) const;
    /// The plain value at a place in the range.
    virtual float FromNormalized(float normalizedValue) const;

protected:
    const AudioFilterParameter& GetParameter() const { return parameter_; }

private:
    AudioFilterParameter parameter_;
};

/// A number whose bounds are known: the range of its descriptor.
class GenericParameterInfo : public AudioFilterParameterInfo {
public:
    using AudioFilterParameterInfo::AudioFilterParameterInfo;

    double GetLowerBound() const { return GetMinimum(); }
    double GetUpperBound() const { return GetMaximum(); }
};

} // namespace zvaudiofilterhost

#pragma once
// What a caller needs to know of one parameter of an effect to set it from a value in the
// parameter's own unit (percent, semitones, decibels): its range and the conversion between such
// a plain value and the value SetParameter takes. This host's effects take plain values, so the
// conversion keeps the value and clamps it to the range.

#include <string>

#include "zvaudiofilterhost/AudioFilterDescriptor.h"

namespace zvaudiofilterhost {

class AudioFilterParameterInfo {
public:
    explicit AudioFilterParameterInfo(const AudioFilterParameter& parameter) : parameter_(parameter) {}

    const std::string& GetName() const { return parameter_.name; }
    double GetMinimum() const { return parameter_.minimum; }
    double GetMaximum() const { return parameter_.maximum; }
    double GetDefaultValue() const { return parameter_.defaultValue; }
    bool IsLogarithmic() const { return parameter_.logarithmic; }
    const std::string& GetUnit() const { return parameter_.unit; }

    /// The value SetParameter takes for a plain value; clamped to the range, the default for NaN.
    float ToParameterValue(double plainValue) const;
    /// The plain value a parameter value stands for.
    double ToPlainValue(float parameterValue) const;

private:
    AudioFilterParameter parameter_;
};

} // namespace zvaudiofilterhost

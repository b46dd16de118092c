/*
 * Converts parameter values between their plain range and normalized places with the effects
 * host's functions.
 */
#include "hbe/AudioParamNormalizer.h"

#include <algorithm>

#include "zvaudiofilterhost/AudioFilterParameterInfo.h"

namespace hbe {

// Bounds in reverse order are swapped, so 10 and 2 make the range 2 to 10.
AudioParamNormalizer::AudioParamNormalizer(float minimum, float maximum, Scale scale)
    : minimum_(std::min(minimum, maximum)), maximum_(std::max(minimum, maximum)), scale_(scale)
{
    // A logarithm needs a minimum above 0. The negated test also sends a NaN minimum to the linear
    // scale.
    if (scale_ == Scale::Logarithmic && !(minimum_ > 0.0f))
        scale_ = Scale::Linear;
}

// The effects host's mapping, so a parameter and its effect's controls agree on every place.
float AudioParamNormalizer::Normalize(float plainValue) const
{
    return zvaudiofilterhost::NormalizeParameterValue(minimum_, maximum_, scale_ == Scale::Logarithmic, plainValue);
}

float AudioParamNormalizer::Denormalize(float normalizedValue) const
{
    return float(zvaudiofilterhost::DenormalizeParameterValue(minimum_, maximum_, scale_ == Scale::Logarithmic,
                                                              normalizedValue));
}

} // namespace hbe

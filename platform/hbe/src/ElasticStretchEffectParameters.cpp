/*
 * Converts whole-number stretch settings to fractions from 0 to 1; the StretchParameters
 * constructor delegates to the one that scales.
 */
#include "hbe/ElasticStretchEffectParameters.h"

#include <algorithm>

#include "hbe/StretchParameters.h"

namespace hbe {

namespace {

float Scaled(unsigned value, unsigned low, unsigned high)
{
    // Clamping comes first because an unsigned value below low would wrap around. For 10 to 100,
    // 55 gives 0.5 and 5 gives 0.
    return float(std::clamp(value, low, high) - low) / float(high - low);
}

} // namespace

ElasticStretchEffectParameters::ElasticStretchEffectParameters(unsigned transientSensitivity,
                                                               unsigned adaptiveWindowSize)
    : transientSensitivity_(Scaled(transientSensitivity, 1, 100)), windowSize_(Scaled(adaptiveWindowSize, 10, 100))
{
}

ElasticStretchEffectParameters::ElasticStretchEffectParameters(const StretchParameters& parameters)
    : ElasticStretchEffectParameters(parameters.transientSensitivity, parameters.adaptiveWindowSize)
{
}

} // namespace hbe

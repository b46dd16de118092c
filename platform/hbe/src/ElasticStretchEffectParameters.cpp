#include "hbe/ElasticStretchEffectParameters.h"

#include <algorithm>

namespace hbe {

namespace {

float Scaled(unsigned value, unsigned low, unsigned high)
{
    return float(std::clamp(value, low, high) - low) / float(high - low);
}

} // namespace

ElasticStretchEffectParameters::ElasticStretchEffectParameters(unsigned transientSensitivity,
                                                               unsigned adaptiveWindowSize)
    : transientSensitivity_(Scaled(transientSensitivity, 1, 100)), windowSize_(Scaled(adaptiveWindowSize, 10, 100))
{
}

} // namespace hbe

#include "hbe/AudioParamNormalizer.h"

#include <algorithm>
#include <cmath>

namespace hbe {

AudioParamNormalizer::AudioParamNormalizer(float minimum, float maximum, Scale scale)
    : minimum_(std::min(minimum, maximum)), maximum_(std::max(minimum, maximum)), scale_(scale)
{
    if (scale_ == Scale::Logarithmic && !(minimum_ > 0.0f))
        scale_ = Scale::Linear;
}

float AudioParamNormalizer::Normalize(float plainValue) const
{
    if (std::isnan(plainValue) || maximum_ <= minimum_)
        return 0.0f;
    const double v = std::clamp(double(plainValue), double(minimum_), double(maximum_));
    const double n = scale_ == Scale::Logarithmic ? std::log(v / minimum_) / std::log(double(maximum_) / minimum_)
                                                  : (v - minimum_) / (double(maximum_) - minimum_);
    return float(std::clamp(n, 0.0, 1.0));
}

float AudioParamNormalizer::Denormalize(float normalizedValue) const
{
    const double n = std::isnan(normalizedValue) ? 0.0 : std::clamp(double(normalizedValue), 0.0, 1.0);
    const double v = scale_ == Scale::Logarithmic ? minimum_ * std::pow(double(maximum_) / minimum_, n)
                                                  : minimum_ + n * (double(maximum_) - minimum_);
    return float(std::clamp(v, double(minimum_), double(maximum_)));
}

} // namespace hbe

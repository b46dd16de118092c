#pragma once
// Generates noise over its current duration.

#include "zvaudiofilterhost/AudioFilter.h"

namespace hvc::components {

/// Offline generator. Parameters: 0 "Color" (0 white, 1 pink, 2 brown), 1 "AmplitudeDb" (-120 to
/// 0, -6): the peak of white noise; pink and brown are scaled to about the same peak. Each channel
/// gets noise of its own, the same on every run. The output is the current duration rounded to
/// the nearest sample; the input is not read.
class NoiseGenerator : public zvaudiofilterhost::AudioFilter {
public:
    NoiseGenerator();

    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> Clone() const override;
    bool IsOfflineProcess() const override;
    bool IsGenerator() const override;
    bool CanChangeDuration() const override;
    std::unique_ptr<zvaudiofilterhost::OfflineProcess> CreateOfflineProcess(
        const zvaudiofilterhost::OfflineFormat& format, zvaudiofilterhost::OfflineSource source) const override;

private:
    NoiseGenerator(const NoiseGenerator& other) = default;
};

} // namespace hvc::components

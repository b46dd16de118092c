#pragma once
// Generates a sine tone over its current duration.

#include "zvaudiofilterhost/AudioFilter.h"

namespace hvc::components {

/// Offline generator. Parameters: 0 "FrequencyHz" (1 to 96000, 440), 1 "AmplitudeDb" (peak,
/// -120 to 0, -3). Every channel gets the same tone, starting at phase 0. The output is the
/// current duration rounded to the nearest sample; the input is not read.
class ToneGenerator : public zvaudiofilterhost::AudioFilter {
public:
    ToneGenerator();

    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> Clone() const override;
    bool IsOfflineProcess() const override;
    bool IsGenerator() const override;
    bool CanChangeDuration() const override;
    std::unique_ptr<zvaudiofilterhost::OfflineProcess> CreateOfflineProcess(
        const zvaudiofilterhost::OfflineFormat& format, zvaudiofilterhost::OfflineSource source) const override;

private:
    ToneGenerator(const ToneGenerator& other) = default;
};

} // namespace hvc::components

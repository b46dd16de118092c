#pragma once
// The frequency band splitter: its settings only. Its bands become new audio of their own, which
// the back end's band splitter operation renders from these settings; the component itself
// renders nothing.

#include "zvaudiofilterhost/AudioFilter.h"

namespace hvc::components {

/// Offline. Parameters: "BandCount" (2 to 8, 3) and "Crossover1" to "Crossover7" (Hz, 0 to
/// 192000), of which the first BandCount - 1 divide the bands, rising. The band splitter
/// operation checks them against the audio's rate.
class FrequencyBandSplitter : public zvaudiofilterhost::AudioFilter {
public:
    static constexpr int kMaxCrossovers = 7;

    FrequencyBandSplitter();

    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> Clone() const override;
    bool IsOfflineProcess() const override;
    /// Null: the bands are not one rendering.
    std::unique_ptr<zvaudiofilterhost::OfflineProcess> CreateOfflineProcess(
        const zvaudiofilterhost::OfflineFormat& format, zvaudiofilterhost::OfflineSource source) const override;

private:
    FrequencyBandSplitter(const FrequencyBandSplitter& other) = default;
};

} // namespace hvc::components

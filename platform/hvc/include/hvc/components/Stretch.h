#pragma once
// The time stretch, rendered as varispeed: the audio is resampled by the ratio and played at its
// own rate, so length and pitch change together.

#include "zvaudiofilterhost/AudioFilter.h"

namespace hvc::components {

/// Offline. Parameter 0, "StretchPercent" (10 to 1000, 100 unchanged): the output's length in
/// percent of the input's, 200 twice as long (an octave lower). Positions in the range scale by
/// the ratio. The output is the input's length times the ratio, rounded to the nearest sample.
class Stretch : public zvaudiofilterhost::AudioFilter {
public:
    Stretch();

    /// Output length over input length (the percentage / 100, to a thousandth of a percent).
    double GetRatio() const;

    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> Clone() const override;
    bool IsOfflineProcess() const override;
    bool CanChangeDuration() const override;
    double GetProcessedPosition(double originalOffset) const override;
    double GetOriginalPosition(double processedOffset) const override;
    /// Null for a rate or channel count it cannot take.
    std::unique_ptr<zvaudiofilterhost::OfflineProcess> CreateOfflineProcess(
        const zvaudiofilterhost::OfflineFormat& format, zvaudiofilterhost::OfflineSource source) const override;

private:
    Stretch(const Stretch& other) = default;
};

} // namespace hvc::components

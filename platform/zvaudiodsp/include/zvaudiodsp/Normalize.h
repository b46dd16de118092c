#pragma once
// Normalize in two passes: measure every channel (ChannelLevel, in pieces on any thread, merged),
// then scale each channel with the ChannelScaling computed from all the measurements.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace dsp {

/// What a normalize does; values are in percent of full scale (100 is 1.0).
struct NormalizeParams {
    /// Scale so that the largest magnitude becomes normalizePercent.
    bool normalize = true;
    double normalizePercent = 100.0;
    /// Remove each channel's mean and put dcOffsetPercent in its place.
    bool dcAdjust = false;
    double dcOffsetPercent = 0.0;
    /// One gain for all channels (that of the channel nearest its limit) instead of one each.
    bool linkChannels = true;
};

/// The measurements of one channel: sum, count and extremes of its samples.
struct ChannelLevel {
    double sum = 0.0;
    int64_t count = 0;
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();

    /// Adds samples; pieces of one channel may be measured apart and merged in any order.
    void Add(const float* samples, size_t n);
    void Merge(const ChannelLevel& other);
};

/// out = in * gain + offset.
struct ChannelScaling {
    float gain = 1.0f;
    float offset = 0.0f;
};

/// One scaling per measured channel, in their order. The target peak is met exactly where it can
/// be: with DC adjust the mean becomes the offset and the gain is chosen so that the adjusted
/// signal peaks at the target. A channel with nothing to scale (digital silence, or a constant
/// when DC adjust is on) keeps gain 1 and constrains no linked gain; so does one whose offset
/// alone reaches the target. Throws std::invalid_argument for a normalize value that is not a
/// positive number or a DC offset that is not a number.
std::vector<ChannelScaling> ComputeNormalizeScaling(const NormalizeParams& params,
                                                    const std::vector<ChannelLevel>& levels);

/// Applies one channel's scaling; in and out may be the same.
void ApplyScaling(const ChannelScaling& scaling, const float* in, float* out, size_t count);

} // namespace dsp

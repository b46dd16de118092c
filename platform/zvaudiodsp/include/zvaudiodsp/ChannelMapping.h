#pragma once
// Channel mapping: which source channels, at what gain, make each target channel.

#include <cstddef>
#include <span>
#include <vector>

#include "zvmediatypes/AudioChannelLayout.h"

namespace dsp {

/// Gains from source channels into target channels, one row per target channel.
struct ChannelMatrix {
    int sourceCount = 0;
    int targetCount = 0;
    /// Row-major: gains[target * sourceCount + source].
    std::vector<float> gains;

    ChannelMatrix() = default;
    ChannelMatrix(int sources, int targets);
    float& At(int target, int source) { return gains[size_t(target) * size_t(sourceCount) + size_t(source)]; }
    float At(int target, int source) const { return gains[size_t(target) * size_t(sourceCount) + size_t(source)]; }
    std::span<const float> Row(int target) const
    {
        return {gains.data() + size_t(target) * size_t(sourceCount), size_t(sourceCount)};
    }
    friend bool operator==(const ChannelMatrix&, const ChannelMatrix&) = default;
};

/// The mapping of a paste or mix paste from one layout into another:
/// - one source channel is copied into every target channel;
/// - one target channel is the average of all source channels;
/// - 5.1 (either channel order) into stereo is the ITU-R BS.775 downmix: each side gets its own
///   front channel, and the centre and its surround at -3 dB; the LFE is left out;
/// - otherwise each target channel takes the source channel of the same label; when no label
///   matches at all, channels are paired by position. Target channels left over are silent.
/// Either layout empty gives an empty matrix.
ChannelMatrix GetChannelMappingMatrix(const zvmediatypes::AudioChannelLayout& source,
                                      const zvmediatypes::AudioChannelLayout& target);

/// The channel part of a sample-type conversion. Stereo into mono takes leftMixPercent of the left
/// and rightMixPercent of the right channel; mono into stereo puts leftMixPercent of the source
/// into the left and rightMixPercent into the right channel. Every other pair of layouts maps as
/// GetChannelMappingMatrix does, the mix values unused.
ChannelMatrix GetConversionChannelMatrix(const zvmediatypes::AudioChannelLayout& source,
                                         const zvmediatypes::AudioChannelLayout& target, double leftMixPercent,
                                         double rightMixPercent);

/// One target channel: out[i] = sum over s of row[s] * sources[s][i]. Sources whose gain is 0 are
/// not read and may be null. out must not be one of the sources.
void MixChannels(std::span<const float> row, std::span<const float* const> sources, float* out, size_t count);

} // namespace dsp

/*
 * Works out how much of each source channel goes into each target channel, and mixes audio by
 * those gains. A matrix has one row per target and one column per source, and MixChannels turns
 * one row into one output channel. GetConversionChannelMatrix applies the caller's percentages
 * between mono and two channels and leaves other pairs to GetChannelMappingMatrix, which tries its
 * rules from the most specific to matching by label and then by position.
 */
#include "zvaudiodsp/ChannelMapping.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace dsp {

using namespace zvmediatypes;

// Negative counts become 0. The gains are sized from the clamped members, which therefore must be
// declared before them.
ChannelMatrix::ChannelMatrix(int sources, int targets)
    : sourceCount(std::max(sources, 0)), targetCount(std::max(targets, 0)),
      gains(size_t(sourceCount) * size_t(targetCount), 0.0f)
{
}

namespace {

int IndexOf(const AudioChannelLayout& layout, AudioChannelLabel label)
{
    const auto it = std::find(layout.begin(), layout.end(), label);
    return it == layout.end() ? -1 : int(it - layout.begin());
}

bool IsStereo(const AudioChannelLayout& layout)
{
    return AreChannelLayoutsEquivalent(layout, CreateStereoChannelLayout());
}

bool Is51(const AudioChannelLayout& layout)
{
    return AreChannelLayoutsEquivalent(layout, CreateBroadcast51ChannelLayout());
}

// Of a two-channel layout: the channel labelled left, else the one not labelled right, else the first.
int LeftOfPair(const AudioChannelLayout& pair)
{
    const int left = IndexOf(pair, kAudioChannel_Left);
    if (left >= 0)
        return left;
    return IndexOf(pair, kAudioChannel_Right) == 0 ? 1 : 0;
}

} // namespace

ChannelMatrix GetChannelMappingMatrix(const AudioChannelLayout& source, const AudioChannelLayout& target)
{
    const int sources = int(source.size());
    const int targets = int(target.size());
    ChannelMatrix matrix(sources, targets);
    if (sources == 0 || targets == 0)
        return matrix;

    // Mono goes to every target at full gain, whatever the labels.
    if (sources == 1) {
        for (int t = 0; t < targets; ++t)
            matrix.At(t, 0) = 1.0f;
        return matrix;
    }
    // The average of all sources, so that the mix cannot exceed the loudest of them: four sources
    // get 0.25 each.
    if (targets == 1) {
        for (int s = 0; s < sources; ++s)
            matrix.At(0, s) = 1.0f / float(sources);
        return matrix;
    }
    // Channels other than left, right, centre and the two surrounds keep gain 0. A row sums to
    // about 2.41, so loud material can pass full scale.
    if (Is51(source) && IsStereo(target)) {
        const float minus3dB = float(std::sqrt(0.5));
        for (int side = 0; side < 2; ++side) {
            const int t = IndexOf(target, side == 0 ? kAudioChannel_Left : kAudioChannel_Right);
            matrix.At(t, IndexOf(source, side == 0 ? kAudioChannel_Left : kAudioChannel_Right)) = 1.0f;
            matrix.At(t, IndexOf(source, kAudioChannel_Center)) = minus3dB;
            matrix.At(t, IndexOf(source, side == 0 ? kAudioChannel_LeftSurround : kAudioChannel_RightSurround)) =
                minus3dB;
        }
        return matrix;
    }

    bool anyLabelMatched = false;
    for (int t = 0; t < targets; ++t) {
        // Without this an unknown target would pair with an unknown source as if the labels
        // agreed.
        if (target[size_t(t)] == kAudioChannel_Unknown)
            continue;
        const int s = IndexOf(source, target[size_t(t)]);
        if (s >= 0) {
            matrix.At(t, s) = 1.0f;
            anyLabelMatched = true;
        }
    }
    // Position counts only if no label matched at all. After even one match, the unmatched targets
    // stay silent. With 2 sources and 4 targets, the last two targets get nothing.
    if (!anyLabelMatched)
        for (int t = 0; t < std::min(sources, targets); ++t)
            matrix.At(t, t) = 1.0f;
    return matrix;
}

ChannelMatrix GetConversionChannelMatrix(const AudioChannelLayout& source, const AudioChannelLayout& target,
                                         double leftMixPercent, double rightMixPercent)
{
    // 100 percent is a gain of 1, so 50 and 50 give the plain average when going to mono.
    const float left = float(leftMixPercent / 100.0);
    const float right = float(rightMixPercent / 100.0);
    if (source.size() == 2 && target.size() == 1) {
        ChannelMatrix matrix(2, 1);
        const int l = LeftOfPair(source);
        matrix.At(0, l) = left;
        matrix.At(0, 1 - l) = right;
        return matrix;
    }
    if (source.size() == 1 && target.size() == 2) {
        ChannelMatrix matrix(1, 2);
        const int l = LeftOfPair(target);
        matrix.At(l, 0) = left;
        matrix.At(1 - l, 0) = right;
        return matrix;
    }
    return GetChannelMappingMatrix(source, target);
}

// The first source with a gain overwrites out and later ones add to it, so out needs no clearing.
// It must not share memory with a later source, which would be overwritten before it is read.
void MixChannels(std::span<const float> row, std::span<const float* const> sources, float* out, size_t count)
{
    if (row.size() != sources.size())
        throw std::invalid_argument("one gain per source channel is needed");
    bool written = false;
    for (size_t s = 0; s < row.size(); ++s) {
        const float gain = row[s];
        if (gain == 0.0f)
            continue;
        const float* in = sources[s];
        if (!written) {
            if (gain == 1.0f)
                std::copy(in, in + count, out);
            else
                for (size_t i = 0; i < count; ++i)
                    out[i] = in[i] * gain;
            written = true;
        } else {
            for (size_t i = 0; i < count; ++i)
                out[i] += in[i] * gain;
        }
    }
    // A row that is empty or all zeros gives silence instead of leaving old data in out.
    if (!written)
        std::fill(out, out + count, 0.0f);
}

} // namespace dsp

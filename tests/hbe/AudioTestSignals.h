#pragma once
// Small generated signals for the audio model tests: every sample is distinct, so any misplaced,
// lost or duplicated sample shows.

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioSourceSequence.h"

namespace hbetest {

/// Sample i of channel c: a value that identifies both (exact in float).
inline float Tag(int c, int64_t i) { return float(c * 100000 + i) / 1048576.0f; }

inline std::vector<float> Ramp(int c, int64_t from, int64_t count)
{
    std::vector<float> v(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        v[size_t(i)] = Tag(c, from + i);
    return v;
}

/// A sequence of `length` samples per channel, channel c holding Tag(c, i).
inline boost::intrusive_ptr<hbe::AudioSourceSequence> MakeSequence(int channels, int64_t length,
                                                                   int rate = 48000)
{
    std::vector<std::vector<float>> data;
    std::vector<const float*> ptrs;
    for (int c = 0; c < channels; ++c)
        data.push_back(Ramp(c, 0, length));
    for (auto& d : data)
        ptrs.push_back(d.data());
    auto seq = hbe::AudioSourceSequence::CreateEmpty(
        u"test", hbe::AudioFormat::CreateDefaultAudioFormat(channels, rate));
    if (length > 0)
        seq->AddAudio(hbe::CreateAudioSelectionFromBuffers(0, length, channels, ptrs.data(), rate), false);
    return seq;
}

/// A selection of new audio: channel c holds `value + c` for every sample, at start.
inline hbe::AudioSelection Constant(const std::vector<unsigned>& channels, int64_t start, int64_t count,
                                    float value, int rate = 48000)
{
    hbe::AudioSelection sel;
    for (unsigned c : channels) {
        std::vector<float> v(static_cast<size_t>(count), value + float(c));
        const float* p = v.data();
        auto one = hbe::CreateAudioSelectionFromBuffers(start, count, 1, &p, rate);
        sel[c] = one[0];
    }
    return sel;
}

/// One channel of the sequence as a vector.
inline std::vector<float> Samples(const hbe::AudioSourceSequence& seq, int channel)
{
    std::vector<float> v(static_cast<size_t>(seq.GetDuration()));
    std::vector<float*> ptrs(size_t(seq.GetChannelCount()), nullptr);
    std::vector<std::vector<float>> all(size_t(seq.GetChannelCount()), std::vector<float>(v.size()));
    for (size_t c = 0; c < all.size(); ++c)
        ptrs[c] = all[c].data();
    seq.GetAudioData(0, seq.GetDuration(), seq.GetChannelCount(), ptrs.data(), false);
    return all[size_t(channel)];
}

} // namespace hbetest

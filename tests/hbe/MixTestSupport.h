/*
 * Builds small mix sessions out of generated audio, renders a range of them offline and hands the
 * result back as one vector of floats per channel. A test makes a session, adds tracks and buses
 * to it, puts clips on the tracks, and then calls Mix. The expected planes usually start from
 * Zeros, and MaxDifference judges the two against each other. The session, its tracks and the
 * generated sources share one sample rate, so a sample index means the same in each of them.
 */
#pragma once
// Generated sessions for the mixer's tests, and what their mixes give.

#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackMixdownOperation.h"
#include "hbe/MultitrackSequence.h"

namespace mixtest {

using Planes = std::vector<std::vector<float>>;
using ClipPtr = boost::intrusive_ptr<hbe::AudioSourceSequenceClip>;
using TrackPtr = boost::intrusive_ptr<hbe::AudioClipTrack>;
using SessionPtr = boost::intrusive_ptr<hbe::MultitrackSequence>;

constexpr int kRate = 48000;

inline hbe::AudioFormat Format(int channels) { return hbe::AudioFormat::CreateDefaultAudioFormat(channels, kRate); }

/// An empty stereo session (or of the channels asked).
inline SessionPtr Session(int channels = 2)
{
    return hbe::MultitrackSequence::Create(u"mix", Format(channels).GetChannelLayout(), kRate);
}

inline TrackPtr AddTrack(const SessionPtr& session, int channels = 2, const zvcore::UTF16String& name = u"T")
{
    auto track = hbe::AudioClipTrack::Create(Format(channels), name);
    session->AppendAudioClipTrack(track);
    return track;
}

inline boost::intrusive_ptr<hbe::BusTrack> AddBus(const SessionPtr& session, int channels = 2,
                                                  const zvcore::UTF16String& name = u"Bus")
{
    auto bus = hbe::BusTrack::Create(Format(channels), name);
    session->InsertBusTrack(bus, 1000, false);
    return bus;
}

/// A source whose channel c holds f(c, i).
inline boost::intrusive_ptr<hbe::AudioSourceSequence> Source(int channels, int64_t length,
                                                             const std::function<float(int, int64_t)>& f)
{
    return rendertest::Generated(channels, length, kRate, f);
}

/// A distinct, smooth-enough value per channel and sample.
inline float Signal(int c, int64_t i) { return float(0.25 * std::sin(0.001 * double(i) * (c + 1) + c)); }

inline ClipPtr AddClip(const SessionPtr& session, const TrackPtr& track,
                       const boost::intrusive_ptr<hbe::AudioSourceSequence>& source, int64_t start, int64_t length,
                       int64_t inPoint = 0)
{
    // The length is session time and the end is exclusive: start 70000, length 100000 and in-point
    // 5000 cover [70000, 170000), and time t plays source sample t - 70000 + 5000.
    auto clip = hbe::AudioSourceSequenceClip::CreateClip(start, start + length, inPoint, source->GetAudioFormat(), source);
    // A refused clip is recorded as a failure but does not stop the test; the clip is returned
    // either way, so callers can chain setters on it.
    EXPECT_TRUE(session->AddAudioSourceSequenceClip(clip, track, false, true));
    return clip;
}

/// The mix of [start, start + length) as planes; empty when the operation did not complete.
inline Planes Mix(const SessionPtr& session, int64_t start, int64_t length)
{
    boost::intrusive_ptr<hbe::MultitrackMixdownOperation> op(
        new hbe::MultitrackMixdownOperation(u"Mixing...", u"Mix", session, start, length, true));
    // The empty result of a failed run differs in shape from a real reference, so MaxDifference
    // reports infinity and the comparison fails.
    if (!rendertest::RunQueued(op) || op->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed)
        return {};
    hbe::AudioSelection audio;
    op->GetAudioData(audio);
    Planes planes;
    for (const auto& [channel, info] : audio) {
        // Each channel has to report the whole range asked for, silence included, or indices into
        // its plane would no longer be offsets from start.
        EXPECT_EQ(info.GetStart(), start);
        EXPECT_EQ(info.GetLength(), length);
        planes.push_back(rendertest::Samples(info));
    }
    return planes;
}

inline Planes Zeros(int channels, int64_t length)
{
    return Planes(size_t(channels), std::vector<float>(size_t(length), 0.0f));
}

/// The largest difference between two sets of planes (infinite when their shapes differ).
inline double MaxDifference(const Planes& a, const Planes& b)
{
    // Shapes are checked first because the loops index b by a's sizes. Two empty sets count as
    // equal, with a difference of 0.
    if (a.size() != b.size())
        return INFINITY;
    double worst = 0.0;
    for (size_t c = 0; c < a.size(); ++c) {
        if (a[c].size() != b[c].size())
            return INFINITY;
        for (size_t i = 0; i < a[c].size(); ++i)
            worst = std::max(worst, std::abs(double(a[c][i]) - double(b[c][i])));
    }
    return worst;
}

} // namespace mixtest

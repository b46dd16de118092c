#pragma once
// Effects, audio reads and job pumping for the tests of effects applied to and previewed in a
// waveform document.

#include <cmath>
#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include "TestAssets.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioSourceSequence.h"
#include "hvc/components/ComponentIDs.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"
#include "zvcore/threads/MainThreadQueue.h"

namespace wavefxtest {

using FilterPtr = boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>;
using Audio = std::vector<std::vector<float>>;

inline FilterPtr Make(const zvcore::UTF16String& id)
{
    hvc::components::RegisterComponents();
    return zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(id);
}

inline FilterPtr Amplify(float db)
{
    FilterPtr f = Make(hvc::components::kAmplifyComponentID);
    EXPECT_TRUE(f && f->SetParameter(0, db));
    return f;
}

inline FilterPtr Delay()
{
    FilterPtr f = Make(u"hv.AnalogDelay");
    EXPECT_TRUE(f);
    f->SetParameter(0, 60.0f); // dry
    f->SetParameter(1, 30.0f); // wet
    f->SetParameter(2, 1.0f);  // ms
    f->SetParameter(3, 20.0f); // feedback
    return f;
}

/// A stretch to `percent` of the length.
inline FilterPtr Stretch(float percent)
{
    FilterPtr f = Make(hvc::components::kStretchComponentID);
    EXPECT_TRUE(f && f->SetParameter(0, percent));
    return f;
}

inline Audio Read(const hbe::AudioSourceSequence& sequence)
{
    Audio audio(static_cast<size_t>(sequence.GetChannelCount()), std::vector<float>(size_t(sequence.GetDuration())));
    std::vector<float*> pointers;
    for (auto& channel : audio)
        pointers.push_back(channel.data());
    sequence.GetAudioData(0, sequence.GetDuration(), sequence.GetChannelCount(), pointers.data(), false);
    return audio;
}

/// The audio as real-time effects process it: the channels together, in one pass.
inline Audio Processed(Audio audio, const FilterPtr& effect, int rate)
{
    FilterPtr clone = effect->Clone();
    EXPECT_TRUE(clone->PrepareRealTime(rate, int(audio.size())));
    std::vector<float*> pointers;
    for (auto& channel : audio)
        pointers.push_back(channel.data());
    EXPECT_TRUE(clone->ProcessRealTime(pointers.data(), int64_t(audio.empty() ? 0 : audio[0].size())));
    return audio;
}

inline float MaxDifference(const Audio& a, const Audio& b)
{
    EXPECT_EQ(a.size(), b.size());
    float worst = 0.0f;
    for (size_t c = 0; c < a.size() && c < b.size(); ++c) {
        EXPECT_EQ(a[c].size(), b[c].size()) << "channel " << c;
        for (size_t i = 0; i < a[c].size() && i < b[c].size(); ++i)
            worst = std::max(worst, std::fabs(a[c][i] - b[c][i]));
    }
    return worst;
}

/// Every job has ended and its end was delivered.
inline bool RunJobs()
{
    return assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); });
}

} // namespace wavefxtest

#pragma once
// Running render operations in the tests, and reading what they rendered.

#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "AsyncTestOperations.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AsyncSequenceRenderOperation.h"
#include "hbe/AudioSourceSequence.h"

namespace rendertest {

/// Queues the operation and pumps until it has ended and its finished signal was delivered;
/// records the progress seen meanwhile.
inline bool RunQueued(const hbe::AsyncOperationPtr& op, std::vector<float>* progress = nullptr)
{
    bool finished = false;
    op->ConnectToProcessingFinishedSignal([&](hbe::AsyncOperationPtr) { finished = true; }, 50);
    if (!hbe::AsyncQueueManager::Queue(op, hbe::AsyncQueueManager::kQueue_Normal))
        return false;
    return asynctest::PumpUntil([&] {
        if (progress)
            progress->push_back(op->GetProgress());
        return finished;
    });
}

/// The samples of one entry of a selection.
inline std::vector<float> Samples(const hbe::AudioSourceChannelSelectionInfo& info)
{
    std::vector<float> v(size_t(info.GetLength()));
    info.ReadSamples(0, info.GetLength(), v.data());
    return v;
}

inline hbe::AudioSelection AudioOf(const hbe::AsyncSequenceRenderOperation& op)
{
    hbe::AudioSelection audio;
    op.GetAudioData(audio);
    return audio;
}

/// Frames a peak scan of the audio reads from files: 0 when its blocks brought their peaks.
inline int64_t FramesScannedForPeaks(const hbe::AudioSelection& audio)
{
    auto seq = hbe::AudioSourceSequence::Create(u"", audio, pliox::kAudioSampleType_32BitFloat);
    if (!seq)
        return -1;
    seq->TryRescanPeak(false);
    if (!asynctest::PumpUntil([&] { return !seq->IsGeneratingPeaks(); }))
        return -1;
    return seq->GetPeakFramesScanned();
}

/// Channel `c` of a sequence over [from, from + count).
inline std::vector<float> Range(const hbe::AudioSourceSequence& seq, int c, int64_t from, int64_t count)
{
    std::vector<std::vector<float>> all(size_t(seq.GetChannelCount()), std::vector<float>(size_t(count)));
    std::vector<float*> ptrs;
    for (auto& v : all)
        ptrs.push_back(v.data());
    seq.GetAudioData(from, count, seq.GetChannelCount(), ptrs.data(), false);
    return all[size_t(c)];
}

/// A sequence whose channel c holds f(c, i).
inline boost::intrusive_ptr<hbe::AudioSourceSequence> Generated(int channels, int64_t length, int rate,
                                                                const std::function<float(int, int64_t)>& f,
                                                                const zvmediatypes::AudioChannelLayout& layout = {})
{
    std::vector<std::vector<float>> data(static_cast<size_t>(channels),
                                         std::vector<float>(static_cast<size_t>(length)));
    std::vector<const float*> ptrs;
    for (int c = 0; c < channels; ++c) {
        for (int64_t i = 0; i < length; ++i)
            data[size_t(c)][size_t(i)] = f(c, i);
        ptrs.push_back(data[size_t(c)].data());
    }
    auto format = layout.empty() ? hbe::AudioFormat::CreateDefaultAudioFormat(channels, rate)
                                 : hbe::AudioFormat::CreateAudioFormat(layout, rate);
    auto seq = hbe::AudioSourceSequence::CreateEmpty(u"generated", format);
    if (length > 0)
        seq->AddAudio(hbe::CreateAudioSelectionFromBuffers(0, length, channels, ptrs.data(), rate), false);
    return seq;
}

/// Amplitude and phase-free frequency check: the level of a sine of `hz` in the samples, by
/// correlation with the sine and cosine at that frequency.
inline double SineAmplitude(const std::vector<float>& x, size_t from, size_t count, double hz, int rate)
{
    double s = 0, c = 0;
    for (size_t i = from; i < from + count; ++i) {
        const double w = 2 * M_PI * hz * double(i) / rate;
        s += x[i] * std::sin(w);
        c += x[i] * std::cos(w);
    }
    return 2 * std::hypot(s, c) / double(count);
}

} // namespace rendertest

#pragma once
// Running render operations in the tests, and reading what they rendered.

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AsyncTestOperations.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AsyncSequenceRenderOperation.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/MediaReader.h"
#include "zvcore/threads/Gate.h"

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

// A file read in place whose reads of one region wait at a gate, so a test can cancel while a
// render is in the middle of its pieces.
class GatedReader : public hbe::MediaReader {
public:
    GatedReader(int64_t frames, int64_t gatedFrame) : frames_(frames), gated_(gatedFrame) {}
    static float Value(int64_t i) { return float(i % 4096) / 8192.0f; }

    std::atomic<bool> firstRead{false}, waiting{false};
    zvcore::threads::Gate gate;

    const std::string& GetPath() const override { return path_; }
    hbe::AudioFormat GetAudioFormat() const override { return hbe::AudioFormat::CreateDefaultAudioFormat(1, 48000); }
    int64_t GetDuration() const override { return frames_; }
    zvcore::UTF16String GetAudioFormatDescription() const override { return u"gated"; }
    hbe::ReadInPlace CanReadInPlace() const override { return hbe::ReadInPlace::kYes; }
    bool ReadFramesPlanar(int64_t start, int64_t count, float* const* planes) const override
    {
        for (int64_t i = 0; i < count; ++i)
            planes[0][i] = Value(start + i);
        if (start == 0)
            const_cast<GatedReader*>(this)->firstRead = true;
        if (start <= gated_ && gated_ < start + count) {
            // The piece of the first region has begun: it will finish whatever comes.
            while (!firstRead.load()) {
            }
            const_cast<GatedReader*>(this)->waiting = true;
            asynctest::Poke();
            const_cast<zvcore::threads::Gate&>(gate).PassThrough(20000);
        }
        return true;
    }

private:
    int64_t frames_, gated_;
    std::string path_ = "/gated.wav";
};

} // namespace rendertest

#pragma once
// Documents of given samples, held workers and a usage logger that keeps what it is told, for
// the tests of a waveform document's scans.

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TestAssets.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/AsyncQueueManager.h"
#include "zvcore/config/UsageLogger.h"

namespace waveanalysistest {

using wavedoctest::WaveDocumentPtr;
using Samples = std::vector<std::vector<float>>;

/// A new document at the rate holding the samples, one list per channel (all of one length).
inline WaveDocumentPtr DocumentOf(const Samples& samples, int rate = 48000, const zvcore::UTF16String& name = u"Voice")
{
    WaveDocumentPtr document = wavedoctest::AsWave(app::WaveDocument::CreateNew(
        name, hbe::AudioFormat::CreateDefaultAudioFormat(int(samples.size()), rate), false));
    std::vector<const float*> pointers;
    for (const auto& channel : samples)
        pointers.push_back(channel.data());
    const int64_t frames = samples.empty() ? 0 : int64_t(samples[0].size());
    if (frames > 0) {
        EXPECT_TRUE(document->GetWaveAsset()->GetAudioSourceSequence(false)->AddAudio(
            hbe::CreateAudioSelectionFromBuffers(0, frames, int(samples.size()), pointers.data(), rate), false));
    }
    return document;
}

/// `frames` samples of `f(i)`.
inline std::vector<float> Signal(int64_t frames, const std::function<float(int64_t)>& f)
{
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i)
        samples[size_t(i)] = f(i);
    return samples;
}

/// Uniform noise of the peak level, the same for a seed.
inline std::vector<float> Noise(int64_t frames, float peak, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-peak, peak);
    return Signal(frames, [&](int64_t) { return uniform(random); });
}

/// Every sample of the sequence, one list per channel.
inline Samples ReadAll(const hbe::AudioSourceSequence& sequence)
{
    Samples samples(static_cast<size_t>(sequence.GetChannelCount()),
                    std::vector<float>(static_cast<size_t>(sequence.GetDuration())));
    std::vector<float*> pointers;
    for (auto& channel : samples)
        pointers.push_back(channel.data());
    sequence.GetAudioData(0, sequence.GetDuration(), sequence.GetChannelCount(), pointers.data(), false);
    return samples;
}

/// Every job has ended and its end was delivered.
inline bool RunJobs()
{
    return assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); });
}

/// Keeps every worker of the back end busy while it lives, so jobs queued meanwhile wait.
class HeldWorkers {
public:
    HeldWorkers()
    {
        const size_t before = hbe::AsyncQueueManager::GetRunningCount();
        for (unsigned i = 0; i < hbe::AsyncQueueManager::GetCurrentThreadCount(); ++i) {
            jobs_.emplace_back(new assettest::GatedJob("hold"));
            EXPECT_TRUE(hbe::AsyncQueueManager::Queue(jobs_.back(), hbe::AsyncQueueManager::kQueue_Normal));
        }
        EXPECT_TRUE(assettest::PumpUntil(
            [&] { return hbe::AsyncQueueManager::GetRunningCount() >= before + jobs_.size(); }));
    }
    ~HeldWorkers()
    {
        for (const auto& job : jobs_)
            job->Open();
        EXPECT_TRUE(RunJobs());
    }
    HeldWorkers(const HeldWorkers&) = delete;
    HeldWorkers& operator=(const HeldWorkers&) = delete;

private:
    std::vector<assettest::JobPtr> jobs_;
};

/// Installed while it lives: keeps the category and value of every event.
class RecordingUsageLogger : public zvcore::config::UsageLogger {
public:
    using UsageLogger::LogEvent;
    using UsageLogger::NewDataGroup;

    static std::shared_ptr<RecordingUsageLogger> Install()
    {
        auto logger = std::make_shared<RecordingUsageLogger>();
        zvcore::config::UsageLogger::Set(logger);
        return logger;
    }

    void LogEvent(const char* category, const char*, const std::string& value, const std::string&) override
    {
        events.emplace_back(category ? category : "", value);
    }
    std::shared_ptr<zvcore::config::UsageLoggerGroup> NewDataGroup(const char*, const char*, const std::string&,
                                                                   const std::string&) override
    {
        return nullptr;
    }
    std::string GetSessionInfo() override { return {}; }

    std::vector<std::pair<std::string, std::string>> events;
};

/// Puts the logger there was back when it goes.
struct UsageLoggerScope {
    std::shared_ptr<zvcore::config::UsageLogger> previous = zvcore::config::UsageLogger::Get();
    std::shared_ptr<RecordingUsageLogger> logger = RecordingUsageLogger::Install();
    ~UsageLoggerScope() { zvcore::config::UsageLogger::Set(previous); }
};

} // namespace waveanalysistest

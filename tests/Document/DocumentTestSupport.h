#pragma once
// An asset and a back-end job for the document tests.

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Asset/Asset.h"
#include "Metadata/Metadata.h"
#include "Preferences/ApplicationSettings.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AudioFormat.h"
#include "zvcore/threads/Gate.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvplayer/Player.h"

namespace doctest {

/// Documents read the time preferences when they are made: the application settings are up, in
/// memory only, for the life of the scope.
class ApplicationSettingsScope {
public:
    ApplicationSettingsScope() { app::ApplicationSettings::Get().Initialize(false, kFile, nullptr); }
    ~ApplicationSettingsScope() { app::ApplicationSettings::Get().Terminate(kFile, false); }
    ApplicationSettingsScope(const ApplicationSettingsScope&) = delete;
    ApplicationSettingsScope& operator=(const ApplicationSettingsScope&) = delete;

private:
    static constexpr auto kFile = app::ApplicationSettings::ApplicationSettingsFile;
};

using Journal = std::vector<std::string>;

/// An asset whose activation goes into a journal shared with the test.
class TestAsset : public app::Asset {
public:
    explicit TestAsset(Journal* journal = nullptr, int sampleRate = 48000) : journal_(journal), sampleRate_(sampleRate) {}

    const zvcore::utility::Guid& GetType() const override
    {
        static const zvcore::utility::Guid type = zvcore::utility::Guid::FromString("8E3A6F20-51C4-4B9E-A7D2-19C0E5F4B683");
        return type;
    }
    int64_t GetDuration() const override { return 0; }
    void GetAudioFormat(hbe::AudioFormat& format) const override
    {
        format = hbe::AudioFormat();
        format.SetSampleRate(sampleRate_);
    }
    boost::intrusive_ptr<zvplayer::Player> CreatePlayer() override { return nullptr; }
    void Activate() override { Note("asset activated"); }
    void Deactivate() override { Note("asset deactivated"); }

private:
    void Note(const std::string& what)
    {
        if (journal_)
            journal_->push_back(what);
    }

    Journal* journal_;
    int sampleRate_;
};

/// Works until its gate opens or it is cancelled, so a test says when it ends. It notes that it
/// began and, last of all its slots, that its end was delivered. A job may end with an error or
/// leave a completion text, and reports the duration it is given.
class TestJob : public hbe::AsyncOperation {
public:
    explicit TestJob(const std::string& name) : AsyncOperation(u"Working...", zvcore::UTF8to16(name))
    {
        ConnectToProcessingFinishedSignal([this](hbe::AsyncOperationPtr) { delivered = true; }, 1000);
    }

    void Open() { gate_.Open(); }
    double GetDurationOfOperationInSeconds() const override { return duration; }

    std::atomic<bool> began{false};
    std::atomic<bool> delivered{false};
    bool fail = false;
    zvcore::UTF16String completionText;
    double duration = 0.0;

protected:
    void Process() override
    {
        began = true;
        while (!IsCancelRequested() && !gate_.PassThrough(2)) {
        }
        if (!completionText.empty())
            SetCompletionText(completionText);
        if (fail)
            throw std::runtime_error("failed on purpose");
    }

private:
    zvcore::threads::Gate gate_;
};

using TestJobPtr = boost::intrusive_ptr<TestJob>;

/// An asset whose metadata holds an empty XMP packet.
inline boost::intrusive_ptr<TestAsset> MakeAssetWithMetadata()
{
    boost::intrusive_ptr<TestAsset> asset(new TestAsset());
    boost::intrusive_ptr<app::Metadata> metadata(new app::Metadata());
    metadata->Initialize({}, true);
    asset->SetMetadata(metadata);
    return asset;
}

/// Pumps the main-thread queue until `done` holds; bounded, so a fault fails instead of hanging.
template <typename Done>
bool PumpUntil(Done done)
{
    return zvcore::threads::MainThreadQueue::Get().RunUntil(done, std::chrono::seconds(20));
}

} // namespace doctest

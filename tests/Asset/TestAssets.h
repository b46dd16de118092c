#pragma once
// Asset kinds and a back-end job for the asset tests.

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Asset/Asset.h"
#include "Asset/AssetContainer.h"
#include "Asset/AssetSpecifier.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AudioFormat.h"
#include "zvcore/threads/Gate.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvplayer/Player.h"

namespace assettest {

inline const zvcore::utility::Guid& TestAssetType()
{
    static const zvcore::utility::Guid type = zvcore::utility::Guid::FromString("5B0C3C1E-7E55-4B7A-9C41-2D7B4E0A6F11");
    return type;
}

/// The least asset: a specifier and, when asked, a flag set as it goes.
class TestAsset : public app::Asset {
public:
    explicit TestAsset(boost::intrusive_ptr<app::AssetSpecifier> specifier = nullptr, bool* destroyed = nullptr)
        : destroyed_(destroyed)
    {
        SetAssetSpecifier(std::move(specifier));
    }

    const zvcore::utility::Guid& GetType() const override { return TestAssetType(); }
    int64_t GetDuration() const override { return 0; }
    void GetAudioFormat(hbe::AudioFormat& format) const override { format = hbe::AudioFormat(); }
    boost::intrusive_ptr<zvplayer::Player> CreatePlayer() override { return nullptr; }

protected:
    ~TestAsset() override
    {
        if (destroyed_)
            *destroyed_ = true;
    }

private:
    bool* destroyed_;
};

/// An asset made of assets, as a multitrack session is.
class TestContainerAsset : public TestAsset, public app::AssetContainer {
public:
    using TestAsset::TestAsset;
};

inline boost::intrusive_ptr<TestAsset> MakeAsset(const zvcore::UTF16String& path)
{
    return new TestAsset(new app::AssetSpecifier(path));
}

/// Works until its gate opens or it is cancelled, so a test says when each job ends. Counts the
/// cancel requests it is given and notes, last of all its slots, that its end was delivered.
class GatedJob : public hbe::AsyncOperation {
public:
    explicit GatedJob(const std::string& name) : AsyncOperation(u"Working...", zvcore::UTF8to16(name))
    {
        ConnectToProcessingFinishedSignal([this](hbe::AsyncOperationPtr) { delivered = true; }, 1000);
    }

    void Open() { gate_.Open(); }
    void Cancel() override
    {
        ++cancels;
        AsyncOperation::Cancel();
    }

    std::atomic<int> cancels{0};
    std::atomic<bool> delivered{false};

protected:
    void Process() override
    {
        while (!IsCancelRequested() && !gate_.PassThrough(2)) {
        }
    }

private:
    zvcore::threads::Gate gate_;
};

using JobPtr = boost::intrusive_ptr<GatedJob>;

/// Pumps the main-thread queue until `done` holds; bounded, so a fault fails instead of hanging.
template <typename Done>
bool PumpUntil(Done done)
{
    return zvcore::threads::MainThreadQueue::Get().RunUntil(done, std::chrono::seconds(20));
}

} // namespace assettest

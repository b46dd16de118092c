#pragma once
// What the tests of the directory node and the two roots share: the settings in memory, the
// media-import host up, the folder monitor with calls that only a flush delivers, temporary
// trees, import handlers of the tests' own, and a run of a node to its completion.

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "Browse/BaseBrowseProvider.h"
#include "BrowseTestNode.h"
#include "Preferences/ApplicationSettings.h"
#include "TempFolders.h"
#include "hbe/PlioxHost.h"
#include "hbe/PlioxImportHandler.h"
#include "zvcore/filesupport/DirectoryChangeMonitor.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"
#include "zvcore/utility/Guid.h"

namespace browsetest {

/// Lets a test hold an import handler's open until it opens the gate (once open, it stays open).
struct Gate {
    std::mutex mutex;
    std::condition_variable wake;
    int entered = 0;
    bool open = false;

    void Pass()
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++entered;
        wake.notify_all();
        wake.wait_for(lock, kBound, [&] { return open; });
    }
    bool WaitUntilEntered()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return wake.wait_for(lock, kBound, [&] { return entered > 0; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        wake.notify_all();
    }
};

/// An import handler of some extensions that opens nothing; with a gate, every open waits at it.
class RefusingHandler : public hbe::PlioxImportHandler {
public:
    RefusingHandler(std::vector<zvcore::UTF16String> extensions, std::shared_ptr<Gate> gate = {})
        : extensions_(std::move(extensions)), gate_(std::move(gate))
    {
    }
    hbe::PlioxInfo GetInfo() const override
    {
        hbe::PlioxInfo info;
        info.ModuleName = u"Refusing";
        info.Inputs = {hbe::PlioxFileTypeInfo{u"REFUSE", u"Refused", u"", extensions_}};
        return info;
    }
    bool Open(const zvcore::UTF16String&, const zvcore::utility::Guid&, hbe::PlioxFileWrapper&,
              hbe::PlioxReaderOpenOptions&) const override
    {
        if (gate_)
            gate_->Pass();
        return false;
    }

private:
    std::vector<zvcore::UTF16String> extensions_;
    std::shared_ptr<Gate> gate_;
};

/// What one Process told the UI.
struct RunCalls {
    std::vector<unsigned int> completions; ///< the added count of each
    int progress = 0;
    int restarts = 0;
    bool offMainThread = false;

    bool Start(app::BaseBrowseProvider& node)
    {
        auto check = [this] {
            if (!zvcore::threads::CurrentThreadIsRegisteredMainThread())
                offMainThread = true;
        };
        return node.Process(boost::make_shared<app::BaseBrowseProvider::CompletionCallback>(
                                [this, check](Ptr, unsigned int added) {
                                    check();
                                    completions.push_back(added);
                                }),
                            boost::make_shared<app::BaseBrowseProvider::ProgressCallback>(
                                [this, check](Ptr, unsigned int, unsigned int) {
                                    check();
                                    ++progress;
                                }),
                            boost::make_shared<app::BaseBrowseProvider::RestartCallback>([this, check](Ptr) {
                                check();
                                ++restarts;
                            }));
    }
};

class BrowseFolderFixture : public hvtest::IsolatedFolders {
protected:
    using Settings = app::ApplicationSettings;
    using Monitor = zvcore::filesupport::DirectoryChangeMonitor;

    void SetUp() override
    {
        IsolatedFolders::SetUp();
        zvcore::threads::RegisterMainThread();
        ASSERT_TRUE(Settings::Get().Initialize(false, Settings::ApplicationSettingsFile, nullptr));
        ASSERT_TRUE(Settings::Get().Initialize(false, Settings::NonExportableSettingsFile, nullptr));
        ASSERT_TRUE(hbe::PlioxHost::Instance().Initialize(nullptr, {}, {}));
        Monitor::Initialize();
        // Changes are delivered by a test's flush only.
        previousBurst_ = Monitor::SetBurstLength(3600u * 1000u);
    }
    void TearDown() override
    {
        for (const zvcore::utility::Guid& id : installed_)
            hbe::PlioxHost::Instance().RemoveTestHandler(id);
        EXPECT_TRUE(PumpUntil([] { return zvcore::threads::MainThreadQueue::Get().PendingCount() == 0; }));
        Monitor::SetBurstLength(previousBurst_);
        Monitor::Terminate();
        hbe::PlioxHost::Instance().Terminate();
        Settings::Get().Terminate(Settings::NonExportableSettingsFile, false);
        Settings::Get().Terminate(Settings::ApplicationSettingsFile, false);
        IsolatedFolders::TearDown();
    }

    /// Files of `extensions` are opened by `handler` until the test ends.
    void Install(std::shared_ptr<hbe::PlioxImportHandler> handler)
    {
        const zvcore::utility::Guid id = zvcore::utility::Guid::Create();
        hbe::PlioxHost::Instance().SetTestHandler(id, std::move(handler));
        installed_.push_back(id);
    }

    /// Runs the node and pumps until its completion; the completions' added counts.
    static std::vector<unsigned int> RunToCompletion(app::BaseBrowseProvider& node)
    {
        RunCalls calls;
        EXPECT_TRUE(calls.Start(node));
        EXPECT_TRUE(PumpUntil([&] { return !calls.completions.empty(); }));
        EXPECT_FALSE(calls.offMainThread);
        return calls.completions;
    }

    static std::vector<std::string> ChildNames(const app::BaseBrowseProvider& node)
    {
        std::vector<std::string> names;
        for (unsigned int i = 0; i < node.GetChildrenCount(); ++i)
            names.push_back(zvcore::UTF16to8(node.GetChildAt(i)->GetDisplayName(false)));
        return names;
    }

    static zvcore::UTF16String U(const std::filesystem::path& path) { return zvcore::UTF8to16(path.string()); }

    /// Delivers what the folder monitor has seen so far.
    static void FlushChanges()
    {
        Monitor::FlushPendingChanges();
        zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
    }

    hvtest::TempDir tree_;

private:
    std::vector<zvcore::utility::Guid> installed_;
    unsigned int previousBurst_ = 0;
};

} // namespace browsetest

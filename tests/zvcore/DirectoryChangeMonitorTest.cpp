// Folder and volume change notices reach the main thread, one per burst.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "TempFolders.h"
#include "zvcore/filesupport/DirectoryChangeMonitor.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"

using namespace zvcore;
using namespace zvcore::filesupport;
namespace fs = std::filesystem;
using Monitor = DirectoryChangeMonitor;

namespace {

UTF16String U(const fs::path& p) { return UTF8to16(p.string()); }

threads::MainThreadQueue& Queue() { return threads::MainThreadQueue::Get(); }

// Runs the monitor for one test with a burst so long that it does not end by itself, so the number
// of calls depends on the flushes and not on timing.
class ChangeMonitor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The current thread becomes the main one before the monitor starts, and calls left in the
        // queue by earlier tests are dropped so that they are not counted here.
        threads::RegisterMainThread();
        Queue().Clear();
        Monitor::Initialize();
        // Calls are counted: only a flush delivers, unless a test shortens the burst.
        previousBurst = Monitor::SetBurstLength(kHour);
    }
    void TearDown() override
    {
        Monitor::SetBurstLength(previousBurst);
        Monitor::Terminate();
        // Runs what is still queued while the fixture exists; the recorders hold a bare pointer to
        // it.
        Queue().RunUntilIdle();
    }

    static constexpr unsigned int kHour = 3600u * 1000u;

    /// A callback that records the paths it is called with, and on which thread.
    Monitor::DirectoryChangedCallback Recorder()
    {
        // The caller must keep the returned pointer: the monitor does not keep a callback alive,
        // and one that has been released is no longer called.
        return boost::make_shared<boost::function<void(const UTF16String&)>>([this](const UTF16String& path) {
            calls.push_back(UTF16to8(path));
            // Once false it stays false, so a single call on a wrong thread is not hidden by later
            // ones.
            onMainThread = onMainThread && threads::CurrentThreadIsMainThread();
        });
    }

    /// Delivers what the kernel has told so far, as a test's flush and pump would.
    void FlushAndPump()
    {
        // Delivery takes two steps: the flush posts the pending changes to the queue, and running
        // the queue makes the calls.
        Monitor::FlushPendingChanges();
        Queue().RunUntilIdle();
    }

    hvtest::TempDir root;
    std::vector<std::string> calls;
    bool onMainThread = true;
    unsigned int previousBurst = 0;
};

TEST_F(ChangeMonitor, AFileMadeInAWatchedFolderIsOneCallOnTheMainThread)
{
    auto callback = Recorder();
    ASSERT_TRUE(Monitor::MonitorDirectory(U(root.Path()), callback));
    hvtest::WriteFile(root / "take1.wav", "RIFF");
    hvtest::WriteFile(root / "take2.wav", "RIFF");
    fs::create_directory(root / "folder");
    FlushAndPump();
    // Three changes, two files and a folder, fall into one burst and give one call. It carries the
    // watched folder's path, not that of the changed entry.
    EXPECT_EQ(calls, std::vector<std::string>{root.Path().string()});
    EXPECT_TRUE(onMainThread);

    // Nothing more happened: no more calls.
    FlushAndPump();
    EXPECT_EQ(calls.size(), 1u);

    // Renames and removals are changes too.
    for (auto change : {+[](const fs::path& r) { fs::rename(r / "take1.wav", r / "take3.wav"); },
                        +[](const fs::path& r) { fs::remove(r / "take2.wav"); }}) {
        calls.clear();
        // The plus signs above turn both lambdas into plain function pointers, which gives the
        // braced list a single element type.
        change(root.Path());
        FlushAndPump();
        EXPECT_EQ(calls.size(), 1u);
    }
    Monitor::RemoveDirectoryChangedCallback(callback);
    Monitor::StopMonitoringDirectory(U(root.Path()));
}

TEST_F(ChangeMonitor, TheReaderDeliversWithoutAFlush)
{
    // Ten milliseconds instead of an hour, so the burst ends by itself and the monitor posts the
    // call without a flush.
    Monitor::SetBurstLength(10);
    auto callback = Recorder();
    ASSERT_TRUE(Monitor::MonitorDirectory(U(root.Path()), callback));
    hvtest::WriteFile(root / "take.wav", "RIFF");
    // The twenty seconds only limit how long a failure takes; the wait ends with the first call.
    EXPECT_TRUE(Queue().RunUntil([this] { return !calls.empty(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(onMainThread);
    Monitor::StopMonitoringDirectory(U(root.Path()));
}

TEST_F(ChangeMonitor, TheFoldersOwnRemovalIsAChange)
{
    fs::create_directory(root / "doomed");
    auto callback = Recorder();
    ASSERT_TRUE(Monitor::MonitorDirectory(U(root / "doomed") + u"/", callback));
    fs::remove(root / "doomed");
    FlushAndPump();
    EXPECT_EQ(calls, std::vector<std::string>{(root / "doomed").string() + "/"}); // the path as given
    // Stopping works without the slash the watch was made with, and after the folder itself has
    // gone.
    Monitor::StopMonitoringDirectory(U(root / "doomed"));
}

TEST_F(ChangeMonitor, FoldersThatCannotBeWatchedAreRefused)
{
    hvtest::WriteFile(root / "file.wav", "RIFF");
    auto callback = Recorder();
    EXPECT_FALSE(Monitor::MonitorDirectory(U(root / "missing"), callback));
    EXPECT_FALSE(Monitor::MonitorDirectory(U(root / "file.wav"), callback));
    EXPECT_FALSE(Monitor::MonitorDirectory(U(""), callback));
    // A null pointer is refused, and so is a valid pointer to an empty function, which would throw
    // when called.
    EXPECT_FALSE(Monitor::MonitorDirectory(U(root.Path()), nullptr));
    EXPECT_FALSE(Monitor::MonitorDirectory(U(root.Path()),
                                           boost::make_shared<boost::function<void(const UTF16String&)>>()));
}

TEST_F(ChangeMonitor, ACallbackThatWentMeanwhileIsSkipped)
{
    // The three recorders write to the same list, so only the number of calls tells how many of
    // them ran.
    auto removed = Recorder();
    ASSERT_TRUE(Monitor::MonitorDirectory(U(root.Path()), removed));
    auto kept = Recorder();
    ASSERT_TRUE(Monitor::MonitorDirectory(U(root.Path()), kept));
    auto released = Recorder();
    ASSERT_TRUE(Monitor::MonitorDirectory(U(root.Path()), released));

    hvtest::WriteFile(root / "take.wav", "RIFF");
    Monitor::FlushPendingChanges(); // posted, not yet run
    // One callback is removed by name and the next by dropping its last owner, both after the
    // change was posted. Whether a callback is still wanted must therefore be decided at delivery.
    Monitor::RemoveDirectoryChangedCallback(removed);
    released.reset();
    Queue().RunUntilIdle();
    EXPECT_EQ(calls.size(), 1u); // only the kept one

    // A callback that removes the one after it during the delivery.
    calls.clear();
    auto second = Recorder();
    // Captures second by reference, which is why second is made before it. It records nothing
    // itself.
    auto first = boost::make_shared<boost::function<void(const UTF16String&)>>(
        [&](const UTF16String&) { Monitor::RemoveDirectoryChangedCallback(second); });
    Monitor::RemoveDirectoryChangedCallback(kept);
    ASSERT_TRUE(Monitor::MonitorDirectory(U(root.Path()), first));
    ASSERT_TRUE(Monitor::MonitorDirectory(U(root.Path()), second));
    hvtest::WriteFile(root / "take2.wav", "RIFF");
    FlushAndPump();
    // First was registered first and runs first, removing second before its turn. A delivery that
    // walked a copy of the list without checking again would still call it.
    EXPECT_TRUE(calls.empty());

    // Terminated before the main thread came to it.
    Monitor::RemoveDirectoryChangedCallback(first);
    auto late = Recorder();
    ASSERT_TRUE(Monitor::MonitorDirectory(U(root.Path()), late));
    hvtest::WriteFile(root / "take3.wav", "RIFF");
    Monitor::FlushPendingChanges();
    // The posted call belongs to the run that ends here. It must stay undelivered even though the
    // monitor is running again when the queue gets to it.
    Monitor::Terminate();
    Monitor::Initialize();
    Queue().RunUntilIdle();
    EXPECT_TRUE(calls.empty());
}

TEST_F(ChangeMonitor, WatchesAreCountedPerFolder)
{
    auto a = Recorder();
    auto b = Recorder();
    ASSERT_TRUE(Monitor::MonitorDirectory(U(root.Path()), a));
    ASSERT_TRUE(Monitor::MonitorDirectory(U(root.Path()) + u"/", b)); // the same folder
    // Removing a callback does not lower the folder's count: two watches were made, so the single
    // stop below leaves one, and b is still called.
    Monitor::RemoveDirectoryChangedCallback(a);
    Monitor::StopMonitoringDirectory(U(root.Path()));
    hvtest::WriteFile(root / "take.wav", "RIFF");
    FlushAndPump();
    EXPECT_EQ(calls, std::vector<std::string>{root.Path().string() + "/"}); // b still watches

    calls.clear();
    Monitor::StopMonitoringDirectory(U(root.Path()));
    hvtest::WriteFile(root / "take2.wav", "RIFF");
    FlushAndPump();
    EXPECT_TRUE(calls.empty()); // the last stop dropped the watch and its callbacks
}

TEST_F(ChangeMonitor, InitializeAndTerminateAreCounted)
{
    EXPECT_FALSE(Monitor::IsTerminated());
    // SetUp made the count 1; it goes to 2 here and back to 1, so the monitor keeps running. The
    // next Terminate takes it to 0 and ends it.
    Monitor::Initialize();
    Monitor::Terminate();
    EXPECT_FALSE(Monitor::IsTerminated());
    auto callback = Recorder();
    EXPECT_TRUE(Monitor::MonitorDirectory(U(root.Path()), callback));
    Monitor::Terminate();
    EXPECT_TRUE(Monitor::IsTerminated());
    // A monitor that has ended refuses new watches, even for a folder it accepted a moment ago.
    EXPECT_FALSE(Monitor::MonitorDirectory(U(root.Path()), callback));
    Monitor::Terminate(); // an extra one does nothing
    EXPECT_TRUE(Monitor::IsTerminated());
    Monitor::Initialize(); // for TearDown
}

TEST_F(ChangeMonitor, AFedVolumeChangeReachesTheVolumeCallbacks)
{
    int changes = 0;
    bool main = true;
    // Captures local variables by reference, so it must not be called after the test returns; it
    // is removed before then.
    auto callback = boost::make_shared<boost::function<void()>>([&] {
        ++changes;
        main = main && threads::CurrentThreadIsMainThread();
    });
    Monitor::MonitorVolumeChanges(callback);
    // Feeds a change in by hand, since a test cannot mount a volume.
    Monitor::FeedVolumeChange();
    Monitor::FeedVolumeChange(); // one burst
    FlushAndPump();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(main);

    Monitor::SetBurstLength(10);
    // With the short burst the second notice arrives without a flush and brings the count to 2.
    Monitor::FeedVolumeChange();
    EXPECT_TRUE(Queue().RunUntil([&] { return changes == 2; }, std::chrono::seconds(20))); // no flush

    Monitor::RemoveVolumeChangedCallback(callback);
    Monitor::StopMonitoringVolumeChanges();
    Monitor::FeedVolumeChange();
    FlushAndPump();
    // Still 2: once the callback is removed and monitoring has stopped, a fed change reaches
    // nobody.
    EXPECT_EQ(changes, 2);
}

} // namespace

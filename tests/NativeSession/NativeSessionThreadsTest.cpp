// Reads and writes of two sessions at once, on two threads: each file is written and read back as
// its own session, whether the module is called straight (each command 3 and the write it names
// the file for on one thread, nothing held across them) or through the host's paired calls; a
// read or write that no command 3 went before names no file; a FIFO is refused unread.

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Asset/AssetSpecifier.h"
#include "NativeSessionFixture.h"
#include "SessionHost/SessionHost.h"
#include "SessionHost/SessionPlugin.h"
#include "WatchedFifo.h"
#include "hses/SessionInterface.h"

namespace {

namespace fs = std::filesystem;
using hvtest::NativeSessionTest;
using hvtest::Tree;
using Info = boost::intrusive_ptr<app::session::SessionInfo>;

constexpr int kRounds = 150;

app::SessionPlugin::Ptr LoadModule()
{
    std::string why;
    app::SessionPlugin::Ptr plugin = app::SessionPlugin::Load(zvcore::UTF8to16(HV_NATIVE_SESSION_MODULE), &why);
    EXPECT_TRUE(plugin) << why;
    return plugin;
}

boost::intrusive_ptr<app::AssetSpecifier> Specifier(const fs::path& path)
{
    return new app::AssetSpecifier(zvcore::UTF8to16(path.string()));
}

/// How one thread's round goes: writes `info` to `path` and reads it back into a new record.
using Round = bool (*)(app::SessionPlugin&, const Info&, const fs::path&, Info&, std::string&);

bool StraightRound(app::SessionPlugin& plugin, const Info& info, const fs::path& path, Info& read, std::string& why)
{
    hbe::ExtendedErrorInfo errors;
    if (!plugin.OpenFile(Specifier(path)) || plugin.ExportSession(info, errors, {}) != 0) {
        why = "the write failed: " + zvcore::UTF16to8(errors.GetErrorText());
        return false;
    }
    if (!plugin.OpenFile(Specifier(path)) || plugin.ImportSession(read, errors, {}, {}) != 0) {
        why = "the read failed" + (errors.GetWarningCount() ? ": " + zvcore::UTF16to8(errors.GetWarningText(0)) : "");
        return false;
    }
    return true;
}

bool PairedRound(app::SessionPlugin& plugin, const Info& info, const fs::path& path, Info& read, std::string& why)
{
    hbe::ExtendedErrorInfo errors;
    if (plugin.ExportFile(Specifier(path), info, errors, {}) != 0) {
        why = "the write failed: " + zvcore::UTF16to8(errors.GetErrorText());
        return false;
    }
    if (plugin.ImportFile(Specifier(path), read, errors, {}, {}) != 0) {
        why = "the read failed" + (errors.GetWarningCount() ? ": " + zvcore::UTF16to8(errors.GetWarningText(0)) : "");
        return false;
    }
    return true;
}

/// Two threads, each writing and reading back its own session `kRounds` times; the first round
/// that read back anything but its own session, or failed, is the thread's failure.
void RunTwoThreads(const fs::path& folder, Round round)
{
    const app::SessionPlugin::Ptr plugin = LoadModule();
    ASSERT_TRUE(plugin);
    const Info sessions[2] = {hvtest::MakeGridSession(3, 4, 1, true), hvtest::MakeGridSession(5, 2, 2, false)};
    const std::string trees[2] = {Tree(*sessions[0]), Tree(*sessions[1])};
    ASSERT_NE(trees[0], trees[1]);
    std::string failures[2];
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            const fs::path path = folder / ("session-" + std::to_string(t) + ".hvsx");
            for (int i = 0; i < kRounds && !stop; ++i) {
                Info read(new app::session::SessionInfo);
                std::string why;
                if (!round(*plugin, sessions[t], path, read, why) || Tree(*read) != trees[t]) {
                    failures[t] = "round " + std::to_string(i) + ": " +
                                  (why.empty() ? "the file read back is not the session written" : why);
                    stop = true;
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures[0], "");
    EXPECT_EQ(failures[1], "");
}

TEST_F(NativeSessionTest, TwoThreadsCallingTheModuleStraightEachWriteAndReadTheirOwnFile)
{
    RunTwoThreads(TempFolder(), &StraightRound);
}

TEST_F(NativeSessionTest, TwoThreadsThroughTheHostsPairedCallsEachWriteAndReadTheirOwnFile)
{
    RunTwoThreads(TempFolder(), &PairedRound);
}

TEST_F(NativeSessionTest, AWriteOrReadThatNoFileWasNamedForFailsAndWritesNothing)
{
    const app::SessionPlugin::Ptr plugin = LoadModule();
    ASSERT_TRUE(plugin);
    const fs::path path = TempFolder() / "named.hvsx";
    hbe::ExtendedErrorInfo errors;
    ASSERT_TRUE(plugin->OpenFile(Specifier(path)));
    ASSERT_EQ(plugin->ExportSession(hvtest::MakeGridSession(1, 1, 0, false), errors, {}), 0);
    const std::string written = hvtest::ReadFile(path);
    // The file named was used by the write: the next write has none.
    hbe::ExtendedErrorInfo second;
    EXPECT_EQ(plugin->ExportSession(hvtest::MakeGridSession(2, 2, 1, false), second, {}),
              hses::kSessionInterfaceReturnCode_GeneralError);
    EXPECT_EQ(zvcore::UTF16to8(second.GetErrorText()), "No session file was named for the write.");
    EXPECT_EQ(hvtest::ReadFile(path), written);
    hbe::ExtendedErrorInfo third;
    EXPECT_EQ(plugin->ImportSession(new app::session::SessionInfo, third, {}, {}),
              hses::kSessionInterfaceReturnCode_GeneralError);
    // A file named on another thread is not this thread's.
    std::thread([&] { EXPECT_TRUE(plugin->OpenFile(Specifier(path))); }).join();
    hbe::ExtendedErrorInfo fourth;
    EXPECT_EQ(plugin->ExportSession(hvtest::MakeGridSession(2, 2, 1, false), fourth, {}),
              hses::kSessionInterfaceReturnCode_GeneralError);
    EXPECT_EQ(hvtest::ReadFile(path), written);
}

TEST_F(NativeSessionTest, ASessionThatIsAPipeIsRefusedUnread)
{
    const hvtest::WatchedFifo fifo(TempFolder() / "pipe.hvsx");
    const Info read(new app::session::SessionInfo);
    hbe::ExtendedErrorInfo errors;
    EXPECT_EQ(Read(fifo.Path(), read, errors), hses::kSessionInterfaceReturnCode_GeneralError);
    EXPECT_FALSE(fifo.WasOpened()) << "the reader waited on the pipe";
    ASSERT_GE(errors.GetWarningCount(), 1u);
    EXPECT_EQ(zvcore::UTF16to8(errors.GetWarningText(0)),
              "The session file could not be read: " + fifo.Path().string() + ": it is not a regular file.");
}

} // namespace

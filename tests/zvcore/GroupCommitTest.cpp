#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TempFolders.h"
#include "zvcore/filesupport/GroupCommit.h"

using zvcore::filesupport::GroupCommit;
namespace fs = std::filesystem;

namespace {

bool WaitFor(const std::function<bool()>& condition)
{
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition() && std::chrono::steady_clock::now() < bound)
        std::this_thread::yield();
    return condition();
}

} // namespace

// What is handed in while a group commits is the next group, committed together: each file that
// can be committed takes its name whole before its writer hears so, while one that cannot (its
// name is a folder, its written file vanished, its writer was cancelled) fails alone, its written
// file removed and its name left as it was.
TEST(GroupCommit, FilesHandedInMeanwhileGoTogetherAndAFailureFailsAlone)
{
    hvtest::TempDir tmp;
    hvtest::WriteFile(tmp / "replaced.wav", "old");
    fs::create_directories(tmp / "folder.wav" / "inside");
    const struct Case {
        const char* name;
        bool vanishes, cancelled;
        bool ok;
    } cases[] = {
        {"new.wav", false, false, true},
        {"replaced.wav", false, false, true},
        {"folder.wav", false, false, false},
        {"vanished.wav", true, false, false},
        {"cancelled.wav", false, true, false},
    };
    GroupCommit group(16);
    std::atomic<bool> firstCommitting{false};
    std::string firstResult;
    std::thread first([&] {
        hvtest::WriteFile(tmp / ".first.part", "first");
        firstResult = group.Commit((tmp / ".first.part").string(), (tmp / "first.wav").string(), [&] {
            // While this group commits, the others are handed in and wait for the next.
            firstCommitting = true;
            WaitFor([&] { return group.GetWaitingCount() == std::size(cases); });
            return false;
        });
    });
    ASSERT_TRUE(WaitFor([&] { return firstCommitting.load(); }));
    std::map<std::string, std::string> results;
    std::mutex resultsMutex;
    std::vector<std::thread> writers;
    for (const Case& c : cases) {
        const fs::path written = tmp / ("." + std::string(c.name) + ".part");
        hvtest::WriteFile(written, std::string("new ") + c.name);
        if (c.vanishes)
            fs::remove(written);
        writers.emplace_back([&, c, written] {
            const std::string result = group.Commit(written.string(), (tmp / c.name).string(), [c] { return c.cancelled; });
            // The writer hears of its file only once it is in place.
            if (result.empty())
                EXPECT_EQ(hvtest::ReadFile(tmp / c.name), std::string("new ") + c.name);
            std::lock_guard lock(resultsMutex);
            results[c.name] = result;
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    first.join();
    EXPECT_EQ(firstResult, "");
    EXPECT_EQ(hvtest::ReadFile(tmp / "first.wav"), "first");
    EXPECT_EQ(group.GetGroupCount(), 2u) << "the first alone, then all the others at once";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(results[c.name].empty(), c.ok) << results[c.name];
        EXPECT_FALSE(fs::exists(tmp / ("." + std::string(c.name) + ".part"))) << "the written file is gone";
    }
    EXPECT_EQ(results["cancelled.wav"], "cancelled");
    EXPECT_FALSE(fs::exists(tmp / "cancelled.wav"));
    EXPECT_FALSE(fs::exists(tmp / "vanished.wav"));
    EXPECT_TRUE(fs::is_directory(tmp / "folder.wav" / "inside"));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(tmp.Path()))
        ++entries;
    EXPECT_EQ(entries, 4u) << "first, new, replaced and the folder; nothing else";
}

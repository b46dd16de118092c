/*
 * Checks the shared crash recovery manager: it stores the folder it is given, accepts one only
 * from the main thread, and tells whether a file belongs to that folder. The manager outlives each
 * test, so every test registers its thread first and sets the folder back to empty at the end. The
 * first test relies on that when it expects to find no folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "Recovery/CrashRecoveryManager.h"
#include "TempFolders.h"
#include "zvcore/UTF16String.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/Threads.h"

namespace {

using zvcore::filesupport::Dir;

TEST(CrashRecoveryManager, HoldsTheFolderItIsGiven)
{
    zvcore::threads::RegisterMainThread();
    app::CrashRecoveryManager& manager = app::CrashRecoveryManager::GetInstance();
    EXPECT_EQ(&manager, &app::CrashRecoveryManager::GetInstance());
    // Nothing sets it behind the host's back: empty until the host gives one.
    EXPECT_TRUE(manager.GetRecoveryFolder().IsEmpty());

    hvtest::TempDir temp;
    const Dir missing(zvcore::UTF8to16((temp / "not yet").string()));
    manager.Initialize(missing);
    EXPECT_EQ(manager.GetRecoveryFolder(), missing);
    // Taken as given: not created here.
    EXPECT_FALSE(missing.Exists());

    manager.Initialize(Dir());
    EXPECT_TRUE(manager.GetRecoveryFolder().IsEmpty());
}

TEST(CrashRecoveryManager, RefusesAFolderFromAnotherThread)
{
    zvcore::threads::RegisterMainThread();
    app::CrashRecoveryManager& manager = app::CrashRecoveryManager::GetInstance();
    const Dir kept(u"/kept");
    manager.Initialize(kept);
    // Joined at once, so the attempt is over before the folder is read, and the two threads never
    // use the manager at the same time.
    std::thread([&manager] { manager.Initialize(Dir(u"/elsewhere")); }).join();
    EXPECT_EQ(manager.GetRecoveryFolder(), kept);
    manager.Initialize(Dir());
}

TEST(CrashRecoveryManager, TellsWhetherAFileReallyLiesInTheFolder)
{
    zvcore::threads::RegisterMainThread();
    app::CrashRecoveryManager& manager = app::CrashRecoveryManager::GetInstance();
    hvtest::TempDir temp;
    const std::filesystem::path folder = temp / "recovery";
    std::filesystem::create_directories(folder / "sub");
    std::filesystem::create_directories(temp / "recovery2");
    // The link leads back to the parent folder. A path through it looks as if it lay inside the
    // recovery folder, while the file is really next to it.
    std::filesystem::create_directory_symlink(temp.Path(), folder / "up");
    auto file = [](const std::filesystem::path& path) { return zvcore::filesupport::File(zvcore::UTF8to16(path.string())); };

    EXPECT_FALSE(manager.IsInRecoveryFolder(file(folder / "a.hvrecovery"))) << "no folder set";
    manager.Initialize(Dir(zvcore::UTF8to16(folder.string())));
    struct Row {
        const char* what;
        std::filesystem::path path;
        bool inside;
    };
    // Only folders are created, none of the files, so the answer cannot depend on the file being
    // there. Comparing names as text would wrongly accept recovery2, which begins with recovery,
    // and comparing paths without following links would accept the one through up.
    const Row rows[] = {
        {"in the folder", folder / "a.hvrecovery", true},
        {"in a sub-folder", folder / "sub" / "a.hvrecovery", true},
        {"not there yet", folder / "missing" / "a.hvrecovery", true},
        {"a folder whose name begins alike", temp / "recovery2" / "a.hvrecovery", false},
        {"out and back in by name", folder / ".." / "recovery2" / "a.hvrecovery", false},
        {"out through a linked folder", folder / "up" / "a.hvrecovery", false},
        {"the folder itself", folder, false},
        {"elsewhere", temp / "a.hvrecovery", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(manager.IsInRecoveryFolder(file(row.path)), row.inside) << row.what;
    // An empty file is not inside either, even while a folder is set.
    EXPECT_FALSE(manager.IsInRecoveryFolder(zvcore::filesupport::File()));
    manager.Initialize(Dir());
}

} // namespace

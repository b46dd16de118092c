#include <gtest/gtest.h>

#include <thread>

#include "Recovery/CrashRecoveryManager.h"
#include "TempFolders.h"
#include "zvcore/UTF16String.h"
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
    std::thread([&manager] { manager.Initialize(Dir(u"/elsewhere")); }).join();
    EXPECT_EQ(manager.GetRecoveryFolder(), kept);
    manager.Initialize(Dir());
}

} // namespace

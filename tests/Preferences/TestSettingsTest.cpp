/*
 * Exercises a settings store that keeps a tree in memory and exchanges it with one XML file in a
 * per-user folder. Setting a value changes memory alone, a commit writes the tree out, and a load
 * replaces it with what the file holds. The store is reached through free functions, so values can
 * outlast a test; several tests begin with a load to empty the tree.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "Preferences/TestSettings.h"
#include "TempFolders.h"
#include "XMLTestSupport.h"

namespace ts = app::TestSettings;

namespace {

class TestSettingsTest : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        // The base is set up first and torn down last, so the library is loaded only while the
        // base's folders are in place.
        IsolatedFolders::SetUp();
        std::filesystem::create_directories(TempFolder());
        app::XMLLoader::Load();
    }
    void TearDown() override
    {
        app::XMLLoader::Unload();
        IsolatedFolders::TearDown();
    }
    // Must match the folder the store itself uses. The numeric user id keeps users apart: id 1000
    // gives Halvern-1000.
    std::filesystem::path UserFolder() const
    {
        return TempFolder() / ("Halvern-" + std::to_string(::getuid()));
    }
    std::filesystem::path File() const { return UserFolder() / "test_settings.xml"; }
};

} // namespace

TEST_F(TestSettingsTest, CommittedValuesLoadBack)
{
    EXPECT_FALSE(ts::LoadPrefs()); // no file yet: the tree is emptied all the same
    zvcore::UTF16String value;
    EXPECT_FALSE(ts::GetValue(u"Root.Prefs", u"Left", value));

    ASSERT_TRUE(ts::SetValue(u"Root.Prefs", u"Left", u"over"));
    ASSERT_TRUE(ts::SetValue(u"Root.Prefs.MySection", u"Key", u"below"));
    ASSERT_TRUE(ts::CommitPrefs());
    // Set after the commit, so it exists in memory only and the load must drop it.
    ASSERT_TRUE(ts::SetValue(u"Root.Prefs", u"Unsaved", u"x"));
    ASSERT_TRUE(ts::LoadPrefs());
    EXPECT_FALSE(ts::GetValue(u"Root.Prefs", u"Unsaved", value));
    ASSERT_TRUE(ts::GetValue(u"Root.Prefs", u"Left", value));
    EXPECT_EQ(value, u"over");
    ASSERT_TRUE(ts::GetValue(u"Root.Prefs.MySection", u"Key", value));
    EXPECT_EQ(value, u"below");
}

TEST_F(TestSettingsTest, DebugRunTestsLeavesTheSpecialCharactersInTheFile)
{
    ts::DebugRunTests();
    ASSERT_TRUE(std::filesystem::exists(File()));
    // Overwriting the value in memory proves that the one read after the load came from the file.
    ASSERT_TRUE(ts::SetValue(u"Root.Prefs", u"MyData", u"changed in memory"));
    ASSERT_TRUE(ts::LoadPrefs());
    zvcore::UTF16String value;
    ASSERT_TRUE(ts::GetValue(u"Root.Prefs", u"MyData", value));
    EXPECT_EQ(value, u"\"&<>'?");
    ASSERT_TRUE(ts::GetValue(u"Root.Prefs.Metronome", u"Sig01", value));
    EXPECT_EQ(value, u"test");
}

TEST_F(TestSettingsTest, TheFileLivesInAFolderOnlyTheUserCanReach)
{
    ts::LoadPrefs();
    ASSERT_TRUE(ts::SetValue(u"Root.Prefs", u"k", u"v"));
    ASSERT_TRUE(ts::CommitPrefs());
    struct stat info {};
    // lstat does not follow links, so a symlink in the folder's place would fail the directory
    // check.
    ASSERT_EQ(::lstat(UserFolder().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // 077 covers the group and other bits: mode 0700 leaves 0, while 0755 would leave 055.
    EXPECT_EQ(info.st_mode & 077, 0u);
    EXPECT_FALSE(std::filesystem::exists(TempFolder() / "test_settings.xml"));
}

TEST_F(TestSettingsTest, RefusesAFolderSomeoneElseCouldHavePlaced)
{
    const auto elsewhere = TempFolder() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_directory_symlink(elsewhere, UserFolder());
    ts::LoadPrefs();
    ts::SetValue(u"Root.Prefs", u"k", u"v");
    EXPECT_FALSE(ts::CommitPrefs());
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));

    // Removing a symlink deletes the link, not the folder it points to.
    std::filesystem::remove(UserFolder());
    std::filesystem::create_directory(UserFolder());
    // Set explicitly because the umask can narrow the mode of a newly created folder.
    std::filesystem::permissions(UserFolder(), std::filesystem::perms::all); // writable by others
    EXPECT_FALSE(ts::CommitPrefs());
    EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(TestSettingsTest, NothingTouchesTheFileWhileTheLibraryIsUnloaded)
{
    ts::LoadPrefs();
    ASSERT_TRUE(ts::SetValue(u"Root.Prefs", u"k", u"kept"));
    ASSERT_TRUE(ts::CommitPrefs());
    const std::string before = hvtest::ReadFile(File());
    app::XMLLoader::Unload();
    ts::SetValue(u"Root.Prefs", u"k", u"changed");
    EXPECT_FALSE(ts::CommitPrefs());
    EXPECT_FALSE(ts::LoadPrefs());
    zvcore::UTF16String value;
    EXPECT_TRUE(ts::GetValue(u"Root.Prefs", u"k", value)); // the tree was not cleared either
    EXPECT_EQ(value, u"changed");
    EXPECT_EQ(hvtest::ReadFile(File()), before);
    // Balances the unload above, so that TearDown has a load to undo.
    app::XMLLoader::Load();
}

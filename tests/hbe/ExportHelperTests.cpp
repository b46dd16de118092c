// The file and folder helpers exports call: unique names within a run, making and removing folders.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>


#include "TempFolders.h"
#include "hbe/FileUtils.h"
#include "hbe/PathUtils.h"
#include "zvcore/filesupport/File.h"

using namespace hbe;
using zvcore::filesupport::File;

namespace {

File In(const hvtest::TempDir& dir, const std::string& name) { return File(zvcore::UTF8to16((dir / name).string())); }

} // namespace

TEST(UniqueFileCreator, NeverHandsOutOneNameTwice)
{
    hvtest::TempDir dir;
    hvtest::WriteFile((dir / "taken.wav").string(), "x");
    fileutils::UniqueFileCreator creator;
    std::set<std::string> given;
    struct Row {
        const char* name;
        bool avoidExisting;
        const char* expected;
    } rows[] = {
        {"a.wav", false, "a.wav"},
        {"a.wav", false, "a_2.wav"},
        {"A.wav", false, "A.wav"}, // names differ in letter case
        {"a.wav", true, "a_3.wav"},
        {"taken.wav", false, "taken.wav"}, // the disk is not asked
        {"taken.wav", true, "taken_2.wav"},
        {"noext", false, "noext"},
        {"noext", false, "noext_2"},
    };
    for (const Row& r : rows) {
        File file = In(dir, r.name);
        ASSERT_TRUE(creator.GetUnique(file, r.avoidExisting)) << r.name;
        EXPECT_EQ(file.NativePath(), (dir / r.expected).string());
        EXPECT_TRUE(given.insert(file.NativePath()).second) << "handed out twice: " << file.NativePath();
    }
    File empty;
    EXPECT_FALSE(creator.GetUnique(empty, false));
    creator.Reset();
    File again = In(dir, "a.wav");
    ASSERT_TRUE(creator.GetUnique(again, false));
    EXPECT_EQ(again.NativePath(), (dir / "a.wav").string());
}

TEST(PathUtils, FoldersAreMadeAndOnlyEmptyOnesRemoved)
{
    hvtest::TempDir dir;
    const auto path = [&](const std::string& name) { return zvcore::UTF8to16((dir / name).string()); };
    EXPECT_FALSE(pathutils::CreateADirectory(path("x/y/z"), false)); // parents missing
    EXPECT_TRUE(pathutils::CreateADirectory(path("x/y/z/"), true));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "x/y/z"));
    EXPECT_TRUE(pathutils::CreateADirectory(path("x/y/z"), false)); // there already
    hvtest::WriteFile((dir / "file").string(), "x");
    EXPECT_FALSE(pathutils::CreateADirectory(path("file"), true));
    EXPECT_FALSE(pathutils::CreateADirectory(u"", true));

    EXPECT_FALSE(pathutils::DeleteADirectory(path("x"))); // holds y
    EXPECT_TRUE(std::filesystem::exists(dir / "x/y/z"));
    EXPECT_FALSE(pathutils::DeleteADirectory(path("file")));
    EXPECT_TRUE(std::filesystem::exists(dir / "file"));
    std::filesystem::create_directory_symlink(dir / "x/y/z", dir / "link");
    EXPECT_FALSE(pathutils::DeleteADirectory(path("link")));
    EXPECT_TRUE(pathutils::DeleteADirectory(path("x/y/z/")));
    EXPECT_FALSE(std::filesystem::exists(dir / "x/y/z"));
}

// Trailing separators, hidden entries, deleting files and the application's temporary folders.

#include <gtest/gtest.h>

#include "TempFolders.h"
#include "hbe/AppConstants.h"
#include "hbe/FileUtils.h"
#include "hbe/PathUtils.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/UTF16String.h"

namespace {

using namespace hbe::pathutils;

// Both functions get the same original path, so neither sees the other's result. Adding changes
// nothing when a separator is already there, while removing takes one per call: "/tmp/a//" gives
// "/tmp/a/", and only a second call would give "/tmp/a".
TEST(PathUtils, TrailingSeparatorIsAddedOrRemovedOnce)
{
    struct Case {
        const char16_t* path;
        const char16_t* with;
        const char16_t* without;
    } cases[] = {
        {u"", u"", u""},                  // nothing to end
        {u"/tmp/a", u"/tmp/a/", u"/tmp/a"},
        {u"/tmp/a/", u"/tmp/a/", u"/tmp/a"},
        {u"/tmp/a//", u"/tmp/a//", u"/tmp/a/"}, // only one separator goes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddTrailingSlashIfNeeded(c.path), c.with) << zvcore::UTF16to8(c.path);
        EXPECT_EQ(RemoveTrailingSlash(c.path), c.without) << zvcore::UTF16to8(c.path);
    }
}

// The test creates none of these paths, so the answers must follow from the text alone. A dot
// counts only as the first character of the last name: "take." ends with one and is not hidden,
// and "/" has no name to look at.
TEST(PathUtils, HiddenEntriesBeginWithADot)
{
    struct Case {
        const char16_t* path;
        bool hidden;
    } cases[] = {
        {u"/home/user/.config", true},
        {u"/home/user/.config/", true}, // a folder's form
        {u".profile", true},
        {u"/home/user/take.wav", false},
        {u"/home/.user/take.wav", false}, // only the last name counts
        {u"/home/user/take.", false},
        {u"/", false},
        {u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsHidden(c.path), c.hidden) << zvcore::UTF16to8(c.path);
}

// TEST_F takes the suite's name from the fixture class, so this empty class gives the tests their
// own name on top of the shared folder setup.
class AppSpecificTempFolder : public hvtest::IsolatedFolders {};

TEST_F(AppSpecificTempFolder, VersionedFolderLiesInTheUnversionedOne)
{
    const zvcore::UTF16String unversioned = hbe::AppConstants::GetApplicationSpecificTempFolderUnversioned();
    // The strings are compared exactly. lexically_normal folds doubled separators without touching
    // the disk, and leaves no separator after the last name, so the closing one is added by hand.
    const zvcore::UTF16String expected =
        zvcore::UTF8to16((TempFolder() / "Orvane" / "Halvern").lexically_normal().string()) + u"/";
    EXPECT_EQ(unversioned, expected);
    // The version is asked for, not written out, so the check holds when it changes. The
    // unversioned folder's closing separator also divides it from the version.
    EXPECT_EQ(hbe::AppConstants::GetApplicationSpecificTempFolder(),
              unversioned + hbe::AppConstants::GetPrefsVersion() + u"/");
}

} // namespace

namespace {

TEST(FileUtils, DeleteAFileRemovesFilesAndLinksButNeverFolders)
{
    hvtest::TempDir dir;
    const auto file = hvtest::WriteFile(dir / "a.txt", "a");
    const auto target = hvtest::WriteFile(dir / "target.txt", "t");
    std::filesystem::create_symlink(target, dir / "link");
    std::filesystem::create_directory(dir / "folder");
    // This file is the witness for both folder checks below: it would be gone if a delete emptied
    // the folder, directly or through the link.
    hvtest::WriteFile(dir / "folder" / "inside.txt", "i");
    std::filesystem::create_directory_symlink(dir / "folder", dir / "folderlink");

    EXPECT_TRUE(hbe::fileutils::DeleteAFile(zvcore::filesupport::File(zvcore::UTF8to16(file.string()))));
    EXPECT_FALSE(std::filesystem::exists(file));
    // True therefore means that this call removed something, not merely that the path is now
    // absent.
    EXPECT_FALSE(hbe::fileutils::DeleteAFile(zvcore::UTF8to16(file.string()))); // gone already
    EXPECT_TRUE(hbe::fileutils::DeleteAFile(zvcore::UTF8to16((dir / "link").string())));
    EXPECT_TRUE(std::filesystem::exists(target)); // the link went, not what it pointed to
    EXPECT_FALSE(hbe::fileutils::DeleteAFile(zvcore::UTF8to16((dir / "folder").string())));
    EXPECT_TRUE(std::filesystem::exists(dir / "folder" / "inside.txt"));
    // A link to a folder is a link: it goes, the folder stays.
    EXPECT_TRUE(hbe::fileutils::DeleteAFile(zvcore::UTF8to16((dir / "folderlink").string())));
    EXPECT_TRUE(std::filesystem::exists(dir / "folder" / "inside.txt"));
    EXPECT_FALSE(hbe::fileutils::DeleteAFile(u""));
}

} // namespace

namespace {

// A name taken on disk gives the first free variant; nothing is made, and each call looks afresh.
TEST(FileUtils, EnsureFilenameIsUniqueGivesTheFirstFreeVariant)
{
    hvtest::TempDir dir;
    const auto in = [&](const char* name) { return zvcore::filesupport::File(zvcore::UTF8to16((dir / name).string())); };
    zvcore::filesupport::File free = in("~Song_AutoSaved.hvsx");
    // The File is passed by reference and takes the chosen name itself. A name that is already
    // free also counts as success and stays as it was.
    EXPECT_TRUE(hbe::fileutils::EnsureFilenameIsUnique(free));
    EXPECT_EQ(free.GetName(), u"~Song_AutoSaved.hvsx");
    EXPECT_FALSE(std::filesystem::exists(dir / "~Song_AutoSaved.hvsx"));

    hvtest::WriteFile(dir / "~Song_AutoSaved.hvsx", "taken");
    // With the plain name and "_2" both taken, the answer is "_3": numbering starts at 2, and the
    // number goes before the extension.
    hvtest::WriteFile(dir / "~Song_AutoSaved_2.hvsx", "taken");
    zvcore::filesupport::File taken = in("~Song_AutoSaved.hvsx");
    EXPECT_TRUE(hbe::fileutils::EnsureFilenameIsUnique(taken));
    EXPECT_EQ(taken.GetName(), u"~Song_AutoSaved_3.hvsx");
    // A new File is needed here, since the previous call left "taken" holding the "_3" name.
    zvcore::filesupport::File again = in("~Song_AutoSaved.hvsx");
    EXPECT_TRUE(hbe::fileutils::EnsureFilenameIsUnique(again));
    EXPECT_EQ(again.GetName(), u"~Song_AutoSaved_3.hvsx") << "no name is kept between calls";

    // A default-constructed File has no name to vary, so the call reports failure.
    zvcore::filesupport::File none;
    EXPECT_FALSE(hbe::fileutils::EnsureFilenameIsUnique(none));
}

} // namespace

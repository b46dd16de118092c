// Trailing separators and the application's temporary folders.

#include <gtest/gtest.h>

#include "TempFolders.h"
#include "hbe/AppConstants.h"
#include "hbe/PathUtils.h"
#include "zvcore/UTF16String.h"

namespace {

using namespace hbe::pathutils;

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

class AppSpecificTempFolder : public hvtest::IsolatedFolders {};

TEST_F(AppSpecificTempFolder, VersionedFolderLiesInTheUnversionedOne)
{
    const zvcore::UTF16String unversioned = hbe::AppConstants::GetApplicationSpecificTempFolderUnversioned();
    const zvcore::UTF16String expected =
        zvcore::UTF8to16((TempFolder() / "Orvane" / "Halvern").lexically_normal().string()) + u"/";
    EXPECT_EQ(unversioned, expected);
    EXPECT_EQ(hbe::AppConstants::GetApplicationSpecificTempFolder(),
              unversioned + hbe::AppConstants::GetPrefsVersion() + u"/");
}

} // namespace

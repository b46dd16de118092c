// The per-user fallback folder of session folders.

#include <filesystem>

#include <gtest/gtest.h>

#include "Multitrack/Document/MultitrackDocument.h"
#include "TempFolders.h"
#include "hbe/AppConstants.h"
#include "zvcore/UTF16String.h"

namespace {

namespace fs = std::filesystem;

// Gives the tests a documents folder of their own and turns the library's strings and folders into
// the standard library's types for comparing.
class UserDocumentsVersionDir : public hvtest::IsolatedFolders {
protected:
    static std::string Name(const zvcore::UTF16String& text) { return zvcore::UTF16to8(text); }
    static fs::path PathOf(const zvcore::filesupport::Dir& folder) { return fs::path(folder.NativePath()); }
};

TEST_F(UserDocumentsVersionDir, MakesTheThreeLevelsBelowTheDocumentsFolder)
{
    const fs::path expected = DocumentsDir() / Name(hbe::AppConstants::GetCompanyName()) /
                              Name(hbe::AppConstants::GetAppName()) / Name(hbe::AppConstants::GetPrefsVersion());
    const zvcore::filesupport::Dir folder = app::GetUserDocumentsVersionDir();
    // Both sides are resolved before comparing, so a link somewhere in the temporary path cannot
    // make one folder look like two.
    EXPECT_EQ(fs::weakly_canonical(PathOf(folder)), fs::weakly_canonical(expected));
    EXPECT_TRUE(fs::is_directory(expected));
    // Asked again, the levels that exist are kept.
    EXPECT_EQ(fs::weakly_canonical(PathOf(app::GetUserDocumentsVersionDir())), fs::weakly_canonical(expected));
}

// The function gives back the level at which it stopped: neither the parent above it nor the full
// path with the levels it never reached.
TEST_F(UserDocumentsVersionDir, ALevelThatCannotBeMadeEndsTheDescent)
{
    // A file holds the company level's name, so no folder can be made there.
    const fs::path company = hvtest::WriteFile(DocumentsDir() / Name(hbe::AppConstants::GetCompanyName()), "x");
    const zvcore::filesupport::Dir folder = app::GetUserDocumentsVersionDir();
    EXPECT_EQ(fs::weakly_canonical(PathOf(folder)), fs::weakly_canonical(company));
    // Something does have this name, but it is a file, and that does not count as an existing
    // folder.
    EXPECT_FALSE(folder.Exists());
    EXPECT_TRUE(fs::is_regular_file(company)) << "the file is left alone";
}

} // namespace

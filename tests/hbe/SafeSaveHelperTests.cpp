// Writing in place of a file, the folder-writable test and the module loader's refusals.

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "TempFolders.h"
#include "hbe/ModuleWrapper.h"
#include "hbe/PathUtils.h"
#include "hbe/utility/SafeSaveHelper.h"
#include "zvcore/filesupport/File.h"

namespace {

namespace fs = std::filesystem;
using zvcore::filesupport::Dir;
using zvcore::filesupport::File;

// Puts small files and folders into a temporary folder, runs a table of cases against one helper
// per test, and judges the outcome from what is on disk or what the call returns. U turns a
// filesystem path into the UTF-16 string from which File and Dir are made and which the module
// loader takes.
zvcore::UTF16String U(const fs::path& path) { return zvcore::UTF8to16(path.string()); }

TEST(SafeSaveHelper, OnlyAllDoneWithTruePutsTheFileInPlace)
{
    hvtest::TempDir dir;
    const fs::path target = hvtest::WriteFile(dir / "a.txt", "old");
    const struct {
        int ending; // 0 destroyed, 1 AllDone(false), 2 AllDone(true)
        const char* result;
    } cases[] = {{0, "old"}, {1, "old"}, {2, "new"}};
    for (const auto& c : cases) {
        hvtest::WriteFile(target, "old");
        {
            // The inner scope ends the helper's life before the checks below; for ending 0 its
            // destructor is all that ends the save.
            hbe::utility::SafeSaveHelper save(File(U(target)));
            const File written = save.GetWriteFile();
            EXPECT_EQ(written.Parent(), File(U(target)).Parent());
            hvtest::WriteFile(written.NativePath(), "new");
            if (c.ending) {
                save.AllDone(c.ending == 2);
                // For ending 1 the first call passed false, so if this one counted, the target
                // would read "new" instead of "old".
                save.AllDone(true); // nothing after the first
            }
        }
        EXPECT_EQ(hvtest::ReadFile(target), c.result) << c.ending;
        // One entry means the target alone is left; a forgotten working file would make it two.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
    }
}

TEST(PathUtils, AFolderIsWritableWhenItExistsAndMayTakeFiles)
{
    hvtest::TempDir dir;
    const fs::path file = hvtest::WriteFile(dir / "f", "");
    fs::create_directories(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const struct {
        fs::path folder;
        bool writable;
    } cases[] = {
        {dir.Path(), true},
        {dir / "missing", false},
        {file, false},                                   // a file is no folder
        {dir / "locked", ::geteuid() == 0},              // permissions do not stop the superuser
    };
    for (const auto& c : cases)
        EXPECT_EQ(hbe::pathutils::IsDirectoryWritable(Dir(U(c.folder))), c.writable) << c.folder;
    EXPECT_FALSE(hbe::pathutils::IsDirectoryWritable(Dir()));
    fs::permissions(dir / "locked", fs::perms::owner_all);
}

TEST(ModuleWrapper, LoadsOnlyLibrariesNamedByAbsolutePath)
{
    hvtest::TempDir dir;
    const fs::path text = hvtest::WriteFile(dir / "text.so", "not a library");
    // The C library can be found by its bare name through the loader's search path on Linux, so
    // its refusal comes from the path not being absolute.
    const zvcore::UTF16String paths[] = {u"", u"libc.so.6", u"./libc.so.6", U(dir / "missing.so"), U(text)};
    for (const zvcore::UTF16String& path : paths) {
        hbe::ModuleWrapper::Ptr module(nullptr);
        std::string why;
        EXPECT_FALSE(hbe::ModuleWrapper::Load(path, module, &why)) << zvcore::UTF16to8(path);
        EXPECT_FALSE(module);
        EXPECT_FALSE(why.empty());
    }
}

} // namespace

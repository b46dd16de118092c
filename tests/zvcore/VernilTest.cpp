/*
 * Checks text lookup, where the key carries its own default after the equals sign and @0, @1 stand
 * for arguments, and the loading of dictionaries from a folder. Without a localizer the default
 * text is filled; while a TableLocalizer lives, its table supplies the text instead.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "zvcore/config/Localizer.h"

namespace {

/// A localizer over a fixed table, installed while it lives.
class TableLocalizer : public zvcore::config::Localizer {
public:
    explicit TableLocalizer(std::map<std::string, zvcore::UTF16String> table) : table_(std::move(table)) {}
    zvcore::UTF16String GetLocalizedString(const char* key) const override
    {
        // Looked up by the entire string, default text included. A miss gives a question mark, so
        // it cannot pass for the default.
        const auto found = table_.find(key);
        return found == table_.end() ? u"?" : found->second;
    }
    void LoadDictionary(const zvcore::UTF16String& path) override { loaded.push_back(path); }

    std::vector<zvcore::UTF16String> loaded;

private:
    std::map<std::string, zvcore::UTF16String> table_;
};

} // namespace

TEST(Vernil, FillsTheBuiltInDefaultText)
{
    EXPECT_EQ(zvcore::Vernil("$$$/a/Saved=Saved @0 of @1", u"3", u"7"), u"Saved 3 of 7");
    EXPECT_EQ(zvcore::Vernil("$$$/a/Title=@0", zvcore::UTF16String(u"Left")), u"Left");
    EXPECT_EQ(zvcore::Vernil("$$$/a/Plain=No @0 here"), u"No @0 here") << "no arguments: the text as it is";
    // A placeholder without a matching argument stays in the text as written.
    EXPECT_EQ(zvcore::Vernil("$$$/a/Few=@0 @1 @2", u"x"), u"x @1 @2");
}

TEST(Vernil, ReadsTheInstalledLocalizer)
{
    // The translation names @1 before @0: numbers pick the argument, not its place in the
    // sentence, so 3 and 7 come out as 7 and 3.
    TableLocalizer localizer({{"$$$/a/Saved=Saved @0 of @1", u"@1 sind gesichert, @0 davon"}});
    EXPECT_EQ(zvcore::Vernil("$$$/a/Saved=Saved @0 of @1", u"3", u"7"), u"7 sind gesichert, 3 davon");
    const zvcore::UTF16String arguments[] = {u"a", u"b"};
    EXPECT_EQ(zvcore::Vernil("$$$/a/Saved=Saved @0 of @1", arguments, 2), u"b sind gesichert, a davon");
}

TEST(Localizer, HandsTheFoundationsOwnDictionariesToTheInstalledOne)
{
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's folders.
    const fs::path folder = fs::temp_directory_path() / ("zvdict-" + std::to_string(::getpid()));
    fs::create_directories(folder / "vdictionary_ZV_sub.dat");        // a folder: left out
    fs::create_directories(folder / "de_DE");
    // Only the first two qualify; the others fail by prefix, by extension or by lying in a
    // subfolder.
    for (const char* name : {"vdictionary_ZV_b.dat", "vdictionary_ZV_a.dat", "vdictionary_HV_de_DE.dat",
                             "vdictionary_ZV_c.txt", "de_DE/vdictionary_ZV_de.dat"})
        std::ofstream(folder / name) << "x";
    // Must exist before the load, which hands each path to the installed localizer. This one only
    // records paths, so the files' content does not matter.
    TableLocalizer localizer({});
    EXPECT_EQ(zvcore::config::Localizer::LoadZVDictionaries(zvcore::UTF8to16(folder.string())), 2u);
    // Sorted by name, although b was created before a.
    const std::vector<zvcore::UTF16String> expected{zvcore::UTF8to16((folder / "vdictionary_ZV_a.dat").string()),
                                                    zvcore::UTF8to16((folder / "vdictionary_ZV_b.dat").string())};
    EXPECT_EQ(localizer.loaded, expected);
    EXPECT_EQ(zvcore::config::Localizer::LoadZVDictionaries(u"/no/such/folder"), 0u);
    fs::remove_all(folder);
}

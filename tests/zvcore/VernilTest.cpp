#include <gtest/gtest.h>

#include <map>
#include <string>

#include "zvcore/config/Localizer.h"

namespace {

/// A localizer over a fixed table, installed while it lives.
class TableLocalizer : public zvcore::config::Localizer {
public:
    explicit TableLocalizer(std::map<std::string, zvcore::UTF16String> table) : table_(std::move(table)) {}
    zvcore::UTF16String GetLocalizedString(const char* key) const override
    {
        const auto found = table_.find(key);
        return found == table_.end() ? u"?" : found->second;
    }
    void LoadDictionary(const zvcore::UTF16String&) override {}

private:
    std::map<std::string, zvcore::UTF16String> table_;
};

} // namespace

TEST(Vernil, FillsTheBuiltInDefaultText)
{
    EXPECT_EQ(zvcore::Vernil("$$$/a/Saved=Saved @0 of @1", u"3", u"7"), u"Saved 3 of 7");
    EXPECT_EQ(zvcore::Vernil("$$$/a/Title=@0", zvcore::UTF16String(u"Left")), u"Left");
    EXPECT_EQ(zvcore::Vernil("$$$/a/Plain=No @0 here"), u"No @0 here") << "no arguments: the text as it is";
    EXPECT_EQ(zvcore::Vernil("$$$/a/Few=@0 @1 @2", u"x"), u"x @1 @2");
}

TEST(Vernil, ReadsTheInstalledLocalizer)
{
    TableLocalizer localizer({{"$$$/a/Saved=Saved @0 of @1", u"@1 sind gesichert, @0 davon"}});
    EXPECT_EQ(zvcore::Vernil("$$$/a/Saved=Saved @0 of @1", u"3", u"7"), u"7 sind gesichert, 3 davon");
    const zvcore::UTF16String arguments[] = {u"a", u"b"};
    EXPECT_EQ(zvcore::Vernil("$$$/a/Saved=Saved @0 of @1", arguments, 2), u"b sind gesichert, a davon");
}

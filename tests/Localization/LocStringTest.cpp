#include <atomic>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Localization/Dictionary/VernilDictionaryHolder.h"
#include "Localization/Dictionary/private/DictionaryImpl.h"
#include "Localization/LocString.h"
#include "Localization/Localizer.h"
#include "Localization/StringDictionaryInstance.h"
#include "FreshLocalization.h"
#include "zvcore/UTF16String.h"
#include "zvcore/config/Localizer.h"

namespace fs = std::filesystem;
using app::GetLocString;

namespace {

zvcore::UTF16String Path(const fs::path& p) { return zvcore::UTF8to16(p.string()); }

// A binary dictionary file with the given key/text pairs.
std::string BinaryDictionary(const std::vector<std::pair<std::string, std::u16string>>& entries)
{
    dorvix_private::DictionaryImpl d(true);
    for (const auto& [key, text] : entries)
        d.AddEntry(key.c_str(), text.data(), uint32_t(text.size()));
    std::ostringstream out;
    d.Save(out, true, nullptr);
    return out.str();
}

class LocString : public hvtest::FreshLocalization {
protected:
    bool Load(const std::string& name, const std::string& content)
    {
        return app::LoadLocalizedDictionary(Path(hvtest::WriteFile(TempFolder() / name, content)));
    }
};

} // namespace

TEST_F(LocString, KeyForms)
{
    ASSERT_TRUE(Load("de.txt", "/A/B=Hallo\n/Empty=\n/Plain=Schlicht\n"));
    struct Case {
        const char* key;
        const char16_t* text;
    } cases[] = {
        {"$$$/A/B=Hello", u"Hallo"},
        {"$$$/Other=Hello", u"Hello"},               // not held: the default text
        {"($$$/A/B=Hello)", u"Hallo"},               // the wrapping goes
        {"($$$/Other=Hello)", u"Hello"},
        {"($$$/Other=Hello", u"Hello"},              // no closing parenthesis
        {"(A=B)", u"B)"},                            // not "($$$/": looked up as it is
        {"$$$/Other", u"$$$/Other"},                 // no default text: the key itself
        {"$$$/Other=", u""},                         // empty default text
        {"$/A/B=Hello", u"Hello"},                   // one "$": never found in a dictionary
        {"$$/A/B=Hello", u"Hello"},
        {"/A/B=Hello", u"Hallo"},                    // the prefix is optional
        {"$$$/Other=Tom #{amp} Jerry", u"Tom & Jerry"},  // escapes take the dictionary's path
        {"$$$/Empty=Default", u"$$$/Empty=Default"},     // a held empty text gives the whole key
        {"$$$/Other=Saved @0 of @1", u"Saved @0 of @1"},
        {"$$$/Plain", u"Schlicht"},
        {"$$$/Other=caf\xC3\xA9", u"caf\u00E9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetLocString(c.key), c.text) << c.key;
    EXPECT_EQ(GetLocString(nullptr), u"");
}

TEST_F(LocString, DefaultTextsWithoutDictionary)
{
    EXPECT_EQ(GetLocString("$$$/A/B=Hello"), u"Hello");
    EXPECT_EQ(GetLocString("$$$/A/B=Tom #{amp} Jerry"), u"Tom & Jerry");
    EXPECT_EQ(GetLocString("$$$/A/B"), u"$$$/A/B");
}

TEST_F(LocString, AppNameReplacedEverywhere)
{
    EXPECT_EQ(app::GetLocStringWithAppName("$$$/A=@APPNAME opens. Quit @APPNAME?"),
              u"Halvern opens. Quit Halvern?");
    EXPECT_EQ(app::GetLocStringWithAppName("$$$/A=@APPNAM"), u"@APPNAM");
    EXPECT_EQ(app::GetLocStringWithAppName(nullptr), u"");
}

TEST_F(LocString, BinaryDictionaryAndEntryNumbers)
{
    ASSERT_TRUE(Load("de.dat", BinaryDictionary({{"/A/B", u"Hallo"}, {"/C", u"Zeh"}})));
    EXPECT_EQ(GetLocString("$$$/A/B=Hello"), u"Hallo");
    app::StringDictionaryInstance& holder = app::GetStringDictionaryInstance();
    EXPECT_EQ(holder.GetLocalizedStringByNumber(1), u"Zeh");
    EXPECT_EQ(holder.GetLocalizedStringByNumber(7), u"");
    zvcore::UTF16String text;
    EXPECT_FALSE(holder.TryGetLocalizedString("$$$/Nothing", text));
    EXPECT_TRUE(holder.TryGetLocalizedString("$$$/Nothing=", text));
    EXPECT_EQ(text, u"");
}

TEST_F(LocString, DictionariesAccumulateUntilReset)
{
    ASSERT_TRUE(Load("one.txt", "/A=eins\n"));
    ASSERT_TRUE(Load("two.txt", "/B=zwei\n"));
    EXPECT_EQ(GetLocString("$$$/A=one"), u"eins");
    EXPECT_EQ(GetLocString("$$$/B=two"), u"zwei");
    app::ResetStringDictionary(app::GetStringDictionaryInstance());
    EXPECT_EQ(GetLocString("$$$/A=one"), u"one");
}

TEST_F(LocString, FailedLoadDoesNotSpoilLaterLoads)
{
    EXPECT_FALSE(app::LoadLocalizedDictionary(u""));
    EXPECT_FALSE(app::LoadLocalizedDictionary(Path(TempFolder() / "missing.dat")));
    EXPECT_FALSE(app::LoadLocalizedDictionary(Path(TempFolder())));  // a folder
    EXPECT_TRUE(app::GetStringDictionaryInstance().Dictionary().IsLoaded());

    const std::string good = BinaryDictionary({{"/A", u"gut"}});
    EXPECT_FALSE(Load("damaged.dat", good.substr(0, good.size() - 2)));
    EXPECT_FALSE(Load("text.txt", "/B=\xFF\n"));  // does not convert: fails, does not throw
    EXPECT_TRUE(Load("good.dat", good));
    EXPECT_EQ(GetLocString("$$$/A=bad"), u"gut");
    EXPECT_FALSE(app::GetStringDictionaryInstance().Dictionary().IsLoaded());
}

TEST_F(LocString, ModuleLocalizerIsTheFoundationsLocalizer)
{
    ASSERT_TRUE(Load("de.txt", "/A=Hallo\n"));
    const fs::path later = hvtest::WriteFile(TempFolder() / "later.txt", "/B=Welt\n");
    zvcore::config::Localizer* before = zvcore::config::Localizer::Get();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->GetLocalizedString("$$$/A=Hello"), u"Hello");  // the built-in one
    {
        app::Localizer localizer;
        zvcore::config::Localizer* installed = zvcore::config::Localizer::Get();
        EXPECT_EQ(installed, &localizer);
        EXPECT_EQ(installed->GetLocalizedString("$$$/A=Hello"), u"Hallo");
        installed->LoadDictionary(u"");
        installed->LoadDictionary(Path(TempFolder() / "missing.txt"));
        installed->LoadDictionary(Path(later));
        EXPECT_EQ(installed->GetLocalizedString("($$$/B=World)"), u"Welt");
    }
    EXPECT_EQ(zvcore::config::Localizer::Get(), before);
}

TEST_F(LocString, FoundationTextsWithArgumentsReadTheSameDictionary)
{
    ASSERT_TRUE(Load("de.txt", "/A/Title=Kanal @0: @1\n"));
    const char* key = "$$$/A/Title=@0: @1";
    app::Localizer localizer;
    EXPECT_EQ(GetLocString(key), u"Kanal @0: @1");
    EXPECT_EQ(zvcore::Vernil(key, u"3", u"Center"), u"Kanal 3: Center");
    EXPECT_EQ(zvcore::Vernil("$$$/A/Other=@0 (@1)", u"Name", u""), u"Name ()") << "not held: the default text";
}

TEST_F(LocString, LookupsFromWorkerThreadsWhileDictionariesLoad)
{
    const std::string first = BinaryDictionary({{"/A", u"eins"}});
    const std::string second = BinaryDictionary({{"/A", u"uno"}, {"/B", u"due"}});
    std::atomic<bool> bad{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&bad] {
            for (int i = 0; i < 2000; ++i) {
                const zvcore::UTF16String a = GetLocString("$$$/A=one");
                const zvcore::UTF16String b = app::GetLocStringWithAppName("($$$/B=@APPNAME two)");
                if ((a != u"one" && a != u"eins" && a != u"uno") || (b != u"Halvern two" && b != u"due"))
                    bad = true;
            }
        });
    }
    for (int round = 0; round < 20; ++round) {
        EXPECT_TRUE(Load("first.dat", first));
        EXPECT_TRUE(Load("second.dat", second));
        app::ResetStringDictionary(app::GetStringDictionaryInstance());
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_FALSE(bad);
}

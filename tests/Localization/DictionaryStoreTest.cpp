#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Localization/Dictionary/HSErrException.h"
#include "Localization/Dictionary/StringImpl.h"
#include "Localization/Dictionary/VernilDictionaryHolder.h"
#include "Localization/Dictionary/private/DictionaryImpl.h"
#include "Localization/Dictionary/private/DictionaryRegistry.h"
#include "zvcore/UTF16String.h"

using dorvix_private::DictionaryImpl;
using dorvix_private::StringImpl;

namespace {

std::u16string Text(const DictionaryImpl& d, const char* key, const uint32_t* encoding = nullptr)
{
    return std::u16string(d.GetString(key, encoding).View());
}

uint32_t Add(DictionaryImpl& d, const char* key, std::u16string_view value)
{
    return d.AddEntry(key, value.data(), uint32_t(value.size()));
}

// Restores "no default dictionary" whatever a test did.
struct DefaultGuard {
    ~DefaultGuard() { DictionaryImpl::SetDefaultDictionary(nullptr); }
};

} // namespace

TEST(DictionaryStore, DefaultTextWhenNothingHoldsTheKey)
{
    DictionaryImpl d;
    struct Case {
        const char* key;
        const char16_t* text;
    } cases[] = {
        {"$$$/A/B=Fallback", u"Fallback"},
        {"$$$/A/B=Tom #{amp} Jerry", u"Tom & Jerry"},
        {"$$$/A/B=Caf\xC3\xA9 \xE2\x80\x94 ok", u"Caf\u00E9 \u2014 ok"},  // UTF-8, not byte by byte
        {"$$$/A/B=Latin \xE9", u"Latin \u00E9"},                         // not UTF-8: widened
        {"$$$/A/B=Saved @0", u"Saved @0"},
        {"$$$/A/B=", u""},
        {"$$$/A/B", u""},
        {"$$/A=x", u""},  // bad prefix
        {"", u""},
        {nullptr, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(d, c.key), std::u16string_view(c.text)) << (c.key ? c.key : "(null)");
    const uint32_t utf8 = 1;
    EXPECT_EQ(Text(d, "$$$/A/B=\xC3\xA9#{lt}", &utf8), u"\u00E9<");
    EXPECT_THROW(d.GetString("$$$/A/B=\xFF", &utf8), HSErrException);
}

TEST(DictionaryStore, LooksUpOwnThenDefaultThenDefaultText)
{
    DefaultGuard guard;
    for (bool arrayMode : {false, true}) {
        DictionaryImpl fallback(true);
        ASSERT_NE(Add(fallback, "/Only/Default", u"from default"), DictionaryImpl::kNotFound);
        Add(fallback, "/Both", u"default's");
        DictionaryImpl::SetDefaultDictionary(&fallback);

        DictionaryImpl d(arrayMode);
        d.ParseLine(u"\"$$$/Both=own\"");
        d.ParseLine(u"\"$$$/Own=mine\"");
        EXPECT_EQ(Text(d, "$$$/Both=x"), u"own");
        EXPECT_EQ(Text(d, "/Own"), u"mine");  // no prefix: the same key
        EXPECT_EQ(Text(d, "$$$/Only/Default=x"), u"from default");
        EXPECT_FALSE(d.Contains("$$$/Only/Default"));
        EXPECT_TRUE(d.Contains("$$$/Own=whatever"));
        EXPECT_FALSE(d.Contains("$$/Own"));
        EXPECT_EQ(Text(d, "$$$/Nowhere=text"), u"text");
        EXPECT_EQ(std::u16string(d.GetStringByNumber(0).View()), arrayMode ? u"own" : u"from default");
        EXPECT_EQ(std::u16string(d.GetStringByNumber(7).View()), u"");

        const char16_t* text = nullptr;
        uint32_t length = 0;
        ASSERT_TRUE(d.GetStringPointer("$$$/Only/Default=x", text, length));
        EXPECT_EQ(std::u16string_view(text, length), u"from default");
        EXPECT_FALSE(d.GetStringPointer("$$$/Nowhere=text", text, length));  // no default text
        DictionaryImpl::SetDefaultDictionary(nullptr);
    }
}

TEST(DictionaryStore, DestroyedDefaultLeavesNoDefault)
{
    DefaultGuard guard;
    DictionaryImpl d;
    {
        auto fallback = std::make_unique<DictionaryImpl>(true);
        Add(*fallback, "/K", u"v");
        DictionaryImpl::SetDefaultDictionary(fallback.get());
        EXPECT_EQ(Text(d, "/K=def"), u"v");
    }
    EXPECT_EQ(DictionaryImpl::GetDefaultDictionary(), nullptr);
    EXPECT_EQ(Text(d, "/K=def"), u"def");
    EXPECT_EQ(std::u16string(d.GetStringByNumber(0).View()), u"");
}

TEST(DictionaryStore, DoubleAddKeepsOneNumberAndTheSecondValue)
{
    DictionaryImpl d(true);
    const uint32_t first = Add(d, "$$$/A=ignored", u"short");
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(Add(d, "/A", u"a much longer value"), first);
    EXPECT_EQ(Text(d, "/A"), u"a much longer value");
    EXPECT_EQ(Add(d, "/A", u"tiny"), first);  // shorter: in place
    EXPECT_EQ(Text(d, "/A"), u"tiny");
    EXPECT_EQ(d.Array().EntryCount(), 1u);
    EXPECT_EQ(Add(d, "/B", u"b"), 1u);

    // Text lines in array mode follow the same rule.
    d.ParseLine(u"\"$$$/B=bee\"");
    EXPECT_EQ(d.Array().EntryCount(), 2u);
    EXPECT_EQ(Text(d, "/B"), u"bee");

    EXPECT_EQ(Add(d, "$$/C", u"x"), DictionaryImpl::kNotFound);
    EXPECT_EQ(Add(d, "$$$", u"x"), DictionaryImpl::kNotFound);
    DictionaryImpl table;
    EXPECT_EQ(Add(table, "/A", u"x"), DictionaryImpl::kNotFound);  // entry-table mode

    // In the entry table the newer entry replaces the older one.
    table.ParseLine(u"/A=one");
    table.ParseLine(u"/A=two");
    EXPECT_EQ(Text(table, "/A"), u"two");
    std::ostringstream out;
    table.WriteTextLines(out);
    EXPECT_EQ(out.str().size(), std::u16string(u"\"/A=two\"\r\n").size() * 2);
}

TEST(DictionaryStore, ManyAdditionsSpanChunks)
{
    DictionaryImpl d(true);
    for (int i = 0; i < 1000; ++i) {
        const std::string key = "$$$/Chunk/Entry" + std::to_string(i);
        ASSERT_EQ(Add(d, key.c_str(), zvcore::UTF8to16(std::to_string(i))), uint32_t(i));
    }
    EXPECT_EQ(d.Array().Chunks().size(), 10u);
    for (int i : {0, 99, 100, 555, 999}) {
        const std::string key = "/Chunk/Entry" + std::to_string(i);
        EXPECT_EQ(Text(d, key.c_str()), zvcore::UTF8to16(std::to_string(i)));
        EXPECT_EQ(std::u16string(d.GetStringByNumber(uint32_t(i)).View()), zvcore::UTF8to16(std::to_string(i)));
    }
}

TEST(DictionaryStore, RemoveEntryAndEnumeration)
{
    DictionaryImpl d(true);
    Add(d, "/A", u"a");
    Add(d, "/B", u"b");
    Add(d, "/C", u"c");
    EXPECT_EQ(d.RemoveEntry("/B"), 1u);
    EXPECT_EQ(d.RemoveEntry("/B"), DictionaryImpl::kNotFound);
    EXPECT_FALSE(d.Contains("/B"));
    EXPECT_EQ(Text(d, "/B=gone"), u"gone");
    EXPECT_EQ(d.Array().LiveCount(), 2u);
    EXPECT_EQ(d.Array().EntryCount(), 3u);
    EXPECT_EQ(Add(d, "/B", u"new"), 3u);  // numbers are never reused

    std::vector<std::string> keys;
    while (d.NextEntry())
        keys.push_back(d.GetCurrentKey());
    EXPECT_EQ(keys, (std::vector<std::string>{"/A", "/C", "/B"}));
    EXPECT_TRUE(d.NextEntry());  // starts again
    char small[2];
    EXPECT_FALSE(d.CopyCurrentKey(small, sizeof small, false));
    EXPECT_THROW(d.CopyCurrentKey(small, sizeof small, true), HSErrException);
    char buf[3];
    EXPECT_TRUE(d.CopyCurrentKey(buf, sizeof buf, true));
    EXPECT_STREQ(buf, "/A");
}

TEST(DictionaryStore, SecondaryTexts)
{
    DictionaryImpl d(true);
    const std::u16string_view tip = u"tip";
    EXPECT_EQ(d.AddEntry("/A", u"a", 1, tip.data(), 3), 0u);
    d.AddEntry("/B", u"b", 1);
    EXPECT_EQ(std::u16string(d.GetSecondaryTextByKey("/A").View()), u"tip");
    EXPECT_EQ(std::u16string(d.GetSecondaryTextByNumber(0).View()), u"tip");
    d.AddEntry("/A", u"a", 1, u"longer tip", 10);
    EXPECT_EQ(std::u16string(d.GetSecondaryTextByKey("/A").View()), u"longer tip");
    d.AddEntry("/B", u"b", 1, u"dropped", 7);  // the chunk has some, /B has none
    EXPECT_EQ(std::u16string(d.GetSecondaryTextByKey("/B").View()), u"");
    DictionaryImpl table;
    EXPECT_TRUE(table.GetSecondaryTextByNumber(0).IsEmpty());
}

TEST(DictionaryStore, CopiesShareTheArrayStoreOnly)
{
    DictionaryImpl table;
    table.ParseLine(u"/A=a");
    EXPECT_FALSE(DictionaryImpl::CreateCopy(table)->Contains("/A"));

    DictionaryImpl array(true);
    EXPECT_FALSE(array.SetLocaleName(""));
    EXPECT_TRUE(array.SetLocaleName("fr_FR"));
    EXPECT_FALSE(table.SetLocaleName("fr_FR"));
    Add(array, "/A", u"a");
    auto copy = DictionaryImpl::CreateCopy(array);
    EXPECT_TRUE(copy->IsArrayMode());
    EXPECT_EQ(copy->StoreVersion(), 7);
    EXPECT_EQ(std::u16string(copy->GetLocaleName().View()), u"fr_FR");
    EXPECT_EQ(Text(*copy, "/A"), u"a");
    Add(array, "/B", u"b");  // the store is shared
    EXPECT_EQ(Text(*copy, "/B"), u"b");
    EXPECT_TRUE(table.GetLocaleName().IsEmpty());
}

TEST(DictionaryRegistry, DictionariesByNumber)
{
    DefaultGuard guard;
    std::istringstream in("/Reg/A=registered\n");
    EXPECT_TRUE(dorvix_private::DictionaryRegistry::LoadIntoRegistry(in, 42));
    EXPECT_EQ(&dorvix_private::DictionaryRegistry::GetOrCreate(42), &dorvix_private::DictionaryRegistry::GetOrCreate(42));
    EXPECT_EQ(std::u16string(app::VernilStringHolder::CreateFromDictionaryKey("$$$/Reg/A=x", 42).String().View()),
              u"registered");
    EXPECT_EQ(std::u16string(app::VernilStringHolder::CreateFromDictionaryKey("$$$/Reg/B=x", 42).String().View()), u"x");
    EXPECT_TRUE(app::VernilStringHolder::CreateFromDictionaryNumber(0, 42).IsEmpty());  // entry table

    dorvix_private::DictionaryRegistry::SetDefaultDictionary(42);
    DictionaryImpl d;
    EXPECT_EQ(Text(d, "/Reg/A"), u"registered");
}

TEST(DictionaryRegistry, ReportsEachLoadOnItsOwn)
{
    std::istringstream bad("\"$$/A=x\"\n"), good("/Reg/C=c\n");
    EXPECT_FALSE(dorvix_private::DictionaryRegistry::LoadIntoRegistry(bad, 43));
    EXPECT_TRUE(dorvix_private::DictionaryRegistry::LoadIntoRegistry(good, 43));
    EXPECT_FALSE(dorvix_private::DictionaryRegistry::GetOrCreate(43).IsLoaded());  // never set again
}

TEST(VernilDictionaryHolder, WhatTheLocalisationCodeUses)
{
    auto holder = app::VernilDictionaryHolder::Create();
    EXPECT_TRUE(holder->IsLoaded());
    std::istringstream in("\"$$$/A/B=Hallo\"\r\n\"$$$/A/Empty=\"\r\n");
    holder->LoadFromStream(in);
    EXPECT_TRUE(holder->IsLoaded());
    EXPECT_TRUE(holder->Contains("$$$/A/B=Hello"));
    app::VernilStringHolder s = holder->GetString("$$$/A/B=Hello");
    ASSERT_EQ(s.GetLengthWithTerminator(), 6u);
    char16_t buf[6];
    s.CopyTo(buf, 6, false);
    EXPECT_EQ(std::u16string(buf), u"Hallo");
    EXPECT_TRUE(holder->Contains("$$$/A/Empty"));
    EXPECT_TRUE(holder->GetString("$$$/A/Empty=x").IsEmpty());  // held with an empty text
    EXPECT_TRUE(holder->GetStringByNumber(0).IsEmpty());
    EXPECT_TRUE(holder->GetLocaleName().IsEmpty());

    auto array = app::VernilDictionaryHolder::Create(true);
    array->Dictionary().AddEntry("/X", u"x", 1);
    auto copy = app::VernilDictionaryHolder::CreateCopy(*array);
    EXPECT_TRUE(copy->Contains("/X"));
    auto other = app::VernilDictionaryHolder::Create();
    other->Assign(*array);
    const char16_t* text = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(other->GetStringPointerByNumber(0, text, length));
    EXPECT_EQ(std::u16string_view(text, length), u"x");

    std::istringstream bad("\"$$/A=x\"\n");
    holder->LoadFromStream(bad);
    std::istringstream good("\"$$$/C=c\"\n");
    holder->LoadFromStream(good);
    EXPECT_FALSE(holder->IsLoaded());  // never set again
}

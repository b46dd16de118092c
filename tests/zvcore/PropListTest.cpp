/*
 * Checks a typed, ordered key-value list in memory, its XML text form and its files. EveryType
 * builds one list of awkward values, which the round-trip tests write out, read back and hand to
 * ExpectExactlyAlike, because list equality leaves out some differences. Other tests cover exact
 * number conversion, ownership of sub-lists, and refusal of damaged text or unsuitable files. A
 * thread through them is that a failed read leaves its target as it was, which is why targets are
 * filled with marker values first.
 */
#include <sys/stat.h>

#include <bit>
#include <filesystem>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <xercesc/util/PlatformUtils.hpp>

#include "TempFolders.h"
#include "WatchedFifo.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/proplist/PropListUtils.h"

using namespace zvcore;
using namespace zvcore::proplist;
using namespace zvcore::proplist::utils;

namespace {

// Building from bits gives control over a NaN's sign and payload, which ordinary arithmetic does
// not promise to keep.
float FloatBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }
double DoubleBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

/// One list holding every type, with the values that are hardest to carry through text.
PropList EveryType()
{
    PropList p;
    p.SetValue("bool", true);
    p.SetValue("u16", std::uint16_t(65535));
    p.SetValue("i32", std::numeric_limits<std::int32_t>::min());
    p.SetValue("u32", std::numeric_limits<std::uint32_t>::max());
    p.SetValue("i64", std::numeric_limits<std::int64_t>::min());
    p.SetValue("u64", std::numeric_limits<std::uint64_t>::max());
    p.SetValue("float", 1.05f);
    // The sum is not the double nearest 0.3; it takes 17 significant digits, 0.30000000000000004,
    // to read back as the same value.
    p.SetValue("double", 0.1 + 0.2);
    // Holds what XML text treats specially: markup characters, the sequence ]]> that may not stand
    // bare, and a carriage return, which a parser turns into a line feed unless it is escaped. The
    // note sign takes a surrogate pair in UTF-16.
    p.SetValue("ustr", u"caf\u00e9 \U0001F3B5 <&> \"q\" ]]> tab\there\r\nline");
    // Half a surrogate pair has no valid UTF-8 form, so it cannot be written as plain XML text.
    p.SetValue("ustr lone surrogate", UTF16String(u"a\xD800z"));
    // The explicit length keeps the text going past the zero unit; without it the string would end
    // after the a. XML 1.0 allows neither that unit nor the control character, even escaped.
    p.SetValue("ustr nul", UTF16String(u"a\0b\x01", 4));
    p.SetValue("str", std::string("\xE6\x97\xA5\xE6\x9C\xAC & <x>"));
    // These bytes are not valid UTF-8, and the length of 4 keeps the zero byte and the one after
    // it.
    p.SetValue("str raw bytes", std::string("\xFF\xFE\x00\x80", 4));
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<std::uint8_t>(i);
    p.SetValue("data", all);
    // Empty values have to come back as present and of their own type, not as missing.
    p.SetValue("data empty", PropList::Bytes());
    p.SetValue("empty ustr", UTF16String());
    p.SetValue("empty str", std::string());

    p.SetValue("float nan", FloatBits(0x7fc00001));
    p.SetValue("float -nan", FloatBits(0xffa00000)); // signalling, negative
    p.SetValue("float inf", std::numeric_limits<float>::infinity());
    // Equal to +0 under ==, so a lost sign shows only in the comparison of bits.
    p.SetValue("float -0", -0.0f);
    p.SetValue("float denormal", std::numeric_limits<float>::denorm_min());
    p.SetValue("double nan", DoubleBits(0x7ff8000000000123ull));
    p.SetValue("double -inf", -std::numeric_limits<double>::infinity());
    p.SetValue("double max", std::numeric_limits<double>::max());
    p.SetValue("double -0", -0.0);

    // The items repeat the hard cases inside an array, and an empty item at the end must still be
    // counted.
    p.SetValue("ustr[]", std::vector<UTF16String>{u"one", UTF16String(u"\xDC00"), u""});
    p.SetValue("str[]", std::vector<std::string>{"a", std::string("\x01", 1), ""});
    p.SetValue("bool[]", std::vector<bool>{true, false, true});
    p.SetValue("u16[]", std::vector<std::uint16_t>{0, 1, 65535});
    p.SetValue("i32[]", std::vector<std::int32_t>{1337, -1338});
    p.SetValue("u32[]", std::vector<std::uint32_t>{0, 4294967295u});
    p.SetValue("i64[]", std::vector<std::int64_t>{-1, std::numeric_limits<std::int64_t>::max()});
    p.SetValue("u64[]", std::vector<std::uint64_t>{18446744073709551615ull});
    // The first item is a signalling NaN, the last the largest finite float.
    p.SetValue("float[]", std::vector<float>{FloatBits(0x7f800001), -0.0f, 3.4028235e38f});
    p.SetValue("double[]", std::vector<double>{std::nan(""), 5e-324});
    p.SetValue("empty i32[]", std::vector<std::int32_t>());

    // Keys of any bytes.
    p.SetValue("\xC3\xA9t\xC3\xA9 \xE6\x97\xA5", 1);
    // An empty key is a key like others and must be told apart from a missing one.
    p.SetValue("", 2);
    p.SetValue(std::string("ctl\x01key", 7), 3);
    p.SetValue("bad\xFFutf8", 4);
    p.SetValue("quote\" & <tab>\t\n", 5);

    // The parent owns the sub-list and hands out a pointer to fill it in place. The nesting goes
    // two levels down, with one empty list on the way.
    PropList* sub = p.NewSubList("sub");
    sub->SetValue("Name", u"Fade in");
    sub->NewSubList("empty");
    sub->NewSubList("deeper")->SetValue("x", 1.5);
    return p;
}

/// Equal, and also alike bit for bit where == cannot tell (NaN payloads, the sign of zero).
void ExpectExactlyAlike(const PropList& a, const PropList& b)
{
    // Covers keys, types and values at all depths; the checks below add what this comparison lets
    // through.
    EXPECT_TRUE(a == b);
    for (const char* key : {"float nan", "float -nan", "float -0"}) {
        float x = 0, y = 0;
        // A failed ASSERT leaves this helper only; the calling test goes on after it.
        ASSERT_TRUE(a.GetValue(key, x) && b.GetValue(key, y)) << key;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y)) << key;
    }
    for (const char* key : {"double nan", "double -0"}) {
        double x = 0, y = 0;
        ASSERT_TRUE(a.GetValue(key, x) && b.GetValue(key, y)) << key;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(x), std::bit_cast<std::uint64_t>(y)) << key;
    }
    std::vector<float> fa, fb;
    ASSERT_TRUE(a.GetValue("float[]", fa) && b.GetValue("float[]", fb));
    // Has to stop here on a mismatch, as the loop indexes both arrays by the first one's size.
    ASSERT_EQ(fa.size(), fb.size());
    for (size_t i = 0; i < fa.size(); ++i)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(fa[i]), std::bit_cast<std::uint32_t>(fb[i]));
    // Compared apart because list equality ignores the order of names.
    std::vector<std::string> na, nb;
    a.GetPropertyNames(na);
    b.GetPropertyNames(nb);
    EXPECT_EQ(na, nb); // the order survives too
}

} // namespace

TEST(PropList, ValuesAreTyped)
{
    PropList p;
    EXPECT_TRUE(p.IsEmpty());
    p.SetValue("Version", 1.05f);
    p.SetValue("Name", u"x");
    // A plain int is stored as a 32-bit integer.
    p.SetValue("Count", 7);

    float f = 0;
    EXPECT_TRUE(p.GetValue("Version", f));
    EXPECT_EQ(f, 1.05f);
    std::string narrow = "kept";
    EXPECT_FALSE(p.GetValue("Name", narrow)); // UTF-16 text is not 8-bit text
    EXPECT_EQ(narrow, "kept");
    bool flag = true;
    EXPECT_FALSE(p.GetValue("Count", flag)); // a number is no bool
    EXPECT_TRUE(flag);
    EXPECT_FALSE(p.GetValue("missing", f));

    EXPECT_EQ(p.GetPropertyType("Version"), kPropertyType_Float);
    EXPECT_EQ(p.GetPropertyType("Name"), kPropertyType_UTF16String);
    EXPECT_EQ(p.GetPropertyType("Count"), kPropertyType_Int32);
    EXPECT_EQ(p.GetPropertyType("missing"), kPropertyType_None);
    // A const char* converts to bool in preference to std::string, because a built-in conversion
    // beats a user-defined one, so a literal needs handling of its own.
    p.SetValue("narrow", "text"); // a string literal is 8-bit text, not a bool
    EXPECT_EQ(p.GetPropertyType("narrow"), kPropertyType_String);
    EXPECT_EQ(p.NewSubList("sub") != nullptr, true);
    EXPECT_EQ(p.GetPropertyType("sub"), kPropertyType_PropList);
    // Pins the number itself, so adding or reordering types before this one shows up here.
    EXPECT_EQ(static_cast<int>(kPropertyType_PropList), 11);
}

// A number reads as any numeric type that holds it exactly, as a list that went through a form of
// fewer types (64-bit integers and doubles) is read back; a number it would change reads as nothing.
TEST(PropList, NumbersReadAsAnyTypeThatHoldsThemExactly)
{
    PropList p;
    p.SetValue("i64", std::int64_t(7));
    p.SetValue("big", std::int64_t(1) << 40);
    p.SetValue("negative", std::int64_t(-3));
    p.SetValue("half", 0.5);
    p.SetValue("third", 1.0 / 3.0);
    p.SetValue("whole", 12.0);
    p.SetValue("float", 1.05f);
    p.SetValue("huge", 1e300);
    p.SetValue("nan", std::numeric_limits<double>::quiet_NaN());
    // Needs 61 significant bits, while a float holds 24 and a double 53.
    p.SetValue("odd", (std::uint64_t(1) << 60) + 1);
    p.SetValue("flag", true);
    p.SetValue("doubles", std::vector<double>{0.25, 2.0});
    p.SetValue("inexact", std::vector<double>{0.25, 0.1});

    std::uint32_t u32 = 0;
    EXPECT_TRUE(p.GetValue("i64", u32) && u32 == 7u);        // a count through the JSON form
    std::int32_t i32 = 0;
    EXPECT_TRUE(p.GetValue("whole", i32) && i32 == 12);      // a whole double
    std::int64_t i64 = 0;
    EXPECT_FALSE(p.GetValue("float", i64));                  // 1.05 is not whole
    float f = 0;
    EXPECT_TRUE(p.GetValue("half", f) && f == 0.5f);         // a float weight through the JSON form
    double d = 0;
    EXPECT_TRUE(p.GetValue("float", d) && d == double(1.05f)); // every float is a double
    EXPECT_TRUE(p.GetValue("nan", f) && std::isnan(f));
    std::vector<float> floats;
    EXPECT_TRUE(p.GetValue("doubles", floats) && floats == (std::vector<float>{0.25f, 2.0f}));

    // What would change the value leaves the argument alone.
    const struct {
        const char* key;
        int kind; // 0 u32, 1 u16, 2 float, 3 int64
    } refused[] = {
        {"big", 0},      // out of range
        {"negative", 0}, // no sign in an unsigned type
        {"negative", 1},
        {"third", 2},    // not exact as a float
        {"huge", 2},     // beyond a float's range
        {"odd", 2},      // more bits than a float holds
        {"huge", 3},     // beyond 64 bits
        {"flag", 3},     // a bool is no number
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.key);
        // One marker for each target type. All four are checked after each attempt, so a value
        // written despite the refusal is noticed.
        std::uint32_t a = 99;
        std::uint16_t b = 99;
        float x = 99;
        std::int64_t y = 99;
        // The kind picks the variable passed, and the variable's type picks the overload under
        // test.
        const bool read = c.kind == 0 ? p.GetValue(c.key, a) : c.kind == 1 ? p.GetValue(c.key, b)
                                     : c.kind == 2 ? p.GetValue(c.key, x) : p.GetValue(c.key, y);
        EXPECT_FALSE(read);
        EXPECT_TRUE(a == 99u && b == 99u && x == 99.0f && y == 99);
    }
    // The first element, 0.25, would convert exactly, yet the array must not be changed in part
    // before 0.1 is refused.
    std::vector<float> kept{9.0f};
    EXPECT_FALSE(p.GetValue("inexact", kept)); // one inexact element refuses the array
    EXPECT_EQ(kept, std::vector<float>{9.0f});
}

TEST(PropList, KeepsTheOrderOfNamesAndReplacesInPlace)
{
    PropList p;
    p.SetValue("b", 1);
    p.SetValue("a", 2);
    p.SetValue("c", 3);
    p.SetValue("a", u"now text"); // replaced: same place, new type
    // The old entry must be gone afterwards: the call replaces the contents of the vector and does
    // not append to them.
    std::vector<std::string> names{"stale"};
    p.GetPropertyNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(p.GetPropertyType("a"), kPropertyType_UTF16String);

    EXPECT_TRUE(p.RemoveValue("b"));
    EXPECT_FALSE(p.RemoveValue("b"));
    p.GetPropertyNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "c"}));
    int c = 0;
    // With b removed from the front, the entries behind it have moved up and must still be found
    // by name.
    EXPECT_TRUE(p.GetValue("c", c));
    EXPECT_EQ(c, 3);
    p.Clear();
    EXPECT_TRUE(p.IsEmpty());
    EXPECT_FALSE(p.HasProperty("c"));
}

TEST(PropList, SubListsAreOwnedAndCopiedDeeply)
{
    PropList p;
    EXPECT_EQ(p.GetSubList("none"), nullptr);
    PropList* sub = p.NewSubList("S");
    sub->SetValue("x", 1);
    EXPECT_EQ(p.GetSubList("S"), sub);
    p.SetValue("plain", 2);
    EXPECT_EQ(p.GetSubList("plain"), nullptr); // not a sub-list

    // Copied before the change to 99, so the copy must still read 1; a shared sub-list would read
    // 99.
    PropList copy(p);
    sub->SetValue("x", 99);
    int x = 0;
    ASSERT_NE(copy.GetSubList("S"), nullptr);
    EXPECT_TRUE(copy.GetSubList("S")->GetValue("x", x));
    EXPECT_EQ(x, 1);
    EXPECT_TRUE(p != copy);

    // A new sub-list under a used key starts empty.
    PropList* fresh = p.NewSubList("S");
    EXPECT_TRUE(fresh->IsEmpty());
    PropList assigned;
    assigned = copy;
    EXPECT_TRUE(assigned == copy);
    PropList moved(std::move(assigned));
    EXPECT_TRUE(moved == copy);
    EXPECT_TRUE(assigned.IsEmpty()); // NOLINT: a moved-from list is empty and usable
}

TEST(PropList, Equality)
{
    PropList p1, p2, p3;
    EXPECT_TRUE(p1 == p2); // empty lists
    p1.SetValue("A", 0.5f);
    p1.SetValue("B", 1337);
    // The keys go in the other way round, which equality must not mind, though GetPropertyNames
    // would tell the lists apart.
    p2.SetValue("B", 1337); // other order, same content
    p2.SetValue("A", 0.5f);
    EXPECT_TRUE(p1 == p2 && p2 == p1 && !(p1 != p2));

    p3.SetValue("C", 0.5f); // the same values under other keys
    p3.SetValue("D", 1337);
    EXPECT_TRUE(p1 != p3 && p3 != p1);

    PropList typed;
    // The literal without an f is a double; the number is the same as in p1, but the stored type
    // differs.
    typed.SetValue("A", 0.5);
    typed.SetValue("B", 1337);
    EXPECT_TRUE(p1 != typed); // double 0.5 is not float 0.5

    PropList a1, a2;
    std::vector<std::int32_t> a = {1337, 1338}, b = a;
    a1.SetValue("K", a);
    a2.SetValue("K", b);
    EXPECT_TRUE(a1 == a2);
    a.push_back(1339);
    b.push_back(1340);
    a1.SetValue("K", a);
    a2.SetValue("K", b);
    EXPECT_TRUE(a1 != a2); // only the last item differs

    PropList n1, n2;
    // A NaN is unequal to itself under ==, so comparing the stored numbers plainly would make
    // these lists differ.
    n1.SetValue("nan", std::nan(""));
    n2.SetValue("nan", std::nan(""));
    EXPECT_TRUE(n1 == n2); // a list equals its own copy, NaN and all

    PropList full = EveryType();
    PropList copy(full);
    EXPECT_TRUE(full == copy);
    // The change lies one level down, so equality has to go into sub-lists to see it.
    copy.GetSubList("sub")->Clear();
    copy.GetSubList("sub")->SetValue("Name", u"Fade out");
    EXPECT_TRUE(full != copy);
}

TEST(PropListForm, RoundTripsEveryTypeThroughText)
{
    PropList original = EveryType();
    std::string text;
    WritePropList(original, text);
    PropList back;
    // Were this key kept, the comparison of names in ExpectExactlyAlike would fail.
    back.SetValue("old", 1); // replaced by the read
    std::string error;
    ASSERT_TRUE(ReadPropList(text, back, &error)) << error << "\n" << text;
    ExpectExactlyAlike(original, back);

    std::string again;
    WritePropList(back, again);
    // Compares bytes, so the writer has to choose the same spelling for each value after a trip
    // through the reader.
    EXPECT_EQ(text, again); // the form is stable
}

TEST(PropListForm, RoundTripsEveryTypeThroughAFile)
{
    hvtest::TempDir tmp;
    UTF16String path = UTF8to16((tmp / "EffectPresets.xml").string());
    PropList original = EveryType();
    SavePropList(filesupport::File(path), original);
    PropList back;
    // With false the loaded list replaces the contents; with true it is merged into them.
    LoadPropList(path, back, false);
    ExpectExactlyAlike(original, back);

    // A file is written in pieces as it is made: a text of several pieces, escapes across their
    // boundaries, gives the same bytes as the text form made whole.
    std::string payload;
    // Each round adds 30 bytes, so the payload ends at exactly 300000 after 10000 rounds, and
    // grows further in the file as its markup characters are escaped.
    while (payload.size() < 300000)
        payload += "<rdf:li a=\"1\">&amp;</rdf:li>\r\n";
    original.NewSubList("big")->SetValue("payload", std::string(payload));
    SavePropList(filesupport::File(path), original);
    std::string whole;
    WritePropList(original, whole);
    EXPECT_EQ(hvtest::ReadFile(tmp / "EffectPresets.xml"), whole);
    LoadPropList(path, back, false);
    ExpectExactlyAlike(original, back);
}

// A save of what the file already holds leaves it as it is; any other bytes (a changed value, a
// longer or shorter text, a missing or damaged file) are written through the safe save.
TEST(PropListFiles, SaveIfChangedWritesOnlyOtherBytes)
{
    hvtest::TempDir tmp;
    const std::filesystem::path at = tmp / "Favorites.xml";
    const filesupport::File file(UTF8to16(at.string()));
    // The inode number tells whether the path still leads to the same file; 0 stands for no file
    // there.
    const auto inode = [&] {
        struct stat st {};
        return ::stat(at.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    PropList list = EveryType();
    EXPECT_TRUE(SavePropListIfChanged(file, list)); // no file yet
    const auto first = inode();
    // The return value says whether the file was written: false here, with the inode unchanged.
    EXPECT_FALSE(SavePropListIfChanged(file, list));
    EXPECT_EQ(inode(), first);

    std::string whole;
    WritePropList(list, whole);
    // One byte too many, one too few, and other content. The first begins with all the right
    // bytes, so comparing just the length of the new text would miss the extra one.
    const std::string other[] = {whole + " ", whole.substr(0, whole.size() - 1), std::string("garbage")};
    for (const std::string& bytes : other) {
        hvtest::WriteFile(at, bytes);
        EXPECT_TRUE(SavePropListIfChanged(file, list));
        EXPECT_EQ(hvtest::ReadFile(at), whole);
    }
    list.SetValue("added", 7);
    EXPECT_TRUE(SavePropListIfChanged(file, list));
    PropList back;
    LoadPropList(UTF8to16(at.string()), back, false);
    ExpectExactlyAlike(list, back);
}

TEST(PropListForm, ReadsTheDocumentedForm)
{
    const char* doc = R"(<?xml version="1.0" encoding="UTF-8"?>
<proplist version="1">
  <float k="Version">1.05</float>
  <list k="Favorites">
    <ustr k="Name">Fade in</ustr>
    <array k="Channels" of="u32"><v>0</v><v> 1 </v></array>
  </list>
  <bool k="b">true</bool>
  <double k="nan" bits="7ff8000000000000">nan</double>
  <ustr k="lone" enc="base64">ANh6AA==</ustr>
  <data k="d">AAEC</data>
</proplist>
)";
    PropList p;
    std::string error;
    // The document mixes what a writer would produce with looser input, such as blanks around an
    // array item.
    ASSERT_TRUE(ReadPropList(doc, p, &error)) << error;
    float v = 0;
    EXPECT_TRUE(p.GetValue("Version", v));
    // The decimal text 1.05 must give the very float that the literal gives, hence a comparison
    // without tolerance.
    EXPECT_EQ(v, 1.05f);
    const PropList* fav = p.GetSubList("Favorites");
    ASSERT_NE(fav, nullptr);
    UTF16String name;
    EXPECT_TRUE(fav->GetValue("Name", name));
    EXPECT_EQ(name, u"Fade in");
    std::vector<std::uint32_t> channels;
    EXPECT_TRUE(fav->GetValue("Channels", channels));
    // The second item was written with blanks around the 1, which the reader has to skip.
    EXPECT_EQ(channels, (std::vector<std::uint32_t>{0, 1}));
    UTF16String lone;
    EXPECT_TRUE(p.GetValue("lone", lone));
    EXPECT_EQ(lone, UTF16String(u"\xD800z"));
    PropList::Bytes d;
    EXPECT_TRUE(p.GetValue("d", d));
    EXPECT_EQ(d, (PropList::Bytes{0, 1, 2}));
}

TEST(PropListForm, DamagedOrHostileTextFailsClearly)
{
    // 300 nested lists, well formed, so the refusal can come only from a limit on depth.
    std::string deep = "<proplist version=\"1\">";
    for (int i = 0; i < 300; ++i)
        deep += "<list k=\"n\">";
    for (int i = 0; i < 300; ++i)
        deep += "</list>";
    deep += "</proplist>";

    // Each entity is ten times the one before: 10, 100, 1000 and 10000 characters. The value uses
    // the last one ten times, so a few lines would unfold to 100000.
    const std::string laughs = R"(<?xml version="1.0"?>
<!DOCTYPE proplist [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">]>
<proplist version="1"><str k="x">&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</str></proplist>)";

    // Each text has its own defect, many of them just past a rule: 2147483648 is one above the
    // largest 32-bit signed integer, 70000 is over the 65535 of u16, and 3f800000 are the bits of
    // 1.0, which is no NaN.
    struct Case { const char* why; std::string text; } cases[] = {
        {"empty", ""},
        {"not XML", "hello"},
        {"another root", "<plist version=\"1\"/>"},
        {"no version", "<proplist/>"},
        {"a later version", "<proplist version=\"2\"/>"},
        {"truncated", "<proplist version=\"1\"><i32 k=\"a\">1</i32>"},
        {"entity expansion", laughs},
        {"external entity", "<?xml version=\"1.0\"?><!DOCTYPE proplist SYSTEM \"file:///etc/passwd\"><proplist version=\"1\"/>"},
        {"undeclared entity", "<proplist version=\"1\"><str k=\"x\">&xxe;</str></proplist>"},
        {"too deep", deep},
        {"unknown element", "<proplist version=\"1\"><int k=\"a\">1</int></proplist>"},
        {"no key", "<proplist version=\"1\"><i32>1</i32></proplist>"},
        {"duplicate key", "<proplist version=\"1\"><i32 k=\"a\">1</i32><str k=\"a\">x</str></proplist>"},
        {"int32 overflow", "<proplist version=\"1\"><i32 k=\"a\">2147483648</i32></proplist>"},
        {"huge count", "<proplist version=\"1\"><u64 k=\"a\">99999999999999999999999999</u64></proplist>"},
        {"negative unsigned", "<proplist version=\"1\"><u32 k=\"a\">-1</u32></proplist>"},
        {"fraction in an int", "<proplist version=\"1\"><i32 k=\"a\">1.5</i32></proplist>"},
        {"empty number", "<proplist version=\"1\"><double k=\"a\"></double></proplist>"},
        {"trailing junk", "<proplist version=\"1\"><float k=\"a\">1.0x</float></proplist>"},
        {"not a truth value", "<proplist version=\"1\"><bool k=\"a\">yes</bool></proplist>"},
        {"bad base64", "<proplist version=\"1\"><data k=\"a\">AB$C</data></proplist>"},
        {"odd UTF-16", "<proplist version=\"1\"><ustr k=\"a\" enc=\"base64\">AA==</ustr></proplist>"},
        {"unknown encoding", "<proplist version=\"1\"><ustr k=\"a\" enc=\"rot13\">x</ustr></proplist>"},
        {"NaN bits of no NaN", "<proplist version=\"1\"><float k=\"a\" bits=\"3f800000\">nan</float></proplist>"},
        {"text in a list", "<proplist version=\"1\">stray<i32 k=\"a\">1</i32></proplist>"},
        {"element in a value", "<proplist version=\"1\"><i32 k=\"a\"><i32 k=\"b\">1</i32></i32></proplist>"},
        {"array item", "<proplist version=\"1\"><array k=\"a\" of=\"i32\"><i32>1</i32></array></proplist>"},
        {"array type", "<proplist version=\"1\"><array k=\"a\" of=\"list\"/></proplist>"},
        {"bad array item", "<proplist version=\"1\"><array k=\"a\" of=\"u16\"><v>70000</v></array></proplist>"},
    };
    for (const Case& c : cases) {
        PropList p;
        p.SetValue("untouched", true);
        std::string error;
        EXPECT_FALSE(ReadPropList(c.text, p, &error)) << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
        // The truncated case holds a complete entry a before its end, and so does the text with a
        // duplicate key. Neither may reach the list, so a reader must not fill the caller's list
        // as it goes.
        EXPECT_TRUE(p.HasProperty("untouched") && !p.HasProperty("a")) << c.why;
    }
}

TEST(PropListForm, EveryTruncationFails)
{
    PropList original = EveryType();
    std::string text;
    WritePropList(original, text);
    // The final line feed is optional; any shorter prefix misses the end of the root element.
    const size_t complete = text.size() - 1;
    // Tries the lengths 0, 7, 14 and so on. The bound is exclusive because the prefix of exactly
    // complete bytes ends with the root's closing tag and would be read.
    for (size_t n = 0; n < complete; n += 7) {
        PropList p;
        EXPECT_FALSE(ReadPropList(std::string_view(text).substr(0, n), p)) << n;
    }
}

TEST(PropListFiles, RefusesAHugeFileWithoutReadingIt)
{
    hvtest::TempDir tmp;
    std::filesystem::path huge = tmp / "huge.xml";
    hvtest::WriteFile(huge, "<proplist version=\"1\">");
    // Enlarging fills the rest with zero bytes, one byte past the limit.
    std::filesystem::resize_file(huge, kMaxPropListTextSize + 1); // sparse: costs no disk
    PropList p;
    try {
        LoadPropList(UTF8to16(huge.string()), p, false);
        ADD_FAILURE() << "a huge file loaded";
    } catch (const filesupport::file_exception& e) {
        // The wording matters: the zero bytes would make the parser fail as well, so the exception
        // type alone would not prove that the size was the reason.
        EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
}

TEST(PropListFiles, LoadFailuresAreFileExceptions)
{
    hvtest::TempDir tmp;
    PropList p;
    p.SetValue("keep", 1);
    UTF16String missing = UTF8to16((tmp / "missing.xml").string());
    EXPECT_THROW(LoadPropList(missing, p, false), filesupport::file_exception);
    // The text breaks off inside a closing tag, after a usable value for a.
    hvtest::WriteFile(tmp / "damaged.xml", "<proplist version=\"1\"><i32 k=\"a\">1</i3");
    try {
        LoadPropList(UTF8to16((tmp / "damaged.xml").string()), p, false);
        ADD_FAILURE() << "a damaged file loaded";
    } catch (const filesupport::file_exception& e) {
        // The message has to name the file, which the parser's own error on the text could not do.
        EXPECT_NE(std::string(e.what()).find("damaged.xml"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(p.HasProperty("keep"));
    // The path is a folder.
    EXPECT_THROW(LoadPropList(UTF8to16(tmp.Path().string()), p, false), filesupport::file_exception);
    {
        // Opening a pipe for reading can block until a writer appears, so the loader has to look
        // at the kind of file first and throw without opening it.
        hvtest::WatchedFifo fifo(tmp / "fifo.xml");
        EXPECT_THROW(LoadPropList(UTF8to16(fifo.Path().string()), p, false), filesupport::file_exception);
        EXPECT_FALSE(fifo.WasOpened());
    }
    // The parent folders do not exist, and saving must report that instead of creating them.
    EXPECT_THROW(SavePropList(UTF8to16((tmp / "no/folder/x.xml").string()), p), filesupport::file_exception);
}

TEST(PropListFiles, LoadReplacesOrMerges)
{
    hvtest::TempDir tmp;
    UTF16String path = UTF8to16((tmp / "list.xml").string());
    PropList saved;
    saved.SetValue("a", 1);
    saved.SetValue("b", 2);
    SavePropList(path, saved);

    PropList replaced;
    replaced.SetValue("z", 26);
    LoadPropList(path, replaced, false);
    EXPECT_TRUE(replaced == saved);

    PropList merged;
    merged.SetValue("z", 26);
    // Same key as in the file but another type: on a clash the file's value wins and brings its
    // type along, so a reads as the integer 1.
    merged.SetValue("a", u"old");
    LoadPropList(path, merged, true);
    int a = 0, z = 0;
    EXPECT_TRUE(merged.GetValue("a", a) && a == 1);
    EXPECT_TRUE(merged.GetValue("z", z) && z == 26);
    EXPECT_TRUE(merged.HasProperty("b"));
}

TEST(PropListFiles, WorkWhileTheApplicationTakesTheXmlLibraryDown)
{
    // The application brings the XML library up and down around its own files; property lists are
    // read and written after it has gone down at shut-down.
    xercesc::XMLPlatformUtils::Initialize();
    // Xerces counts its Initialize and Terminate calls, and this pair leaves the count where it
    // began. Reading below must therefore work without relying on the caller to keep the library
    // up.
    xercesc::XMLPlatformUtils::Terminate();
    PropList p = EveryType();
    std::string text;
    WritePropList(p, text);
    PropList back;
    EXPECT_TRUE(ReadPropList(text, back));
    // Plain equality is enough here; the exact bits are covered by the round-trip tests.
    EXPECT_TRUE(back == p);
}

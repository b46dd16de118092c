#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Localization/Dictionary/HSErrException.h"
#include "Localization/Dictionary/StringImpl.h"
#include "Localization/Dictionary/private/DictionaryImpl.h"
#include "Localization/Dictionary/private/DictionaryReader.h"
#include "Localization/Dictionary/private/KeyHash.h"
#include "Localization/Dictionary/private/TextSyntax.h"
#include "zvcore/UTF16String.h"

using dorvix_private::DictionaryImpl;
using dorvix_private::StringImpl;

namespace {

std::string Utf16Bytes(std::u16string_view text, bool bigEndian)
{
    std::string out = bigEndian ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2);
    for (char16_t u : text) {
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

std::u16string Text(const DictionaryImpl& d, const char* key)
{
    return std::u16string(d.GetString(key, nullptr).View());
}

} // namespace

TEST(TextDictionarySyntax, SplitLine)
{
    struct Case {
        const char16_t* line;
        bool ok;
        const char16_t* key;
        const char16_t* value;
    } cases[] = {
        {u"\"$$$/Area/Key=Hello\"", true, u"/Area/Key", u"Hello"},
        {u"  \"$$$/A/B=x\" // note", true, u"/A/B", u"x"},  // text around the quotes is ignored
        {u"\"$$/A=x\"", false, u"", u""},
        {u"\"$/A=x\"", false, u"", u""},
        {u"/A/B=x y  ", true, u"/A/B", u"x y  "},            // no quotes: the whole line
        {u"\"$$$$/A=x\"", true, u"$/A", u"x"},               // further '$' belong to the key
        {u"\"$$$/A\"", true, u"/A", u""},                    // no '=': empty value
        {u"\"$$$/A=open", true, u"/A", u"open"},             // no closing quote
        {u"\"$$$/A=a\\\"b\"tail\"", true, u"/A", u"a\\\"b"}, // an escaped quote does not close
        {u"\"$$$/A=x=y\"", true, u"/A", u"x=y"},
    };
    for (const auto& c : cases) {
        std::u16string_view key, value;
        ASSERT_EQ(dorvix_private::SplitLine(c.line, key, value), c.ok) << zvcore::UTF16to8(c.line);
        if (c.ok) {
            EXPECT_EQ(key, std::u16string_view(c.key)) << zvcore::UTF16to8(c.line);
            EXPECT_EQ(value, std::u16string_view(c.value)) << zvcore::UTF16to8(c.line);
        }
    }
}

TEST(TextDictionarySyntax, UnescapeValue)
{
    struct Case {
        const char16_t* raw;
        const char16_t* value;
    } cases[] = {
        {u"Say \\\"hi\\\"^n", u"Say \"hi\"\n"},
        {u"\\n\\r\\t\\b", u"\n\r\t\b"},
        {u"\\\\ ^^", u"\\ ^"},
        {u"50^%", u"50^%"},
        {u"a^^b", u"a^b"},
        {u"^0 and ^9", u"^0 and ^9"},       // placeholders survive
        {u"end\\", u"end\\"},               // an escape at the very end is kept
        {u"^Q^[^]^{^}^C^R^T^D^B^#^!^I^S^r",
         u"\"\u201C\u201D\u2018\u2019\u00A9\u00AE\u2122\u00B0\u2022\u2318\u00AC\u2206\u2211\r"},
        {u"#{amp}", u"&"},
        {u"#{U+00E9}#{e9}#{ue9}", u"\u00E9\u00E9\u00E9"},
        {u"a#{endl}b", u"a\r\nb"},
        {u"#{tab}#{cr}#{lf}", u"\t\r\n"},
        {u"#{nbsp}#{yuml}#{iquest}#{Agrave}#{times}#{divide}", u"\u00A0\u00FF\u00BF\u00C0\u00D7\u00F7"},
        {u"#{euro}#{OElig}#{mdash}#{permil}#{rsaquo}", u"\u20AC\u0152\u2014\u2030\u203A"},
        {u"#{foo}", u"#{foo}"},             // unknown name
        {u"#{u12345}", u"#{u12345}"},       // five digits: out of range
        {u"#{add}", u"\u0ADD"},             // hexadecimal letters that name nothing
        {u"#{AMP}", u"#{AMP}"},             // names are case-sensitive (and 'M' is not hex)
        {u"#{}", u"#{}"},
        {u"#{a", u"#{a"},
        {u"##{lt}", u"#<"},
        {u"^#{amp}", u"\u2318{amp}"},       // the caret pass runs first
    };
    for (const auto& c : cases)
        EXPECT_EQ(dorvix_private::UnescapeValue(std::u16string_view(c.raw)).View(), std::u16string_view(c.value))
            << zvcore::UTF16to8(c.raw);
}

TEST(TextDictionaryReader, LineEndsAndByteOrders)
{
    const std::u16string text = u"one\r\ntwo\u2028three\nlast";
    for (bool big : {false, true}) {
        const std::string bytes = Utf16Bytes(text, big);
        auto reader = dorvix_private::CreateDictionaryReader(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                             reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size());
        ASSERT_TRUE(reader);
        std::vector<std::u16string> lines;
        while (const char16_t* line = reader->ReadLine())
            lines.emplace_back(line, reader->LineLength());
        EXPECT_EQ(lines, (std::vector<std::u16string>{u"one", u"", u"two", u"three", u"last"})) << big;
    }
    const std::string mb = "a\r\n\xC3\xA9";
    std::istringstream in(mb);
    auto reader = dorvix_private::CreateDictionaryReader(in);
    ASSERT_TRUE(reader->ReadLine());
    EXPECT_EQ(reader->LineLength(), 1u);
    ASSERT_TRUE(reader->ReadLine());
    EXPECT_EQ(reader->LineLength(), 0u);
    EXPECT_EQ(std::u16string(reader->ReadLine()), u"\u00E9");
    EXPECT_EQ(reader->ReadLine(), nullptr);
    const uint8_t one[] = {'x'};
    EXPECT_FALSE(dorvix_private::CreateDictionaryReader(one, one + 1));
}

TEST(TextDictionaryLoad, StreamsOfEveryEncodingGiveTheSameEntries)
{
    const std::u16string lines =
        u"\"$$$/A/B=Hello\"\r\n/C/D=x y\r\n\"$$$/E=#{eacute}t\u00E9\"\r\n\"$$$/A/B=Again\"\r\n";
    const std::string le = Utf16Bytes(lines, false);
    const std::string be = Utf16Bytes(lines, true);
    const std::string utf8 = zvcore::UTF16to8(lines);
    const std::string utf8Bom = "\xEF\xBB\xBF" + zvcore::UTF16to8(u"/A/B=Hello");
    for (const std::string* bytes : {&le, &be, &utf8}) {
        DictionaryImpl d;
        std::istringstream in(*bytes);
        d.LoadFromStream(&in);
        EXPECT_TRUE(d.IsLoaded());
        EXPECT_EQ(Text(d, "$$$/A/B"), u"Again");  // the last line of a key wins
        EXPECT_EQ(Text(d, "/C/D"), u"x y");
        EXPECT_EQ(Text(d, "$$$/E"), u"\u00E9t\u00E9");

        DictionaryImpl m;
        m.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
        EXPECT_EQ(Text(m, "$$$/A/B"), u"Again");
        EXPECT_EQ(Text(m, "$$$/E"), u"\u00E9t\u00E9");
    }
    // An unquoted first line keeps its key clean of the byte-order mark.
    DictionaryImpl bom;
    std::istringstream in(Utf16Bytes(u"/A/B=Hello", false));
    bom.LoadFromStream(&in);
    EXPECT_TRUE(bom.Contains("/A/B"));
    DictionaryImpl bom8;
    std::istringstream in8(utf8Bom);
    bom8.LoadFromStream(&in8);
    EXPECT_TRUE(bom8.Contains("/A/B"));
}

TEST(TextDictionaryLoad, FailuresClearTheLoadedFlag)
{
    DictionaryImpl d;
    d.ParseLine(u"\"$$/A=x\"");
    EXPECT_FALSE(d.IsLoaded());
    EXPECT_FALSE(d.Contains("/A"));
    d.ParseLine(u"\"$$$/A=x\"");  // later lines still load; the flag stays cleared
    EXPECT_TRUE(d.Contains("/A"));
    EXPECT_FALSE(d.IsLoaded());

    DictionaryImpl none;
    none.LoadFromStream(nullptr);
    EXPECT_FALSE(none.IsLoaded());
    DictionaryImpl empty;
    empty.LoadFromMemory(nullptr, 0);
    EXPECT_FALSE(empty.IsLoaded());

    // Binary files are not read as text.
    DictionaryImpl binary;
    std::istringstream bin(std::string("Vernils Binary Format\x02\x07\x00\x00", 25));
    binary.LoadFromStream(&bin);
    EXPECT_FALSE(binary.IsLoaded());

    // Multibyte text that does not convert stops the load with the conversion's error.
    DictionaryImpl bad;
    std::istringstream in("/A=ok\n/B=\xFF\n/C=never\n");
    try {
        bad.LoadFromStream(&in);
        ADD_FAILURE() << "no exception";
    } catch (const HSErrException& e) {
        EXPECT_EQ(e.Code(), HSErrException::kConversionFailed);
    }
    EXPECT_TRUE(bad.Contains("/A"));
    EXPECT_FALSE(bad.Contains("/C"));
}

TEST(TextDictionaryWriter, WritesLinesThatReadBack)
{
    for (bool arrayMode : {false, true}) {
        DictionaryImpl d(arrayMode);
        d.ParseLine(u"\"$$$/A=line\\none \\\"q\\\" back\\\\slash ^^ caret\"");
        d.ParseLine(u"\"$$$/Empty=\"");
        std::ostringstream out;
        const size_t bytes = d.SaveText(out);
        EXPECT_EQ(bytes, out.str().size());
        const std::string written = out.str();
        ASSERT_GE(written.size(), 2u);
        EXPECT_EQ(written.substr(0, 2), "\xFF\xFE");
        std::u16string text;
        for (size_t i = 2; i + 1 < written.size(); i += 2)
            text.push_back(static_cast<char16_t>(uint8_t(written[i]) | (uint8_t(written[i + 1]) << 8)));
        EXPECT_NE(text.find(u"\"/A=line\\none \\\"q\\\" back\\slash ^ caret\"\r\n"), std::u16string::npos)
            << zvcore::UTF16to8(text);
        EXPECT_NE(text.find(u"\"/Empty=\"\r\n"), std::u16string::npos);

        // Values are not written back in the form they were read: "\\" and "^^" became one unit.
        DictionaryImpl back;
        std::istringstream in(written);
        back.LoadFromStream(&in);
        EXPECT_EQ(Text(back, "/A"), u"line\none \"q\" back\\slash ^ caret");
        EXPECT_TRUE(back.Contains("/Empty"));
    }
}

TEST(TextDictionaryKeyHash, SamplesEveryStepthByte)
{
    const auto hash = [](std::string_view k) {
        return dorvix_private::HashKeyBytes(reinterpret_cast<const uint8_t*>(k.data()), uint32_t(k.size()));
    };
    EXPECT_EQ(hash(""), 0u);
    EXPECT_EQ(hash("A"), 65u);
    EXPECT_EQ(hash("AB"), (65u * 32 + 66) % 1021);
    // Ten bytes: step 2, so bytes 1, 3, 5, 7, 9 take no part.
    EXPECT_EQ(hash("a0b1c2d3e4"), hash("aXbXcXdXeX"));
}

TEST(TextDictionaryLoad, DamagedInputGivesEntriesOrAnErrorNeverACrash)
{
    struct Case {
        std::string bytes;
        const char* key;          // looked up after the load, or null
        const char16_t* text;
    } cases[] = {
        {std::string("\xFF\xFE/\0A\0=\0x\0y", 11), "/A", u"x"},  // an odd trailing byte is dropped
        {std::string("\xFF\xFE\0\0/\0A\0=\0x\0", 12), nullptr, nullptr},  // a 0 unit first ends the source
        {std::string("/A=x\0/B=y", 9), "/B", u"y"},               // a 0 byte ends a line
        {"\"$$$/A=#{", "/A", u"#{"},
        {"\"$$$/A=#{U+}\"", "/A", u"#{U+}"},
        {"\"$$$/A=\\", "/A", u"\\"},
        {"\"\"\"\"", nullptr, nullptr},                           // empty key: nothing stored
        {"=\n==\n\"=\"", nullptr, nullptr},
        {std::string(100000, 'k') + "=v", nullptr, nullptr},      // one long line without a terminator
        {"\"$$$/A=x\"\"\"\"junk", "/A", u"x"},
    };
    for (const auto& c : cases) {
        DictionaryImpl d;
        ASSERT_NO_THROW(d.LoadFromMemory(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()));
        std::istringstream in(c.bytes);
        DictionaryImpl s;
        ASSERT_NO_THROW(s.LoadFromStream(&in));
        if (c.key) {
            EXPECT_EQ(Text(d, c.key), std::u16string_view(c.text)) << c.key;
            EXPECT_EQ(Text(s, c.key), std::u16string_view(c.text)) << c.key;
        }
    }
}

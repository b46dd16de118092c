#include <cmath>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "zvcore/UTF16Streams.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"
#include "zvcore/utility/ImmutableString.h"
#include "zvcore/utility/MixHash.h"
#include "zvcore/utility/NumberConversion.h"

using namespace zvcore;
using namespace zvcore::utility;

TEST(Utf, RoundTripsNonAscii)
{
    const std::string samples[] = {"", "plain", "caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x8E\xB5 note"};
    for (const std::string& s : samples)
        EXPECT_EQ(UTF16to8(UTF8to16(s)), s) << s;
    EXPECT_EQ(UTF8to16("\xF0\x9F\x8E\xB5").size(), 2u); // a surrogate pair
}

TEST(Utf, InvalidInputBecomesReplacementCharacters)
{
    struct Case { std::string in; std::u16string out; } cases[] = {
        {"\xFF", u"\uFFFD"},                  // never valid
        {"a\xC3", u"a\uFFFD"},                // truncated at the end
        {"\xC0\xAF", u"\uFFFD\uFFFD"},        // over-long form of '/'
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // an encoded surrogate
        {"\xE2\x82z", u"\uFFFD\uFFFDz"},      // continuation missing
    };
    for (const auto& c : cases)
        EXPECT_EQ(UTF8to16(c.in), c.out) << c.in;
    EXPECT_EQ(UTF16to8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD"); // lone surrogate
    EXPECT_EQ(AsciiToUTF16("a\x80"), u"a\uFFFD");
}

TEST(ReplaceInString, FillsNumberedPlaceholders)
{
    EXPECT_EQ(ReplaceInString(u"@0 of @1", u"3", u"7"), u"3 of 7");
    EXPECT_EQ(ReplaceInString(u"@1@0@1", u"a", u"b"), u"bab");
    EXPECT_EQ(ReplaceInString(u"@2 stays, @x too, @", u"a"), u"@2 stays, @x too, @");
    EXPECT_EQ(ReplaceInString(u"@0", u"@0"), u"@0"); // arguments are not rescanned
    // The ten-argument form: "@9" is the last placeholder, empty arguments leave nothing.
    EXPECT_EQ(ReplaceInString(u"\"@0\"@1@9", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"z"), u"\"\"z");
}

TEST(CaseFolding, FoldsAsciiOnly)
{
    EXPECT_TRUE(CaseInsensitive::StringEquals(u"Root.Prefs", u"rOOT.pREFS"));
    EXPECT_FALSE(CaseInsensitive::StringEquals(u"\u00C9", u"\u00E9"));
    EXPECT_EQ(ToLowerCase(u"AbC\u00C9"), u"abc\u00C9");
    EXPECT_EQ(UpperCase(u"x.cdlx"), u"X.CDLX");
}

TEST(NumberToString, WritesShortestFormWithinFifteenDigits)
{
    struct Case { double value; const char16_t* text; } cases[] = {
        {0.0, u"0.0"}, {1.0, u"1.0"}, {-3.0, u"-3.0"}, {0.1, u"0.1"}, {44100.0, u"44100.0"},
        {1e20, u"1e+20"}, {1.5e-7, u"1.5e-07"}, {123456.789, u"123456.789"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberToString(c.value, 1, 15, 5, 31), c.text) << c.value;
    EXPECT_EQ(NumberToString(std::numeric_limits<double>::quiet_NaN()), u"nan");
    EXPECT_EQ(NumberToString(-std::numeric_limits<double>::infinity()), u"-inf");
}

TEST(NumberToString, EveryValueReadsBack)
{
    const double doubles[] = {0.1 + 0.2, 1.0 / 3.0, 2.2250738585072014e-308, 1.7976931348623157e308,
                              -123.456e-10, 4.9e-324, 6.02214076e23};
    for (double d : doubles) {
        double back = 0;
        ASSERT_TRUE(StringToNumber(NumberToString(d), back)) << d;
        EXPECT_EQ(back, d);
    }
    const float floats[] = {0.1f, 1.0f / 3.0f, 3.4028235e38f, 1.17549435e-38f, -0.7071f};
    for (float f : floats) {
        float back = 0;
        ASSERT_TRUE(StringToNumber(NumberToString(f), back)) << f;
        EXPECT_EQ(back, f);
    }
    double nan = 0;
    ASSERT_TRUE(StringToNumber(NumberToString(std::nan("")), nan));
    EXPECT_TRUE(std::isnan(nan));
}

TEST(StringToNumber, StopsAtTheFirstCharacterNotInTheNumber)
{
    int i = -1;
    EXPECT_TRUE(StringToNumber(u"42abc", i, 2));
    EXPECT_EQ(i, 42);
    EXPECT_TRUE(StringToNumber(u"  -17;5", i, 6));
    EXPECT_EQ(i, -17);
    double d = 0;
    EXPECT_TRUE(StringToNumber(u"2.5e3x", d));
    EXPECT_EQ(d, 2500.0);
    EXPECT_TRUE(StringToNumber(u"7e", d)); // a dangling exponent is not part of the number
    EXPECT_EQ(d, 7.0);
}

TEST(StringToNumber, LeavesTheValueWhenNothingParses)
{
    const char16_t* texts[] = {u"", u"abc", u"-", u".", u"+e5"};
    for (const char16_t* t : texts) {
        int i = 32;
        EXPECT_FALSE(StringToNumber(t, i, 2)) << UTF16to8(t);
        EXPECT_EQ(i, 32);
        double d = -3.0;
        EXPECT_FALSE(StringToNumber(t, d));
        EXPECT_EQ(d, -3.0);
    }
}

TEST(StringToNumber, SaturatesOutOfRange)
{
    int i = 0;
    EXPECT_TRUE(StringToNumber(u"99999999999", i));
    EXPECT_EQ(i, std::numeric_limits<int>::max());
    EXPECT_TRUE(StringToNumber(u"-2147483648", i));
    EXPECT_EQ(i, std::numeric_limits<int>::min());
    unsigned u = 5;
    EXPECT_TRUE(StringToNumber(u"-1", u));
    EXPECT_EQ(u, 0u);
    long long ll = 0;
    EXPECT_TRUE(StringToNumber(u"-9223372036854775808", ll));
    EXPECT_EQ(ll, std::numeric_limits<long long>::min());
    double d = 0;
    EXPECT_TRUE(StringToNumber(u"1e999", d));
    EXPECT_TRUE(std::isinf(d));
}

TEST(Guid, ParsesAndFormats)
{
    Guid g;
    ASSERT_TRUE(Guid::StringToGUID(u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", g));
    EXPECT_EQ(g.AsString(), u"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    EXPECT_EQ(std::u16string(g.AsText().data()), g.AsString());
    Guid back;
    ASSERT_TRUE(Guid::StringToGUID(g.AsString(), back));
    EXPECT_EQ(back, g);
    EXPECT_EQ(GuidFromBytes(g.Bytes().data()), g);
}

TEST(Guid, RejectsBadText)
{
    const char* bad[] = {"", "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f", "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8fg",
                         "0a1b2c3d4e5f-6071-8293-a4b5c6d7e8f9a", "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"};
    for (const char* text : bad) {
        Guid g = Guid::Create();
        const Guid before = g;
        EXPECT_FALSE(Guid::StringToGUID(std::string_view(text), g)) << text;
        EXPECT_EQ(g, before);
    }
    // Every digit place refuses a character that is no hex digit, also one beyond ASCII.
    const std::u16string good = u"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";
    for (size_t place = 0; place < good.size(); ++place)
        for (const char16_t wrong : {u'g', u'-', u'\u0661', u'\xFF30', u'/'}) {
            std::u16string text = good;
            if (text[place] == u'-' && wrong == u'-')
                continue;
            text[place] = wrong;
            Guid g;
            EXPECT_FALSE(Guid::StringToGUID(text, g)) << place;
            EXPECT_TRUE(g.IsNil()) << place;
        }
    Guid upper;
    ASSERT_TRUE(Guid::StringToGUID(std::string_view("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"), upper));
    EXPECT_EQ(upper.AsStdString(), "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    EXPECT_FALSE(Guid::StringToGUID(std::string_view("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f\xC9"), upper));
    EXPECT_THROW(Guid::FromString("nope"), std::invalid_argument);
    EXPECT_NE(Guid::Create(), Guid::Create());
    EXPECT_TRUE(Guid().IsNil());
}

TEST(MixHash, IsSha256)
{
    MixHash h;
    h.MixInData("abc", 3);
    const auto d = h.Digest();
    EXPECT_EQ(d[0], 0xba);
    EXPECT_EQ(d[1], 0x78);
    EXPECT_EQ(d[31], 0xad);
    h.Reset();
    h.MixInData("ab", 2);
    h.MixInData("c", 1);
    EXPECT_EQ(h.Digest(), d);
}

// An 8-bit stream whose flushes are counted.
struct CountingBuffer : std::stringbuf {
    int syncs = 0;
    int sync() override
    {
        ++syncs;
        return std::stringbuf::sync();
    }
};

TEST(EightBitStream, LineEndIsCrLfThenAFlush)
{
    CountingBuffer buffer;
    std::ostream out(&buffer);
    out << "line" << zvcore::endl;
    EXPECT_EQ(buffer.str(), "line\r\n");
    EXPECT_EQ(buffer.syncs, 1);
}

TEST(UTF16OutputStream, FlushesLinesToTheSink)
{
    std::u16string seen;
    UTF16OutputStream out([&](const UTF16String& t) { seen += u"[" + t + u"]"; });
    out << u"a" << 5 << ' ' << 2.5 << endl << "b\xC3\xA9";
    EXPECT_EQ(seen, u"[a5 2.5\r\n]");
    out.Flush();
    EXPECT_EQ(seen, u"[a5 2.5\r\n][b\u00E9]");
}

TEST(ImmutableString, EqualTextsAreEqualKeysWhetherOrNotTheyShareTheirBuffer)
{
    const ImmutableString a("Gain"), b(std::string("Gain")), c = a, empty, alsoEmpty("");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_EQ(std::hash<ImmutableString>{}(a), a.hash());
    EXPECT_NE(a, ImmutableString("Gain2"));
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty, alsoEmpty);
    EXPECT_EQ(ImmutableString(static_cast<const char*>(nullptr)), empty);
    EXPECT_STREQ(c.c_str(), "Gain");
    EXPECT_LT(ImmutableString("A"), ImmutableString("B"));
    // Keys with any bytes, the NUL byte included.
    const ImmutableString withNul(std::string_view("a\0b", 3));
    EXPECT_EQ(withNul.size(), 3u);
    EXPECT_NE(withNul, ImmutableString("a"));
}

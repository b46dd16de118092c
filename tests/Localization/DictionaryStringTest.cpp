#include <climits>
#include <functional>

#include <gtest/gtest.h>

#include "Localization/Dictionary/HSErrException.h"
#include "Localization/Dictionary/StringImpl.h"
#include "Localization/Dictionary/VernilStringHolder.h"
#include "zvcore/UTF16String.h"

using dorvix_private::StringImpl;

namespace {

uint32_t CodeOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const HSErrException& e) {
        return e.Code();
    }
    return 0;
}

} // namespace

TEST(DictionaryString, CopyToHonoursCapacity)
{
    const StringImpl s(u"abc");
    char16_t buf[8] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(s.CopyTo(buf, 1, false), 0u);
    EXPECT_EQ(buf[0], 0);
    buf[0] = u'x';
    EXPECT_EQ(CodeOf([&] { s.CopyTo(buf, 1, true); }), HSErrException::kBufferTooSmall);
    EXPECT_EQ(buf[0], 0);  // copied before throwing
    buf[0] = u'x';
    EXPECT_EQ(s.CopyTo(buf, 0, false), 0u);
    EXPECT_EQ(buf[0], u'x');
    EXPECT_EQ(s.CopyTo(buf, 8, true), 3u);
    EXPECT_EQ(std::u16string(buf), u"abc");
    EXPECT_EQ(s.CopyToUnterminated(buf, 2, false), 2u);
    EXPECT_EQ(CodeOf([&] { s.CopyToUnterminated(buf, 2, true); }), HSErrException::kBufferTooSmall);
    EXPECT_EQ(std::string(HSErrException(HSErrException::kBufferTooSmall).what()), "HSErrException 'BUFF'");
}

TEST(DictionaryString, CopiesShareTheirRun)
{
    StringImpl a(u"shared");
    StringImpl b = a;
    EXPECT_EQ(a.GetData(), b.GetData());
    EXPECT_TRUE(a.Run()->IsShared());
    b.ReplaceColons();  // no colon: nothing changes, nothing allocated
    EXPECT_EQ(a.GetData(), b.GetData());
    StringImpl c(u"a:b");
    StringImpl d = c;
    d.ReplaceColons();
    EXPECT_EQ(c.View(), u"a:b");
    EXPECT_EQ(d.View(), u"a-b");
    EXPECT_EQ(StringImpl().GetData(), StringImpl(u"", 0).GetData());
}

TEST(DictionaryString, TextOperations)
{
    struct Case {
        const char16_t* in;
        void (*op)(StringImpl&);
        const char16_t* out;
    } cases[] = {
        {u"Open\u2026", [](StringImpl& s) { s.ExpandEllipsis(); }, u"Open..."},
        {u"Open...", [](StringImpl& s) { s.StripTrailingEllipsis(); }, u"Open"},
        {u"Open\u2026", [](StringImpl& s) { s.StripTrailingEllipsis(); }, u"Open"},
        {u"..", [](StringImpl& s) { s.StripTrailingEllipsis(); }, u".."},
        {u"&File", [](StringImpl& s) { s.StripMnemonic(); }, u"File"},
        {u"Save && Exit", [](StringImpl& s) { s.StripMnemonic(); }, u"Save & Exit"},
        {u"Tom & Jerry", [](StringImpl& s) { s.StripMnemonic(); }, u"Tom & Jerry"},
        {u"Copy &", [](StringImpl& s) { s.StripMnemonic(); }, u"Copy "},
        {u"Open \bCtrl+O", [](StringImpl& s) { s.StripMnemonic(); }, u"Open"},
        {u"&Open \b&O", [](StringImpl& s) { s.StripMnemonic(); }, u"Open"},
        {u"a:b:c", [](StringImpl& s) { s.ReplaceColons(); }, u"a-b-c"},
        {u"   ", [](StringImpl& s) { s.TrimSpaces(); }, u""},
        {u"\t a \t", [](StringImpl& s) { s.TrimSpaces(); }, u"\t a \t"},  // only U+0020 is trimmed
        {u"  a b ", [](StringImpl& s) { s.TrimSpaces(); }, u"a b"},
        {u"x^1y^1", [](StringImpl& s) { s.ReplacePlaceholder(1, StringImpl(u"abc")); }, u"xabcyabc"},
        {u"^^1", [](StringImpl& s) { s.ReplacePlaceholder(1, StringImpl(u"abc")); }, u"^abc"},
        {u"^2", [](StringImpl& s) { s.ReplacePlaceholder(1, StringImpl(u"abc")); }, u"^2"},
        {u"^1^", [](StringImpl& s) { s.ReplacePlaceholder(1, StringImpl(u"")); }, u"^"},
    };
    for (const auto& c : cases) {
        StringImpl s(c.in);
        c.op(s);
        EXPECT_EQ(s.View(), std::u16string_view(c.out)) << zvcore::UTF16to8(c.in);
    }
}

TEST(DictionaryString, ReplaceParamFindsNamedSlots)
{
    StringImpl s(u"a<param name = \"n\" />b");
    EXPECT_TRUE(s.ReplaceParam(StringImpl(u"n"), StringImpl(u"X"), 1));
    EXPECT_EQ(s.View(), u"aX" u"b");

    StringImpl one(u"a<param name=\"n\"/>b");
    EXPECT_FALSE(one.ReplaceParam(StringImpl(u"n"), StringImpl(u"X"), 2));
    EXPECT_FALSE(one.ReplaceParam(StringImpl(u"n"), StringImpl(u"X"), 0));
    EXPECT_EQ(one.View(), u"a<param name=\"n\"/>b");

    // Slots of other names do not count; a broken slot is skipped.
    StringImpl two(u"<param name=\"m\"/>,<parm name=\"n\"/>,<param name=\"n\"/>");
    EXPECT_TRUE(two.ReplaceParam(StringImpl(u"n"), StringImpl(u"Y"), 1));
    EXPECT_EQ(two.View(), u"<param name=\"m\"/>,<parm name=\"n\"/>,Y");
}

TEST(DictionaryString, ToIntegerReadsDigitsOfManyScripts)
{
    struct Case {
        const char16_t* text;
        int value;
        bool ok;
    } cases[] = {
        {u"-42", -42, true},
        {u"+7", 7, true},
        {u"4a2", 42, false},                // a non-digit is skipped and reported
        {u"\u0664\u0662", 42, true},        // Arabic-Indic
        {u"\uFF11\uFF10", 10, true},        // full-width
        {u"\u00B9\u00B2\u00B3", 123, true}, // superscripts
        {u"\u0BE6", 0, false},              // not a digit
        {u"\u0BE7", 1, true},
        {u"\u2072", 0, false},
        {u"", 0, false},
        {u"2147483647", INT_MAX, true},
        {u"-2147483648", INT_MIN, true},
        {u"99999999999", INT_MAX, false},   // saturates instead of overflowing
        {u"\u2212" u"5", 5, false},         // only '-' and '+' are signs here
    };
    for (const auto& c : cases) {
        int value = -1;
        EXPECT_EQ(StringImpl(c.text).ToInteger(value), c.ok) << zvcore::UTF16to8(c.text);
        EXPECT_EQ(value, c.value) << zvcore::UTF16to8(c.text);
    }
    EXPECT_EQ(StringImpl::FromInteger(INT_MIN).View(), u"-2147483648");
    EXPECT_EQ(StringImpl::FromInteger(0).View(), u"0");
    EXPECT_TRUE(StringImpl::IsMinusSign(0x2212));
    EXPECT_TRUE(StringImpl::IsPlusSign(0xFF0B));
}

TEST(DictionaryString, BlankAndPlaceholderTests)
{
    EXPECT_TRUE(StringImpl().IsBlank());
    EXPECT_TRUE(StringImpl(u" \t\u00A0\u3000\uFEFF").IsBlank());
    EXPECT_FALSE(StringImpl(u" x ").IsBlank());
    EXPECT_EQ(StringImpl(u"^1 ^1 ^2 1").CountPlaceholder(1), 2u);
    EXPECT_TRUE(StringImpl(u"^9").HasPlaceholder(9));
    EXPECT_FALSE(StringImpl(u"9").HasPlaceholder(9));
}

TEST(DictionaryString, TruncateAtLastDot)
{
    StringImpl s(u"a.b.c");
    EXPECT_TRUE(s.TruncateAtLastDot());
    EXPECT_EQ(s.View(), u"a.b");
    StringImpl lead(u".x");
    EXPECT_TRUE(lead.TruncateAtLastDot());
    EXPECT_EQ(lead.View(), u"");
    StringImpl none(u"abc");
    EXPECT_FALSE(none.TruncateAtLastDot());
    EXPECT_EQ(none.View(), u"abc");
}

TEST(DictionaryString, ConvertBytesToUnicodeMakesAStringOfTheBytesGiven)
{
    const uint32_t utf8 = 1;
    // By count, not up to a NUL: the NUL and what follows belong to the string.
    const char bytes[] = "ab\0\xC3\xA9z";
    EXPECT_EQ(dorvix_private::ConvertBytesToUnicode(bytes, 6, &utf8).View(), std::u16string_view(u"ab\0\u00E9z", 5));
    EXPECT_TRUE(dorvix_private::ConvertBytesToUnicode(nullptr, 0, nullptr).IsEmpty());
    EXPECT_EQ(CodeOf([&] { dorvix_private::ConvertBytesToUnicode(nullptr, 3, nullptr); }), HSErrException::kBadParameter);
    EXPECT_EQ(CodeOf([&] { dorvix_private::ConvertBytesToUnicode("\xC3", 1, &utf8); }), HSErrException::kConversionFailed);
}

TEST(DictionaryString, MultibyteConversionIsUtf8AndStrict)
{
    const uint32_t utf8 = 1;
    EXPECT_EQ(StringImpl::FromMultibyteZ("caf\xC3\xA9 \xF0\x9F\x8E\xB5", &utf8).View(), u"caf\u00E9 \U0001F3B5");
    EXPECT_EQ(StringImpl::FromMultibyteZ("plain", nullptr).View(), u"plain");
    for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"})
        EXPECT_EQ(CodeOf([&] { StringImpl::FromMultibyteZ(bad, nullptr); }), HSErrException::kConversionFailed)
            << bad;

    const StringImpl s(u"h\u00E9!");
    EXPECT_EQ(s.GetMultibyteLength(nullptr), 5u);  // 4 bytes and a terminator
    char buf[8];
    EXPECT_EQ(s.ToMultibyte(buf, sizeof buf, true, nullptr), 4u);
    EXPECT_STREQ(buf, "h\xC3\xA9!");
    // Short: only whole characters are written, and the result is still terminated.
    EXPECT_EQ(s.ToMultibyte(buf, 3, false, nullptr), 1u);
    EXPECT_STREQ(buf, "h");
    EXPECT_EQ(CodeOf([&] { s.ToMultibyte(buf, 3, true, nullptr); }), HSErrException::kBufferTooSmall);
    EXPECT_EQ(CodeOf([&] { s.ToMultibyte(nullptr, 3, false, nullptr); }), HSErrException::kBufferTooSmall);
    EXPECT_EQ(CodeOf([&] { StringImpl(u"\xD800", 1).GetMultibyteLength(nullptr); }),
              HSErrException::kConversionFailed);

    unsigned char pascal[8];
    EXPECT_EQ(StringImpl(u"abc").ToLengthPrefixedMultibyte(pascal, sizeof pascal, true, nullptr), 3u);
    EXPECT_EQ(pascal[0], 3);
    EXPECT_EQ(StringImpl::FromLengthPrefixed(pascal, nullptr).View(), u"abc");
}

namespace {
uint32_t gLengthCalls = 0;
uint32_t CountingLength(const char*, uint32_t count, uint32_t* units, dorvix_private::EncodingSelector)
{
    ++gLengthCalls;
    *units = count;
    return 0;
}
uint32_t Widen(const char* bytes, uint32_t count, char16_t* out, uint32_t capacity, dorvix_private::EncodingSelector)
{
    if (count > capacity)
        return HSErrException::kBufferTooSmall;
    for (uint32_t i = 0; i < count; ++i)
        out[i] = static_cast<unsigned char>(bytes[i]);
    return 0;
}
int ReverseCompare(const char16_t* a, uint32_t al, const char16_t* b, uint32_t bl)
{
    return -std::u16string_view(a, al).compare(std::u16string_view(b, bl));
}
} // namespace

TEST(DictionaryString, ConversionAndCompareTablesCanBeReplaced)
{
    ASSERT_TRUE(StringImpl::UsesDefaultConversions());
    dorvix_private::ConversionFunctions table;
    table.multibyteLength = CountingLength;
    table.multibyteToUnicode = Widen;
    StringImpl::SetConversionFunctions(&table);
    EXPECT_FALSE(StringImpl::UsesDefaultConversions());
    EXPECT_EQ(StringImpl::FromMultibyteZ("\xE9t\xE9", nullptr).View(), u"\u00E9t\u00E9");
    EXPECT_EQ(gLengthCalls, 1u);
    StringImpl::SetConversionFunctions(nullptr);
    EXPECT_TRUE(StringImpl::UsesDefaultConversions());

    EXPECT_LT(StringImpl(u"a"), StringImpl(u"b"));
    EXPECT_LT(StringImpl(u"ab"), StringImpl(u"abc"));
    StringImpl::SetCompareFunction(ReverseCompare);
    EXPECT_GT(StringImpl(u"a"), StringImpl(u"b"));
    StringImpl::SetCompareFunction(nullptr);
    EXPECT_EQ(StringImpl(u"x"), StringImpl(u"x"));
    EXPECT_STREQ(StringImpl::GetVersion(), "4.0");
}

TEST(VernilStringHolder, HandleOperations)
{
    auto h = app::VernilStringHolder::CreateFromInteger(-12);
    EXPECT_EQ(h.GetLengthWithTerminator(), 4u);
    char16_t buf[4];
    h.CopyTo(buf, 4, true);
    EXPECT_EQ(std::u16string(buf), u"-12");
    auto copy = app::VernilStringHolder::CreateCopy(h);
    h.SetFromUnicode(u"xy", 2);
    const char16_t* units = nullptr;
    uint32_t length = 0;
    copy.GetData(units, length);
    EXPECT_EQ(std::u16string_view(units, length), u"-12");
    const unsigned char pascal[] = {2, 'o', 'k'};
    h.SetFromLengthPrefixed(pascal, sizeof pascal, nullptr);
    EXPECT_EQ(h.String().View(), u"ok");
    h.Destroy();
    EXPECT_TRUE(h.IsEmpty());
    EXPECT_EQ(CodeOf([&] { h.GetData(units, length); }), HSErrException::kBadParameter);
    EXPECT_TRUE(app::VernilStringHolder::Create().IsEmpty());
}

/*
 * Checks the text forms of settings values in both directions: a value is turned into UTF-16 text
 * and read back, or hand-written text is fed to the reading side to pin what it accepts and
 * refuses. Readers report success through their return value and deliver through a reference, so
 * several checks preset that reference to a value that would betray a missing or unwanted write.
 * The last test carries one text per listed type tag through a serializer, a file on disk and a
 * second serializer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Preferences/Serializer.h"
#include "Preferences/SettingsValueText.h"
#include "TempFolders.h"
#include "XMLTestSupport.h"

namespace sv = app::settingsvalue;

TEST(SettingsValueText, IntegersWriteDecimalAndNarrowWhenRead)
{
    // The casts select the 16-bit types; a bare literal would pass an int and leave them untested.
    EXPECT_EQ(sv::ToText(short(-32768)), u"-32768");
    EXPECT_EQ(sv::ToText((unsigned short)65535), u"65535");
    EXPECT_EQ(sv::ToText(-7), u"-7");
    EXPECT_EQ(sv::ToText(4294967295u), u"4294967295");
    // This value has no positive counterpart in long long, so a conversion that negated it first
    // would overflow.
    EXPECT_EQ(sv::ToText(std::numeric_limits<long long>::min()), u"-9223372036854775808");

    // Each row is one text read as three types; the expected numbers count only when ok is true.
    // For 4294967296 the signed parse stops at 2147483647 (0x7FFFFFFF), whose low 16 bits 0xFFFF
    // give -1 and 65535, while the unsigned read keeps the low 32 bits, which are 0.
    struct Case {
        const char16_t* text;
        bool ok;
        short s;
        unsigned short us;
        unsigned u;
    } cases[] = {
        {u"12", true, 12, 12, 12},
        {u"  -1", true, -1, 65535, 4294967295u},  // leading blanks; narrowing wraps
        {u"65536", true, 0, 0, 65536},            // 32-bit parse, then 16 bits
        {u"4294967296", true, -1, 65535, 0},      // the 32-bit parse saturates, the 64-bit one wraps
        {u"7px", true, 7, 7, 7},                  // stops at the first non-digit
        {u"", false, 0, 0, 0},
        {u"x1", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // No row expects 99, so a read that claims success without writing is caught.
        short s = 99;
        unsigned short us = 99;
        unsigned u = 99;
        EXPECT_EQ(sv::FromText(c.text, s), c.ok) << zvcore::UTF16to8(c.text);
        EXPECT_EQ(sv::FromText(c.text, us), c.ok);
        EXPECT_EQ(sv::FromText(c.text, u), c.ok);
        if (c.ok) {
            EXPECT_EQ(u, c.u) << zvcore::UTF16to8(c.text);
            EXPECT_EQ(us, c.us) << zvcore::UTF16to8(c.text);
            EXPECT_EQ(s, c.s) << zvcore::UTF16to8(c.text);
        } else {
            // Refused text must leave the target untouched, so a caller can preset a default.
            EXPECT_EQ(s, 99);
            EXPECT_EQ(u, 99u);
        }
    }
    long long big = 0;
    ASSERT_TRUE(sv::FromText(u"-9223372036854775808", big));
    EXPECT_EQ(big, std::numeric_limits<long long>::min());
}

TEST(SettingsValueText, FloatingValuesRoundTrip)
{
    // The comparison below is exact. 0.1 and 1/3 have no finite binary form, so they return equal
    // only if enough digits are written.
    const double doubles[] = {0.0, -0.5, 0.1, 1.0 / 3.0, 1e300, -2.5e-9, 123456789.125,
                              std::numeric_limits<double>::infinity()};
    for (double d : doubles) {
        double back = 42;
        ASSERT_TRUE(sv::FromText(sv::ToText(d), back)) << d;
        EXPECT_EQ(back, d) << zvcore::UTF16to8(sv::ToText(d));
    }
    // The second and third are the lowest finite and the smallest normal float. 16777217 is 2^24 +
    // 1, which a float cannot hold, so the value tested is 16777216.
    const float floats[] = {0.1f, -3.4028235e38f, 1.17549435e-38f, 16777217.0f, 0.3f};
    for (float f : floats) {
        float back = 42;
        ASSERT_TRUE(sv::FromText(sv::ToText(f), back)) << f;
        EXPECT_EQ(back, f) << zvcore::UTF16to8(sv::ToText(f));
    }
    // NaN is unequal even to itself, so it needs isnan instead of the loops above.
    float nanBack = 0;
    ASSERT_TRUE(sv::FromText(sv::ToText(std::numeric_limits<float>::quiet_NaN()), nanBack));
    EXPECT_TRUE(std::isnan(nanBack));
    double dNan = 0;
    ASSERT_TRUE(sv::FromText(sv::ToText(std::nan("")), dNan));
    EXPECT_TRUE(std::isnan(dNan));
}

TEST(SettingsValueText, BoolIsTrueOnlyForTrueInAnyCase)
{
    EXPECT_EQ(sv::ToText(true), u"true");
    EXPECT_EQ(sv::ToText(false), u"false");
    const std::pair<const char16_t*, bool> cases[] = {
        {u"true", true}, {u"TRUE", true}, {u"tRuE", true}, {u"1", false}, {u"yes", false},
        {u"", false}, {u" true", false}};
    for (const auto& [text, expected] : cases) {
        // Starting from the opposite value proves that the read also writes false.
        bool value = !expected;
        // Unrecognised or empty text is no failure here; it reads as false.
        EXPECT_TRUE(sv::FromText(text, value));
        EXPECT_EQ(value, expected) << zvcore::UTF16to8(text);
    }
}

TEST(SettingsValueText, StringsOfBothWidthsShareOneForm)
{
    // 0xC3 0xA9 is the UTF-8 form of U+00E9, so four bytes become three UTF-16 units.
    const sv::UTF8Bytes utf8 = {'a', 0xC3, 0xA9, 'z'};
    EXPECT_EQ(sv::ToText(utf8), u"a\u00e9z");
    sv::UTF8Bytes back;
    ASSERT_TRUE(sv::FromText(sv::ToText(utf8), back));
    EXPECT_EQ(back, utf8);
    EXPECT_EQ(sv::ToText(sv::UTF8Bytes{'x', 0xFF}), u"x\uFFFD"); // conversion errors are ignored
}

TEST(SettingsValueText, CompoundFieldsSkipEmptyOnesAndNeedEnough)
{
    EXPECT_EQ(sv::SplitFields(u";1;;2;"), (std::vector<zvcore::UTF16String>{u"1", u"2"}));
    EXPECT_TRUE(sv::SplitFields(u"").empty());

    EXPECT_EQ(sv::PointToText(-3, 4), u"-3;4");
    int x = 0, y = 0;
    // Without its empty fields the text is -3, 4, 9; the first two are taken and the surplus is
    // ignored.
    EXPECT_TRUE(sv::PointFromText(u";-3;;4;9", x, y));
    EXPECT_EQ(x, -3);
    EXPECT_EQ(y, 4);
    // "5;" holds a single field. The refusal must come before any write, or x would end as 5
    // instead of 11.
    x = 11;
    EXPECT_FALSE(sv::PointFromText(u"5;", x, y));
    EXPECT_FALSE(sv::PointFromText(u"a;b", x, y));
    EXPECT_EQ(x, 11);

    const std::array<float, 4> color{0.25f, 1.0f, 0.1f, 0.0f};
    EXPECT_EQ(sv::ColorToText(color), u"0.25;1.0;0.10000000149011612;0.0"); // floats are widened first
    std::array<float, 4> colorBack{};
    ASSERT_TRUE(sv::ColorFromText(sv::ColorToText(color), colorBack));
    EXPECT_EQ(colorBack, color);
    EXPECT_FALSE(sv::ColorFromText(u"1;2;3", colorBack));

    const zvmediatypes::utility::BeatInfo beat{960, 120.5, 4, 4, 0.25};
    EXPECT_EQ(sv::BeatInfoToText(beat), u"960;120.5;4;4;0.25");
    zvmediatypes::utility::BeatInfo beatBack;
    ASSERT_TRUE(sv::BeatInfoFromText(sv::BeatInfoToText(beat), beatBack));
    EXPECT_EQ(beatBack.ticksPerQuarterNote, 960);
    EXPECT_EQ(beatBack.tempo, 120.5);
    EXPECT_EQ(beatBack.offset, 0.25);
    // Four fields of the five: a missing offset is refused, not defaulted.
    EXPECT_FALSE(sv::BeatInfoFromText(u"960;120.5;4;4", beatBack));

    const std::vector<uint32_t> layout{1, 4294967295u, 0};
    EXPECT_EQ(sv::ChannelLayoutToText(layout), u"1;4294967295;0");
    // The preset 7 would show up if reading appended to the vector instead of replacing its
    // contents.
    std::vector<uint32_t> layoutBack{7};
    ASSERT_TRUE(sv::ChannelLayoutFromText(sv::ChannelLayoutToText(layout), layoutBack));
    EXPECT_EQ(layoutBack, layout);
    // A layout may have no entries, so empty text is valid here, unlike for the fixed-size values
    // above.
    EXPECT_EQ(sv::ChannelLayoutToText({}), u"");
    ASSERT_TRUE(sv::ChannelLayoutFromText(u"", layoutBack));
    EXPECT_TRUE(layoutBack.empty());
    ASSERT_TRUE(sv::ChannelLayoutFromText(u";;", layoutBack));
    EXPECT_TRUE(layoutBack.empty());
}

TEST(SettingsValueText, EveryTypeRoundTripsThroughASettingsFile)
{
    // Declared first and so destroyed last: the library stays loaded until both serializers are
    // gone.
    xmltest::LoadedLibrary library;
    hvtest::TempDir dir;
    // The string entry has blanks at both ends and characters that XML must escape, and the layout
    // entry is empty; all must survive the file unchanged.
    const std::pair<const char16_t*, zvcore::UTF16String> entries[] = {
        {sv::kTypeInt16, sv::ToText(short(-5))},
        {sv::kTypeUInt16, sv::ToText((unsigned short)65535)},
        {sv::kTypeInt32, sv::ToText(-2147483647 - 1)},
        {sv::kTypeUInt32, sv::ToText(4000000000u)},
        {sv::kTypeInt64, sv::ToText(-9000000000000LL)},
        {sv::kTypeFloat, sv::ToText(std::numeric_limits<float>::quiet_NaN())},
        {sv::kTypeDouble, sv::ToText(0.1)},
        {sv::kTypeBool, sv::ToText(true)},
        {sv::kTypeString, u" spaced <&> \"text\" "},
        {sv::kTypePoint32, sv::PointToText(1, -2)},
        {sv::kTypeColorRGBA, sv::ColorToText({0.5f, 0.25f, 0.125f, 1.0f})},
        {sv::kTypeBeatInfo, sv::BeatInfoToText({480, 90.0, 3, 8, 1.5})},
        {sv::kTypeTimecodeFormat, sv::ToText(3)},
        {sv::kTypeAudioChannelLayout, sv::ChannelLayoutToText({})},
    };
    // The type tag serves as the key name too, giving each entry a key of its own.
    app::Serializer out(1);
    for (const auto& [type, text] : entries)
        ASSERT_EQ(out.SetValue(u"Root.Values", type, text, type), app::kSerializerNoError);
    const auto path = dir / "values.xml";
    ASSERT_TRUE(out.WriteFile(xmltest::U16(path)));

    // A second serializer is used so that the values found can only have come from the file.
    app::Serializer in(1);
    uint32_t version = 0;
    ASSERT_TRUE(in.ReadFile(xmltest::U16(path), version));
    for (const auto& [type, text] : entries) {
        zvcore::UTF16String value, storedType = type;
        ASSERT_EQ(in.GetValue(u"Root.Values", type, value, storedType), app::kSerializerNoError)
            << zvcore::UTF16to8(type);
        // Texts are compared, not numbers, which is why a NaN entry can take part.
        EXPECT_EQ(value, text) << zvcore::UTF16to8(type);
    }
}

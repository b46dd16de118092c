// One-way hashing of usage values and the rules that replace it.

#include <thread>

#include <gtest/gtest.h>

#include "Telvo/Obfuscation.h"
#include "zvcore/threads/Threads.h"
#include "zvcore/utility/Guid.h"

namespace {

using app::Obfuscate;
using zvcore::UTF16String;

bool IsIdentifier(const UTF16String& text)
{
    zvcore::utility::Guid guid;
    return zvcore::utility::Guid::StringToGUID(std::u16string_view(text), guid);
}

UTF16String OnOtherThread(const UTF16String& group, const UTF16String& name, const UTF16String& value)
{
    UTF16String result;
    std::thread([&] { result = Obfuscate(group, name, value); }).join();
    return result;
}

class Obfuscation : public ::testing::Test {
protected:
    void SetUp() override { zvcore::threads::RegisterMainThread(); }
};

TEST_F(Obfuscation, HashDependsOnTheValueAlone)
{
    const UTF16String a = Obfuscate(u"Root.Prefs", u"Path", u"/home/someone/a.wav");
    EXPECT_TRUE(IsIdentifier(a));
    EXPECT_EQ(a.size(), 36u);
    EXPECT_EQ(a, Obfuscate(u"Other.Group", u"Other", u"/home/someone/a.wav"));
    EXPECT_EQ(a, Obfuscate(u"Root.Prefs", u"Path", u"/home/someone/a.wav"));
    EXPECT_NE(a, Obfuscate(u"Root.Prefs", u"Path", u"/home/someone/b.wav"));
    EXPECT_EQ(a.find(u"someone"), UTF16String::npos);
}

// The identifier's last field carries the number of bytes mixed in: the 16-byte start text and two
// bytes per UTF-16 unit of the value.
TEST_F(Obfuscation, IdentifierEndsWithTheByteCount)
{
    EXPECT_EQ(Obfuscate(u"g", u"n", u"").substr(28), u"00000010");
    EXPECT_EQ(Obfuscate(u"g", u"n", u"abc").substr(28), u"00000016");
    EXPECT_TRUE(IsIdentifier(Obfuscate(u"g", u"n", u"")));
    EXPECT_NE(Obfuscate(u"g", u"n", u""), Obfuscate(u"g", u"n", UTF16String(1, u'\0')));
}

TEST_F(Obfuscation, SkippedValuesAreLoggedInClearOnTheMainThreadOnly)
{
    ASSERT_TRUE(app::RegisterSkipObfuscation(u"Skip.Group", u"Name", u"Visible", false, false));
    EXPECT_EQ(Obfuscate(u"Skip.Group", u"Name", u"Visible"), u"Visible");
    EXPECT_TRUE(IsIdentifier(OnOtherThread(u"Skip.Group", u"Name", u"Visible")));
    EXPECT_EQ(OnOtherThread(u"Skip.Group", u"Name", u"Visible"), Obfuscate(u"x", u"y", u"Visible"));
    EXPECT_TRUE(IsIdentifier(Obfuscate(u"Skip.Group", u"Name", u"Other")));
}

TEST_F(Obfuscation, FirstReplacementStays)
{
    EXPECT_TRUE(app::RegisterCustomObfuscation(u"Custom", u"Name", u"V", u"R", false, false));
    EXPECT_FALSE(app::RegisterCustomObfuscation(u"Custom", u"Name", u"V", u"R2", false, false));
    EXPECT_EQ(Obfuscate(u"Custom", u"Name", u"V"), u"R");
}

TEST_F(Obfuscation, EmptyReplacementIsNoRule)
{
    app::RegisterCustomObfuscation(u"Empty", u"Name", u"V", u"", false, false);
    EXPECT_TRUE(IsIdentifier(Obfuscate(u"Empty", u"Name", u"V")));
}

TEST_F(Obfuscation, PrefixGroupsStandForLongerGroupsWithoutRulesOfTheirOwn)
{
    app::RegisterCustomObfuscation(u"Pre", u"N", u"v", u"from Pre", true, false);
    app::RegisterCustomObfuscation(u"PreB", u"N", u"v", u"from PreB", true, false);
    app::RegisterCustomObfuscation(u"PreOwn", u"Other", u"v", u"from PreOwn", false, false);
    struct Case {
        const char16_t* group;
        const char16_t* expected; // null: hashed
    } cases[] = {
        {u"Pre", u"from Pre"},
        {u"Pre.Child", u"from Pre"},
        {u"PreBx", u"from Pre"}, // the first matching prefix in ascending order
        {u"PreB", u"from PreB"}, // an exact group wins
        {u"PreOwn", nullptr},    // an exact group is never passed over, even when it has no match
        {u"Pr", nullptr},
    };
    for (const Case& c : cases) {
        const UTF16String result = Obfuscate(c.group, u"N", u"v");
        if (c.expected)
            EXPECT_EQ(result, c.expected) << zvcore::UTF16to8(c.group);
        else
            EXPECT_TRUE(IsIdentifier(result)) << zvcore::UTF16to8(c.group);
    }
}

TEST_F(Obfuscation, PrefixNamesWithinAGroup)
{
    app::RegisterCustomObfuscation(u"Names", u"Key", u"v", u"named", false, true);
    EXPECT_EQ(Obfuscate(u"Names", u"KeyLonger", u"v"), u"named");
    EXPECT_TRUE(IsIdentifier(Obfuscate(u"Names", u"Ke", u"v")));
    EXPECT_TRUE(IsIdentifier(Obfuscate(u"Names", u"KeyLonger", u"w")));
}

// The empty group and name as prefixes, in a process of their own so that they stand for nothing
// else in the other tests.
TEST(ObfuscationEmptyPrefixes, StandForEveryNonEmptyGroupAndName)
{
    zvcore::threads::RegisterMainThread();
    app::RegisterCustomObfuscation(u"", u"", u"v", u"anything", true, true);
    EXPECT_EQ(Obfuscate(u"Any.Group", u"AnyName", u"v"), u"anything");
    EXPECT_EQ(Obfuscate(u"", u"", u"v"), u"anything"); // the empty group and name by their own entries
    EXPECT_TRUE(IsIdentifier(Obfuscate(u"Any.Group", u"AnyName", u"w")));
}

TEST_F(Obfuscation, ListFormRegistersEveryValue)
{
    EXPECT_TRUE(app::RegisterSkipObfuscation(u"List", u"N", std::vector<UTF16String>{}, false, false));
    EXPECT_TRUE(app::RegisterSkipObfuscation(u"List", u"N", u"b", false, false));
    EXPECT_FALSE(app::RegisterSkipObfuscation(u"List", u"N", std::vector<UTF16String>{u"a", u"b", u"c"}, false, false));
    for (const char16_t* v : {u"a", u"b", u"c"})
        EXPECT_EQ(Obfuscate(u"List", u"N", v), v);
}

} // namespace

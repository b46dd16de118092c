#include <gtest/gtest.h>

#include "Diagnostics/String16.h"
#include "zvcore/UTF16String.h"

TEST(String16, StartsWithIgnoreCaseFoldsOnlyTheASCIILetters)
{
    const struct {
        const char16_t* text;
        const char16_t* prefix;
        bool starts;
    } cases[] = {
        {u"", u"", false},              // an empty text begins with nothing
        {u"", u"a", false},
        {u"abc", u"", true},
        {u"ab", u"abc", false},          // a prefix longer than the text
        {u"HELLO world", u"hello", true},
        {u"hello", u"HeLLo", true},
        {u"\u00C9COLE", u"\u00E9cole", false}, // accented capitals are not folded
        {u"xhello", u"hello", false},    // only at the start
        {u"Error 1", u"error", true},
        {u"[x", u"{x", false},           // neighbours of the letters are not letters
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::String16::StartsWithIgnoreCase(c.text, c.prefix), c.starts)
            << zvcore::UTF16to8(c.text) << " / " << zvcore::UTF16to8(c.prefix);
    EXPECT_TRUE(app::String16::EqualsIgnoreCase(u"Memory", u"mEMORY"));
    EXPECT_FALSE(app::String16::EqualsIgnoreCase(u"Memory", u"Memor"));
}

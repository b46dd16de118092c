/*
 * Checks how the tokenizer splits UTF-16 text at one or several separators, how it treats empty
 * tokens with and without skipping, and how tokens are counted.
 */
#include <gtest/gtest.h>

#include "Diagnostics/StringTokenizer.h"

using app::StringTokenizer;

TEST(StringTokenizer, CountsNonEmptyTokensBeforeTheFirstEmptyOne)
{
    struct Case { const char16_t* text; uint64_t count; } cases[] = {
        {u"", 0},
        {u"5", 1},
        {u"1 2 3", 3},
        {u"1  2", 1},  // the empty token between two blanks ends the count
        {u" 1", 0},    // so does a leading blank
        {u"1 ", 1},    // a trailing blank ends the text
        {u"a b c ", 3},
    };
    for (const auto& c : cases) {
        const std::u16string text = c.text;
        // The last argument turns on skipping of empty tokens for NextToken. The count does not
        // follow it and still ends at the first empty token.
        StringTokenizer tokenizer(text, u" ", 0, true);
        EXPECT_EQ(StringTokenizer::CountTokens(tokenizer), c.count) << zvcore::UTF16to8(text);
    }
}

TEST(StringTokenizer, NextTokenWalksTheText)
{
    const std::u16string text = u"id  my favorite";
    StringTokenizer plain(text, u" ");
    // Starts with old text, so a token left over from before would show up in a result that should
    // be empty.
    std::u16string token = u"stale";
    EXPECT_EQ(plain.NextToken(token), u"id");
    // Two blanks in a row enclose an empty token, which the plain tokenizer returns and the
    // skipping one below passes over.
    EXPECT_EQ(plain.NextToken(token), u"");
    EXPECT_EQ(plain.NextToken(), u"my");
    EXPECT_EQ(plain.NextToken(), u"favorite");
    EXPECT_TRUE(plain.IsExhausted());
    EXPECT_EQ(plain.NextToken(token), u"");

    StringTokenizer skipping(text, u" ", 0, true);
    EXPECT_EQ(skipping.NextToken(), u"id");
    EXPECT_EQ(skipping.NextToken(), u"my");
    EXPECT_EQ(skipping.NextToken(), u"favorite");
}

TEST(StringTokenizer, SplitsAtAnyOfSeveralSeparators)
{
    const std::u16string text = u"a;b,c";
    StringTokenizer tokenizer(text, u";,");
    EXPECT_EQ(tokenizer.NextToken(), u"a");
    EXPECT_EQ(tokenizer.NextToken(), u"b");
    EXPECT_EQ(tokenizer.NextToken(), u"c");
    // All three tokens have been taken by now, so the count covers the whole text and not what is
    // left of it.
    EXPECT_EQ(tokenizer.CountTokens(), 3u);
}

#include <gtest/gtest.h>

#include "Localization/ReplaceAllOccurrences.h"

namespace {

TEST(ReplaceAllOccurrences, ReplacesLeftToRightWithoutRescanningInsertedText)
{
    struct Case {
        const char16_t* text;
        const char16_t* pattern;
        const char16_t* replacement;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"a/b/c.mov", u"/", u"-", u"a-b-c.mov"},
        {u"@APPNAME and @APPNAME", u"@APPNAME", u"Halvern", u"Halvern and Halvern"},
        {u"aaa", u"a", u"aa", u"aaaaaa"},      // the replacement holds the pattern: no endless loop
        {u"aaaa", u"aa", u"a", u"aa"},         // the search resumes after the inserted text
        {u"abc", u"x", u"y", u"abc"},          // nothing found
        {u"abc", u"b", u"", u"ac"},            // removed
        {u"", u"a", u"b", u""},                // empty text
        {u"abc", u"", u"x", u"abc"},           // an empty pattern changes nothing
    };
    for (const Case& c : cases) {
        std::u16string text = c.text;
        app::ReplaceAllOccurrences(text, c.pattern, c.replacement);
        EXPECT_EQ(text, c.expected) << "pattern of " << std::char_traits<char16_t>::length(c.pattern) << " units";
    }
}

} // namespace

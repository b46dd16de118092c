#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "RecordingLogger.h"
#include "Telvo/UsageLoggerObfuscationDecorator.h"

namespace {

using app::UsageLoggerObfuscationDecorator;
using hvtest::LoggedEvent;

TEST(UsageLoggerObfuscationDecorator, MasksTheFirstQuotedPassage)
{
    struct Case {
        const char* value;
        const char* logged;
    } cases[] = {
        {"", ""},
        {"no quote at all", "no quote at all"},
        {"one \" only", "one \" only"},                  // a single quote masks nothing
        {"\"song.wav\" opened", "Bacon\" opened"},      // the closing quote and the rest stay
        {"Open \"a\"", "Open Bacon\""},
        {"x\"\"y", "xBacon\"y"},                          // adjacent quotes: the second stays
        {"a \"b\" c \"d\"", "a Bacon\" c \"d\""},          // only the first passage
        {"\"\"\"", "Bacon\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        auto inner = std::make_shared<hvtest::RecordingLogger>();
        UsageLoggerObfuscationDecorator decorator(inner);
        decorator.LogEvent("Cat", "Sub", std::string(c.value), "data");
        ASSERT_EQ(inner->events.size(), 1u);
        EXPECT_EQ(inner->events[0], (LoggedEvent{"Cat", "Sub", c.logged, "data", true}));
        EXPECT_EQ(UsageLoggerObfuscationDecorator::MaskQuotedPassage(c.value), c.logged);
    }
}

TEST(UsageLoggerObfuscationDecorator, EveryOverloadIsMaskedButNothingElse)
{
    auto inner = std::make_shared<hvtest::RecordingLogger>();
    UsageLoggerObfuscationDecorator decorator(inner);
    decorator.LogEvent("\"Cat\"", nullptr, "C \"text\"");
    decorator.LogEvent("Cat", "\"Sub\"", zvcore::UTF16String(u"UTF-16 \"t\u00e9xt\""));
    decorator.LogEvent("Cat", "Sub", std::string("v"), "\"data\"");

    ASSERT_EQ(inner->events.size(), 3u);
    EXPECT_EQ(inner->events[0], (LoggedEvent{"\"Cat\"", "", "C Bacon\"", "", false}));
    EXPECT_EQ(inner->events[1], (LoggedEvent{"Cat", "\"Sub\"", "UTF-16 Bacon\"", "", true}));
    EXPECT_EQ(inner->events[2], (LoggedEvent{"Cat", "Sub", "v", "\"data\"", true}));
}

TEST(UsageLoggerObfuscationDecorator, GroupsAndSessionInfoPassUnchanged)
{
    auto inner = std::make_shared<hvtest::RecordingLogger>();
    UsageLoggerObfuscationDecorator decorator(inner);
    auto group = decorator.NewDataGroup("Action", "Match \"Loudness\"", "Match \"Clip\" Loudness", "d");
    ASSERT_TRUE(group);
    group->AddToGroup("Count", "\"3\"");
    auto plain = decorator.NewDataGroup("Action", "\"plain\"");
    ASSERT_TRUE(plain);

    ASSERT_EQ(inner->groups.size(), 2u);
    EXPECT_EQ(inner->groups[0], (LoggedEvent{"Action", "Match \"Loudness\"", "Match \"Clip\" Loudness", "d", true}));
    EXPECT_EQ(inner->groups[1], (LoggedEvent{"Action", "", "\"plain\"", "", false}));
    EXPECT_EQ(inner->lastGroup.get(), plain.get());
    EXPECT_EQ(decorator.GetSessionInfo(), "session");
}

TEST(UsageLoggerObfuscationDecorator, AnonymizeLeavesTheResultUntouched)
{
    auto inner = std::make_shared<hvtest::RecordingLogger>();
    UsageLoggerObfuscationDecorator decorator(inner);
    std::string result = "before";
    decorator.Anonymize("text", result);
    EXPECT_EQ(result, "before");
}

TEST(UsageLoggerObfuscationDecorator, WithoutALoggerEverythingIsDropped)
{
    UsageLoggerObfuscationDecorator decorator(nullptr);
    decorator.LogEvent("Cat", "Sub", "\"v\"");
    EXPECT_EQ(decorator.NewDataGroup("Cat", "Sub", "v", ""), nullptr);
    EXPECT_EQ(decorator.GetSessionInfo(), "");
}

} // namespace

// The installed usage logger and the overloads of its interface.

#include <gtest/gtest.h>

#include "RecordingUsageLogger.h"
#include "zvcore/config/UsageLogger.h"

namespace {

using hvtest::RecordingUsageLogger;
using zvcore::config::UsageLogger;
using Event = RecordingUsageLogger::Event;

TEST(UsageLoggerHolder, GetGivesWhatSetInstalled)
{
    // The holder is shared by the process, so this relies on earlier tests having left it empty,
    // as the Set(nullptr) below does for later ones.
    EXPECT_EQ(UsageLogger::Get(), nullptr);
    auto logger = std::make_shared<RecordingUsageLogger>();
    UsageLogger::Set(logger);
    EXPECT_EQ(UsageLogger::Get(), logger);
    const auto held = UsageLogger::Get();
    UsageLogger::Set(nullptr);
    EXPECT_EQ(UsageLogger::Get(), nullptr);
    // A caller's reference keeps the replaced logger alive.
    EXPECT_EQ(held.use_count(), 2);
}

TEST(UsageLoggerHolder, ConvenienceOverloadsReachTheFourArgumentForms)
{
    RecordingUsageLogger logger;
    // Calls go through the interface type, because overriding one overload in a derived class
    // hides the others of that name.
    UsageLogger& base = logger;
    base.LogEvent("Cat", "Sub", "plain");
    base.LogEvent("Cat", nullptr, zvcore::UTF16String(u"\u00e9"));
    base.LogEvent("Cat", "Sub", static_cast<const char*>(nullptr));
    // The character U+00E9 arrives as its two UTF-8 bytes, C3 A9. A null subcategory and a null
    // value both arrive as empty strings, so the receiver cannot tell null from empty.
    EXPECT_EQ(logger.events, (std::vector<Event>{{"Cat", "Sub", "plain", ""}, {"Cat", "", "\xC3\xA9", ""},
                                                 {"Cat", "Sub", "", ""}}));
    auto group = base.NewDataGroup("Action", "Match Clip Loudness");
    group->AddToGroup("Count", "3");
    ASSERT_EQ(logger.groups.size(), 1u);
    EXPECT_EQ(logger.groups[0]->opened, (Event{"Action", "", "Match Clip Loudness", ""}));
    EXPECT_EQ(logger.groups[0]->pairs, (std::vector<std::pair<std::string, std::string>>{{"Count", "3"}}));

    std::string result = "untouched";
    base.Anonymize("secret", result);
    EXPECT_EQ(result, "untouched");
}

} // namespace

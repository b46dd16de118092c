#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chronlog/Chronlog.h"
#include "chronlog/Record.h"

namespace {

class Chronlog : public ::testing::Test {
protected:
    void SetUp() override { chronlog::ClearRecord(); }
    void TearDown() override
    {
        chronlog::ClearRecord();
        chronlog::SetLogGeneratingRequired(true);
    }
    int handleTarget = 0;
    UTLogHandle handle = &handleTarget;
};

TEST_F(Chronlog, RecordsEventsWithTheirData)
{
    UTLogEvent(handle, "Action", "Activity", "Save", nullptr, 0);
    const char data[] = {'a', '\0', 'b'};
    UTLogEvent(handle, "Pref", nullptr, "v", data, sizeof data);

    const std::vector<chronlog::RecordedEvent> events = chronlog::RecordedEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].handle, handle);
    EXPECT_EQ(events[0].category, "Action");
    EXPECT_EQ(events[0].subcategory, "Activity");
    EXPECT_EQ(events[0].value, "Save");
    EXPECT_EQ(events[0].data, "");
    EXPECT_EQ(events[0].groupId, 0u);
    EXPECT_EQ(events[1].subcategory, "");
    EXPECT_EQ(events[1].data, std::string(data, sizeof data));
}

TEST_F(Chronlog, GroupsGatherTheirPairs)
{
    uint32_t first = 0, second = 0;
    UTNewDataGroup(handle, "Action", "Match Loudness", "Match Clip Loudness", &first, nullptr, 0);
    UTNewDataGroup(handle, "Action", nullptr, "Other", &second, nullptr, 0);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, first);
    UTAddToGroup(handle, first, "Count", "3");
    UTAddToGroup(handle, second, "Kind", "x");
    UTAddToGroup(handle, first, "Mode", "peak");
    UTAddToGroup(handle, 0, "Lost", "pair");
    UTAddToGroup(handle, second + 1000, "Lost", "pair");

    const auto events = chronlog::RecordedEvents();
    ASSERT_EQ(events.size(), 2u);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(events[0].pairs, (Pairs{{"Count", "3"}, {"Mode", "peak"}}));
    EXPECT_EQ(events[1].pairs, (Pairs{{"Kind", "x"}}));
}

TEST_F(Chronlog, RecordKeepsTheNewestEvents)
{
    for (size_t i = 0; i < chronlog::kRecordCapacity + 5; ++i)
        UTLogEvent(handle, "C", nullptr, std::to_string(i).c_str(), nullptr, 0);
    const auto events = chronlog::RecordedEvents();
    ASSERT_EQ(events.size(), chronlog::kRecordCapacity);
    EXPECT_EQ(events.front().value, "5");
}

TEST_F(Chronlog, SessionInfoNeedsAHandle)
{
    const char* info = nullptr;
    EXPECT_FALSE(UTGetSessionInfo(nullptr, &info));
    EXPECT_FALSE(UTGetSessionInfo(handle, nullptr));
    ASSERT_TRUE(UTGetSessionInfo(handle, &info));
    ASSERT_NE(info, nullptr);
    EXPECT_GT(std::strlen(info), 0u);
    const char* again = nullptr;
    ASSERT_TRUE(UTGetSessionInfo(handle, &again));
    EXPECT_STREQ(info, again);
}

TEST_F(Chronlog, AnonymizeGivesAOneWayDigest)
{
    const std::string text = "C:/Users/someone/song.wav";
    const int32_t size = UTAnonymizeGetBufferSize(text.data(), static_cast<uint32_t>(text.size()));
    ASSERT_GT(size, 1);
    std::vector<char> a(size, 'x'), b(size, 'x'), c(size, 'x');
    UTAnonymize(text.data(), static_cast<uint32_t>(text.size()), size, a.data());
    UTAnonymize(text.data(), static_cast<uint32_t>(text.size()), size, b.data());
    UTAnonymize("other", 5, size, c.data());
    EXPECT_EQ(std::strlen(a.data()), static_cast<size_t>(size - 1));
    EXPECT_STREQ(a.data(), b.data());
    EXPECT_STRNE(a.data(), c.data());
    EXPECT_EQ(std::string(a.data()).find("someone"), std::string::npos);

    // Too small a buffer gets an empty text, never an overrun.
    std::vector<char> small(4, 'x');
    UTAnonymize(text.data(), static_cast<uint32_t>(text.size()), 4, small.data());
    EXPECT_STREQ(small.data(), "");
    EXPECT_EQ(UTAnonymizeGetBufferSize(nullptr, 3), 0);
}

TEST_F(Chronlog, LogGeneratingCanBeSwitchedOff)
{
    EXPECT_NE(UTIsLogGeneratingRequired(), 0);
    chronlog::SetLogGeneratingRequired(false);
    EXPECT_EQ(UTIsLogGeneratingRequired(), 0);
}

} // namespace

// What a session keeps for crash recovery and saving, and its session properties.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "MultitrackDocumentTestAccess.h"
#include "SessionTestSupport.h"

namespace {

using sessiontest::SessionPtr;

TEST(SessionProperties, SetNotifiesEvenWithTheStoredValueAndGetLeavesMissingKeysAlone)
{
    const SessionPtr session = sessiontest::NewSession();
    std::vector<std::pair<std::string, std::string>> heard;
    // The slot holds `heard` by reference. The connection is declared after the vector, so it is
    // disconnected before the vector is destroyed.
    const boost::signals2::scoped_connection connection = session->RegisterSessionPropertyChangedCallback(
        [&heard](const std::string& key, const std::string& value) { heard.emplace_back(key, value); });
    session->SetProperty("Mood", "calm");
    session->SetProperty("Mood", "calm");
    // An empty value is stored like another and does not erase the key: GetProperty below still
    // returns true and overwrites the marker text with "".
    session->SetProperty("Mood", "");
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, std::string>>{{"Mood", "calm"}, {"Mood", "calm"}, {"Mood", ""}}));

    std::string value = "untouched";
    EXPECT_TRUE(session->GetProperty("Mood", value));
    EXPECT_EQ(value, "");
    value = "untouched";
    EXPECT_FALSE(session->GetProperty("Other", value));
    EXPECT_EQ(value, "untouched");

    // A slot that sets the key again sees its own value, not a dangling one.
    const boost::signals2::scoped_connection again = session->RegisterSessionPropertyChangedCallback(
        [&session](const std::string& key, const std::string& value) {
            // The condition ends the recursion. Setting "first" calls this slot, which sets
            // "second", which calls it again and stops there. Without it the calls would never
            // end, since equal values notify too.
            if (value == "first")
                session->SetProperty(key, "second");
        });
    session->SetProperty("Mood", "first");
    ASSERT_TRUE(session->GetProperty("Mood", value));
    EXPECT_EQ(value, "second");
    session->SetDocumentReadyForClose();
}

} // namespace

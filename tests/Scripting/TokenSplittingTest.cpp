// Taking narrow names apart at separators: the tokens one state yields in turn, the count, and the
// token at an index, with the edges of separators at the start, the end, in a row and in a set.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Scripting/Application/TokenSplitting.h"

namespace {

using hsc::dom::SplitTokenState;

/// Every token up to the state being used up (at most 10).
std::vector<std::string> AllTokens(const std::string& text, const std::string& separators, bool skip)
{
    SplitTokenState state{&text, separators, 0, skip};
    std::vector<std::string> tokens;
    while (state.position != hsc::dom::kSplitTokensUsedUp && tokens.size() < 10)
        tokens.push_back(hsc::dom::SplitNextToken(state));
    // Used up, it keeps giving empty tokens.
    EXPECT_EQ(hsc::dom::SplitNextToken(state), "") << text;
    return tokens;
}

TEST(TokenSplitting, TokensAndCounts)
{
    struct Case {
        const char* text;
        const char* separators;
        bool skip;
        std::vector<std::string> tokens;
        uint64_t count;
    };
    const Case cases[] = {
        {"QencPresetsEvent.RequestPresets.Success", ".", false, {"QencPresetsEvent", "RequestPresets", "Success"}, 3},
        {"a.b.", ".", false, {"a", "b"}, 2},        // no empty last token
        {"a..b", ".", false, {"a", "", "b"}, 1},    // counting stops at the empty token
        {"a..b", ".", true, {"a", "b"}, 1},         // skipping never changes the count
        {"a.-b", ".-", true, {"a", "", "b"}, 1},    // only a one-character separator text is skipped
        {".a", ".", false, {"", "a"}, 0},
        {"", ".", false, {""}, 0},
        {"abc", ".", false, {"abc"}, 1},
        {"a.b", "", false, {"a.b"}, 1},             // no separators: the rest is one token
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AllTokens(c.text, c.separators, c.skip), c.tokens) << c.text << " skip " << c.skip;
        const std::string text = c.text;
        SplitTokenState state{&text, c.separators, 1, c.skip};
        EXPECT_EQ(hsc::dom::SplitTokens(state), c.count) << c.text;
        EXPECT_EQ(state.position, 1u) << "the state counted is not changed";
    }
}

TEST(TokenSplitting, TokenAtAnIndex)
{
    struct Case {
        const char* text;
        uint64_t index;
        const char* token;
    };
    const Case cases[] = {
        {"QencPresetsEvent.RequestPresets.Success", 0, "QencPresetsEvent"},
        {"QencPresetsEvent.RequestPresets.Success", 2, "Success"},
        {"QencPresetsEvent.RequestPresets.Success", 3, ""},
        {"a..b", 1, ""},
        {"a..b", 2, ""}, // a token before it is empty
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        // Read from the start without skipping, whatever the state holds.
        const SplitTokenState state{&text, ".", 3, true};
        std::string token = "stale";
        EXPECT_EQ(hsc::dom::SplitTokenAt(state, token, c.index), c.token) << c.text << " at " << c.index;
        EXPECT_EQ(token, c.token);
    }
}

TEST(TokenSplitting, ANullTextIsEmpty)
{
    SplitTokenState state;
    EXPECT_EQ(hsc::dom::SplitNextToken(state), "");
    EXPECT_EQ(hsc::dom::SplitTokens(state), 0u);
}

} // namespace

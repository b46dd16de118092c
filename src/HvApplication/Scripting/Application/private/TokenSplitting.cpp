/*
 * Splits a state's text at its separators with a fresh tokenizer per call; only SplitNextToken
 * carries progress between calls, in state.position.
 */
#include "Scripting/Application/TokenSplitting.h"

#include "Diagnostics/StringTokenizer.h"

namespace hsc::dom {

namespace {

using Tokenizer = app::BasicStringTokenizer<char>;
// SplitNextToken stores the tokenizer's position unconverted, so both end markers must be equal.
static_assert(Tokenizer::kExhausted == kSplitTokensUsedUp);

const std::string& TextOf(const SplitTokenState& state)
{
    // Static because TextOf returns a reference to it.
    static const std::string kNone;
    return state.text ? *state.text : kNone;
}

} // namespace

std::string SplitNextToken(SplitTokenState& state)
{
    Tokenizer tokenizer(TextOf(state), state.separators, state.position, state.skipRepeatedSeparators);
    std::string token;
    tokenizer.NextToken(token);
    state.position = tokenizer.GetPosition();
    return token;
}

uint64_t SplitTokens(const SplitTokenState& state)
{
    return Tokenizer(TextOf(state), state.separators).CountTokens();
}

const std::string& SplitTokenAt(const SplitTokenState& state, std::string& token, uint64_t index)
{
    Tokenizer tokenizer(TextOf(state), state.separators);
    token.clear();
    // Index 2 reads three tokens from the start; an empty one ends the walk early.
    for (uint64_t i = 0; i <= index; ++i)
        if (tokenizer.NextToken(token).empty())
            return token;
    return token;
}

} // namespace hsc::dom

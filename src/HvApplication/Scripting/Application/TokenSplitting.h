#pragma once
// Taking narrow names apart at separator characters, as the event classes do with their event
// types ("QencPresetsEvent.RequestPresets.Success" at "."). The rules are the console tokenizer's
// (Diagnostics/StringTokenizer.h), over 8-bit text: a separator at the start gives an empty first
// token, two in a row an empty token between them, one at the end no empty last token; nothing is
// trimmed or case-mapped.

#include <cstdint>
#include <string>

namespace hsc::dom {

/// What the caller fills: the text (not owned: it must outlive the state), the separator
/// characters, where the next token starts (kSplitTokensUsedUp once the text is used up) and
/// whether a separator right after a token is passed over when the separator text is that one
/// character.
struct SplitTokenState {
    const std::string* text = nullptr;
    std::string separators;
    uint64_t position = 0;
    bool skipRepeatedSeparators = false;
};

constexpr uint64_t kSplitTokensUsedUp = ~uint64_t(0);

/// The next token (empty once the text is used up, or for a null text), the position moved past
/// it and its separator.
std::string SplitNextToken(SplitTokenState& state);
/// How many non-empty tokens come before the first empty one, from the start and without skipping
/// whatever `state` holds; 0 for an empty text. `state` is not changed.
uint64_t SplitTokens(const SplitTokenState& state);
/// Token `index` (from 0) counted from the start without skipping, into `token`, which it returns;
/// empty when the text is empty or a token before it is. `state` is not changed.
const std::string& SplitTokenAt(const SplitTokenState& state, std::string& token, uint64_t index);

} // namespace hsc::dom

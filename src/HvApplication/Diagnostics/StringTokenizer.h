#pragma once
// Splits console arguments at separator characters.

#include <cstdint>

#include "zvcore/UTF16String.h"

namespace app {

/// A separator tokenizer over a UTF-16 text it does not own (the text must outlive it).
class StringTokenizer {
public:
    static constexpr uint64_t kExhausted = ~uint64_t(0);

    StringTokenizer(const zvcore::UTF16String& text, const zvcore::UTF16String& separators,
                    uint64_t position = 0, bool skipRepeatedSeparators = false);

    /// Clears `token`, then fills it with the text from the position up to the next separator (or
    /// the end) and moves past that separator. With skipping on, following positions whose single
    /// character equals the separator text are skipped too. At the end of the text the tokenizer is
    /// exhausted and later tokens stay empty. Returns the token.
    const zvcore::UTF16String& NextToken(zvcore::UTF16String& token);
    /// The same, returning the token by value.
    zvcore::UTF16String NextToken();

    /// How many non-empty tokens a fresh copy (position 0, no skipping, the same separators) yields
    /// before the first empty one; 0 for an empty text. `tokenizer` is not changed.
    static uint64_t CountTokens(const StringTokenizer& tokenizer);
    uint64_t CountTokens() const { return CountTokens(*this); }

    bool IsExhausted() const { return position_ == kExhausted; }
    uint64_t GetPosition() const { return position_; }

private:
    const zvcore::UTF16String* text_;
    zvcore::UTF16String separators_;
    uint64_t position_;
    bool skipRepeated_;
};

} // namespace app

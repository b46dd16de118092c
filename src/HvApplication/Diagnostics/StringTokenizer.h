#pragma once
// Splits text at separator characters: console arguments (UTF-16) and the narrow names the script
// classes take apart (event types at "."). One set of rules for both character types.

#include <cstdint>
#include <string>

#include "zvcore/UTF16String.h"

namespace app {

/// A separator tokenizer over a text it does not own (the text must outlive it).
template <class Char>
class BasicStringTokenizer {
public:
    using String = std::basic_string<Char>;

    static constexpr uint64_t kExhausted = ~uint64_t(0);

    BasicStringTokenizer(const String& text, const String& separators, uint64_t position = 0,
                         bool skipRepeatedSeparators = false);

    /// Clears `token`, then fills it with the text from the position up to the next separator (or
    /// the end) and moves past that separator. With skipping on, following positions whose single
    /// character equals the separator text are skipped too. At the end of the text the tokenizer is
    /// exhausted and later tokens stay empty. Returns the token.
    const String& NextToken(String& token);
    /// The same, returning the token by value.
    String NextToken();

    /// How many non-empty tokens a fresh copy (position 0, no skipping, the same separators) yields
    /// before the first empty one; 0 for an empty text. `tokenizer` is not changed.
    static uint64_t CountTokens(const BasicStringTokenizer& tokenizer);
    uint64_t CountTokens() const { return CountTokens(*this); }

    bool IsExhausted() const { return position_ == kExhausted; }
    uint64_t GetPosition() const { return position_; }

private:
    const String* text_;
    String separators_;
    uint64_t position_;
    bool skipRepeated_;
};

extern template class BasicStringTokenizer<char>;
extern template class BasicStringTokenizer<char16_t>;

/// The console's tokenizer.
using StringTokenizer = BasicStringTokenizer<char16_t>;

} // namespace app

/*
 * Splits text at any one of the separator characters, one token per NextToken call. position_
 * carries the state between calls and becomes kExhausted at the end, after which tokens come back
 * empty. The text is held by pointer, so it must outlive the tokenizer.
 */
#include "Diagnostics/StringTokenizer.h"

#include <string_view>

namespace app {

template <class Char>
BasicStringTokenizer<Char>::BasicStringTokenizer(const String& text, const String& separators, uint64_t position,
                                                 bool skipRepeatedSeparators)
    : text_(&text), separators_(separators), position_(position), skipRepeated_(skipRepeatedSeparators)
{
    if (position_ != kExhausted && position_ >= text_->size())
        position_ = kExhausted;
}

template <class Char>
auto BasicStringTokenizer<Char>::NextToken(String& token) -> const String&
{
    token.clear();
    if (position_ == kExhausted)
        return token;
    const String& text = *text_;
    const size_t start = static_cast<size_t>(position_);
    const size_t end = text.find_first_of(separators_, start);
    if (end == String::npos) {
        token.assign(text, start, String::npos);
        position_ = kExhausted;
        return token;
    }
    token.assign(text, start, end - start);
    size_t next = end + 1;
    if (skipRepeated_)
        while (next < text.size() && std::basic_string_view<Char>(&text[next], 1) == separators_)
            ++next;
    // A separator ending the text yields no empty last token: for "a,", next is 2, the size, so
    // position_ becomes kExhausted.
    position_ = next >= text.size() ? kExhausted : next;
    return token;
}

template <class Char>
auto BasicStringTokenizer<Char>::NextToken() -> String
{
    String token;
    NextToken(token);
    return token;
}

template <class Char>
uint64_t BasicStringTokenizer<Char>::CountTokens(const BasicStringTokenizer& tokenizer)
{
    // Counting from 0 on a separate tokenizer leaves the argument's position alone; the first
    // empty token ends it.
    BasicStringTokenizer copy(*tokenizer.text_, tokenizer.separators_, 0, false);
    uint64_t count = 0;
    String token;
    while (!copy.NextToken(token).empty())
        ++count;
    return count;
}

template class BasicStringTokenizer<char>;
template class BasicStringTokenizer<char16_t>;

} // namespace app

#include "Diagnostics/StringTokenizer.h"

namespace app {

StringTokenizer::StringTokenizer(const zvcore::UTF16String& text, const zvcore::UTF16String& separators,
                                 uint64_t position, bool skipRepeatedSeparators)
    : text_(&text), separators_(separators), position_(position), skipRepeated_(skipRepeatedSeparators)
{
    if (position_ != kExhausted && position_ >= text_->size())
        position_ = kExhausted;
}

const zvcore::UTF16String& StringTokenizer::NextToken(zvcore::UTF16String& token)
{
    token.clear();
    if (position_ == kExhausted)
        return token;
    const zvcore::UTF16String& text = *text_;
    const size_t start = static_cast<size_t>(position_);
    const size_t end = text.find_first_of(separators_, start);
    if (end == zvcore::UTF16String::npos) {
        token.assign(text, start, zvcore::UTF16String::npos);
        position_ = kExhausted;
        return token;
    }
    token.assign(text, start, end - start);
    size_t next = end + 1;
    if (skipRepeated_)
        while (next < text.size() && std::u16string_view(&text[next], 1) == separators_)
            ++next;
    position_ = next >= text.size() ? kExhausted : next;
    return token;
}

zvcore::UTF16String StringTokenizer::NextToken()
{
    zvcore::UTF16String token;
    NextToken(token);
    return token;
}

uint64_t StringTokenizer::CountTokens(const StringTokenizer& tokenizer)
{
    StringTokenizer copy(*tokenizer.text_, tokenizer.separators_, 0, false);
    uint64_t count = 0;
    zvcore::UTF16String token;
    while (!copy.NextToken(token).empty())
        ++count;
    return count;
}

} // namespace app

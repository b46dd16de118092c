#pragma once
// The syntax of text dictionary lines and of localisation keys, and the escape processing of
// values.

#include <cstdint>
#include <string>
#include <string_view>

#include "Localization/Dictionary/StringImpl.h"

namespace dorvix_private {

/// Splits a dictionary line: the content between the first two unescaped double quotes (or the
/// whole line without quotes), an optional "$$$" prefix, the key up to the first '=' and the raw
/// value after it. False for a prefix of one or two '$'.
bool SplitLine(std::u16string_view line, std::u16string_view& key, std::u16string_view& value);

/// The value after escape processing: backslash and caret escapes, then "#{name}" characters.
StringImpl UnescapeValue(const char16_t* text, uint32_t length);
inline StringImpl UnescapeValue(std::u16string_view text)
{
    return UnescapeValue(text.data(), static_cast<uint32_t>(text.size()));
}

/// Splits a localisation key "[$$$]key[=default]". False for a prefix of one or two '$'.
bool SplitKey(std::string_view text, std::string_view& key, std::string_view& defaultText);

/// Appends a value in the text form's escaping: LF as \n, CR as \r, '"' as \".
void AppendEscapedValue(std::u16string& out, std::u16string_view value);

} // namespace dorvix_private

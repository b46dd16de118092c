#pragma once
// UTF-16 and UTF-8 text of the foundation library.
//
// User texts, keys and paths are UTF-16 (`UTF16String`); files and traces use UTF-8 in std::string.
// Conversions never throw: an invalid sequence becomes U+FFFD (one per bad byte or lone surrogate).

#include <string>
#include <string_view>

namespace zvcore {

using UTF16String = std::u16string;
using UTF16Char = char16_t;

UTF16String UTF8to16(std::string_view utf8);
std::string UTF16to8(std::u16string_view utf16);
/// True when the bytes are well-formed UTF-8, so that they come back unchanged through UTF8to16
/// and UTF16to8 (a path that is not would name another file after the round trip).
bool IsValidUTF8(std::string_view bytes);
/// The same as UTF16to8; kept under the name callers use for "a standard string".
std::string UTF16toStdString(std::u16string_view utf16);
/// Widens 7-bit text; a byte above 0x7F becomes U+FFFD.
UTF16String AsciiToUTF16(std::string_view ascii);

namespace utility {
using zvcore::UTF8to16;
using zvcore::UTF16to8;
using zvcore::AsciiToUTF16;

/// Replaces "@0" .. "@9" in `text` by the matching argument; placeholders without an argument, and
/// "@" followed by anything else, stay as they are. Arguments are not rescanned.
UTF16String ReplaceInString(const UTF16String& text, const UTF16String& arg0);
UTF16String ReplaceInString(const UTF16String& text, const UTF16String& arg0, const UTF16String& arg1);
UTF16String ReplaceInString(const UTF16String& text, const UTF16String& arg0, const UTF16String& arg1,
                            const UTF16String& arg2);
/// All ten placeholders at once; callers with fewer arguments pass empty strings for the rest.
UTF16String ReplaceInString(const UTF16String& text, const UTF16String& arg0, const UTF16String& arg1,
                            const UTF16String& arg2, const UTF16String& arg3, const UTF16String& arg4,
                            const UTF16String& arg5, const UTF16String& arg6, const UTF16String& arg7,
                            const UTF16String& arg8, const UTF16String& arg9);
UTF16String ReplaceInString(const UTF16String& text, const UTF16String* args, size_t count);

/// ASCII case folding only: other characters are left as they are.
UTF16String ToLowerCase(std::u16string_view text);
UTF16String ToUpperCase(std::u16string_view text);
inline UTF16String LowerCase(std::u16string_view text) { return ToLowerCase(text); }
inline UTF16String UpperCase(std::u16string_view text) { return ToUpperCase(text); }
std::string ToLowerCase(std::string_view text);
std::string ToUpperCase(std::string_view text);

namespace CaseInsensitive {
/// Equal after ASCII case folding.
bool StringEquals(std::u16string_view a, std::u16string_view b);
bool StringEquals(std::string_view a, std::string_view b);
/// Strict weak order after ASCII case folding (for maps keyed without regard to case).
bool StringLess(std::u16string_view a, std::u16string_view b);
} // namespace CaseInsensitive

} // namespace utility
} // namespace zvcore

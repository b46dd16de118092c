#pragma once
// Text pieces of the property-list form: base64, and which texts XML can carry as they are.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zvcore/UTF16String.h"

namespace zvcore::proplist::text {

std::string EncodeBase64(const std::uint8_t* data, size_t size);
inline std::string EncodeBase64(std::string_view s)
{
    return EncodeBase64(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}
/// Strict decoding (padding required, whitespace between groups allowed); nothing on bad input.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::u16string_view text);

/// True for well-formed UTF-8 whose every character XML 1.0 allows.
bool IsXmlText(std::string_view utf8);
/// True for well-formed UTF-16 (no lone surrogates) whose every character XML 1.0 allows.
bool IsXmlText(std::u16string_view utf16);

/// Escapes for element content and for attribute values. Carriage returns (and in attributes tabs
/// and line feeds) become character references, which XML does not normalise away.
void AppendEscapedContent(std::string& out, std::string_view utf8);
void AppendEscapedAttribute(std::string& out, std::string_view utf8);

} // namespace zvcore::proplist::text

#pragma once
// Strict UTF-8 <-> UTF-16 coding behind the built-in conversion table.

#include <cstdint>
#include <string_view>

namespace dorvix_private::utf8 {

/// Decodes `count` bytes. Writes at most `capacity` units to `out` (which may be null for
/// counting) and sets `units` to the number the whole text needs. False for bytes that are not
/// UTF-8 (bad sequences, overlong forms, surrogates, values above U+10FFFF).
bool Decode(const char* bytes, uint32_t count, char16_t* out, uint32_t capacity, uint32_t& units);

/// Encodes `count` units. Writes whole characters while they fit in `capacity`; `written` is the
/// bytes written, `needed` the bytes the whole text needs. False for a lone surrogate.
bool Encode(const char16_t* units, uint32_t count, char* out, uint32_t capacity, uint32_t& written,
            uint32_t& needed);

/// Decodes when the bytes are UTF-8, else widens each byte to one unit (never fails).
std::u16string DecodeOrWiden(std::string_view bytes);

} // namespace dorvix_private::utf8

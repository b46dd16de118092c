#pragma once
// Comparisons of 16-bit texts that ignore the case of the ASCII letters A to Z only: accented and
// non-Latin letters must match exactly. For command words and keywords, not for user texts.

#include <string_view>

namespace app::String16 {

/// True when `text` is not empty and begins with `prefix`.
bool StartsWithIgnoreCase(std::u16string_view text, std::u16string_view prefix);
/// True when both hold the same code units after folding A to Z.
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);

} // namespace app::String16

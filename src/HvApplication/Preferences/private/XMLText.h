#pragma once
// The library's XMLCh is char16_t here, so its strings are the program's UTF-16 strings as they are.

#include <string_view>
#include <type_traits>

#include <xercesc/util/XercesDefs.hpp>

#include "zvcore/UTF16String.h"

namespace app::xmltext {

static_assert(std::is_same_v<XMLCh, char16_t>, "the XML library must use 16-bit characters");

/// Copies up to the terminating zero; null gives an empty string.
inline zvcore::UTF16String ToUTF16(const XMLCh* text)
{
    return text ? zvcore::UTF16String(text) : zvcore::UTF16String();
}

/// The text up to the terminating zero, not copied; null gives an empty view.
inline std::u16string_view View(const XMLCh* text)
{
    return text ? std::u16string_view(text) : std::u16string_view();
}

} // namespace app::xmltext

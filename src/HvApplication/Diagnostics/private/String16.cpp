/*
 * Compares UTF-16 text with only A to Z folded; both public functions settle the lengths first,
 * because SameFolded indexes b by a's size.
 */
#include "Diagnostics/String16.h"

namespace app::String16 {

namespace {

char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

bool SameFolded(std::u16string_view a, std::u16string_view b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i]))
            return false;
    return true;
}

} // namespace

bool StartsWithIgnoreCase(std::u16string_view text, std::u16string_view prefix)
{
    // An empty text matches nothing, not even the empty prefix.
    return !text.empty() && text.size() >= prefix.size() && SameFolded(prefix, text.substr(0, prefix.size()));
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() && SameFolded(a, b);
}

} // namespace app::String16

/*
 * Keeps one error, as a code with its text, beside a list of warnings in the order they were
 * added; warnings alone do not make HasError true.
 */
#include "hbe/ExtendedErrorInfo.h"

#include <algorithm>

namespace hbe {

ExtendedErrorInfo::ExtendedErrorInfo(int32_t code, const zvcore::UTF16String& text) : code_(code), text_(text) {}

void ExtendedErrorInfo::Clear() { *this = ExtendedErrorInfo(); }

bool ExtendedErrorInfo::HasError() const { return code_ != 0 || !text_.empty(); }

void ExtendedErrorInfo::AddWarning(const zvcore::UTF16String& text, bool onlyIfNew)
{
    if (onlyIfNew && std::find(warnings_.begin(), warnings_.end(), text) != warnings_.end())
        return;
    warnings_.push_back(text);
}

zvcore::UTF16String ExtendedErrorInfo::GetWarningText(size_t index) const
{
    // An index past the end gives an empty text instead of an out-of-range access.
    return index < warnings_.size() ? warnings_[index] : zvcore::UTF16String();
}

} // namespace hbe

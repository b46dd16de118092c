#pragma once
// Path and name checks the batch exports share.

#include <filesystem>
#include <string>
#include <system_error>

#include "zvcore/UTF16String.h"

namespace app::batchpaths {

/// Whether `inner` is `outer` or lies below it, compared by path components once the symbolic
/// links of the parts that exist are resolved (".../Mix2" does not lie inside ".../Mix"). False
/// when either cannot be resolved or is empty.
inline bool LiesInside(const std::string& inner, const std::string& outer)
{
    if (inner.empty() || outer.empty())
        return false;
    std::error_code error;
    const std::filesystem::path in = std::filesystem::weakly_canonical(inner, error);
    if (error)
        return false;
    const std::filesystem::path out = std::filesystem::weakly_canonical(outer, error);
    if (error)
        return false;
    auto a = in.begin();
    for (auto b = out.begin(); b != out.end(); ++b, ++a) {
        if (b->empty())
            continue; // the empty last part of a trailing separator
        if (a == in.end() || *a != *b)
            return false;
    }
    return true;
}

/// `text` without the spaces and tabs at either end.
inline zvcore::UTF16String TrimBlanks(const zvcore::UTF16String& text)
{
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace app::batchpaths

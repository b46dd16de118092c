#pragma once
// Path checks the batch exports share.

#include <filesystem>
#include <string>
#include <system_error>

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

} // namespace app::batchpaths

#pragma once
// Sample counts scaled between rates, and the rows of channel groups an insertion lays over
// tracks: shared by the insertion members of the session and their utilities.

#include <cstdint>
#include <map>
#include <numeric>
#include <vector>

#include <boost/rational.hpp>

#include "zvcore/UTF16String.h"

namespace app::utility {

/// v × ratio, dividing by the common factor of v and the denominator first and truncating toward
/// zero, in 128 bits. False, leaving `value` alone, when the result does not fit in 64 bits.
inline bool ScaleByRatio(int64_t& value, const boost::rational<int64_t>& ratio)
{
    const int64_t denominator = ratio.denominator();
    if (denominator == 0)
        return false;
    const uint64_t magnitude = value < 0 ? uint64_t(0) - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const uint64_t denominatorMagnitude = denominator < 0 ? uint64_t(0) - static_cast<uint64_t>(denominator)
                                                          : static_cast<uint64_t>(denominator);
    const __int128 g = static_cast<__int128>(std::gcd(magnitude, denominatorMagnitude));
    const __int128 scaled = static_cast<__int128>(value) / g * ratio.numerator() / (static_cast<__int128>(denominator) / g);
    if (scaled > INT64_MAX || scaled < INT64_MIN)
        return false;
    value = static_cast<int64_t>(scaled);
    return true;
}

/// Spreads the items over rows (one row stands for one track later): items whose key was seen go
/// to the row after the one that key last used; a new key goes to row 0 with `newKeysAtFirstRow`,
/// else to the row after the previous item's (row 0 for the first). Items with an empty key are
/// left out. `rows` is replaced.
template <typename Item, typename KeyFunction>
void SplitIntoRowsByKey(const std::vector<Item>& items, KeyFunction key, bool newKeysAtFirstRow,
                        std::vector<std::vector<Item>>& rows)
{
    std::vector<std::vector<Item>> result;
    std::map<zvcore::UTF16String, size_t> lastRow;
    size_t current = 0;
    bool first = true;
    for (const Item& item : items) {
        const zvcore::UTF16String text = key(item);
        if (text.empty())
            continue;
        size_t row = 0;
        const auto seen = lastRow.find(text);
        if (seen != lastRow.end())
            row = seen->second + 1;
        else if (newKeysAtFirstRow)
            row = 0;
        else
            row = first ? current : current + 1;
        lastRow[text] = row;
        current = row;
        if (row < result.size())
            result[row].push_back(item);
        else
            result.push_back({item});
        first = false;
    }
    rows = std::move(result);
}

} // namespace app::utility

/*
 * A property list keeps its entries in a vector and finds them through a hash map from key to
 * position. The vector gives walkers a plain sequence, while the map spares lookups a scan. The
 * two must change together, since Find trusts a position from the map without checking it.
 */
#pragma once
// The storage of a property list, shared by the list and its readers and writers.

#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "zvcore/proplist/PropList.h"

namespace zvcore::proplist {

/// One value. The alternative's index is its PropListPropertyType.
using Value = std::variant<std::monostate, UTF16String, std::string, bool, std::int32_t, std::uint32_t,
                           std::int64_t, std::uint64_t, float, double, PropList::Bytes,
                           std::unique_ptr<PropList>, std::uint16_t, std::vector<UTF16String>,
                           std::vector<std::string>, std::vector<bool>, std::vector<std::uint16_t>,
                           std::vector<std::int32_t>, std::vector<std::uint32_t>, std::vector<std::int64_t>,
                           std::vector<std::uint64_t>, std::vector<float>, std::vector<double>>;

// This checks only the number of alternatives. Their order has to follow the enum by hand.
static_assert(std::variant_size_v<Value> == kPropertyType_DoubleArray + 1);

struct PropList::Impl {
    struct Entry {
        std::string key;
        Value value;
    };
    std::vector<Entry> entries;
    std::unordered_map<std::string, size_t> index;

    // The result points into entries, so adding or removing an entry can leave it dangling.
    const Value* Find(const std::string& key) const
    {
        auto it = index.find(key);
        return it == index.end() ? nullptr : &entries[it->second].value;
    }
    void Set(const std::string& key, Value value);
};

namespace detail {
struct PropListAccess {
    static const PropList::Impl& Of(const PropList& list) { return *list.impl_; }
    static PropList::Impl& Of(PropList& list) { return *list.impl_; }
};
} // namespace detail

} // namespace zvcore::proplist

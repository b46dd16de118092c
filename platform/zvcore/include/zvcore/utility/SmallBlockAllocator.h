#pragma once
// The foundation's small-block allocator: the standard allocator does the same job here, so its
// container aliases are the standard containers.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace zvcore::utility::SmallBlockAllocator {

template <typename T>
using allocator = std::allocator<T>;
template <typename T>
using vector = std::vector<T>;
template <typename K, typename V, typename C = std::less<K>>
using map = std::map<K, V, C>;
template <typename K, typename C = std::less<K>>
using set = std::set<K, C>;
using u16string = std::u16string;

} // namespace zvcore::utility::SmallBlockAllocator

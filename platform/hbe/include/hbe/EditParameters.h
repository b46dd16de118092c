#pragma once
// The edit parameters of a track or clip: small (key, value) settings the editors keep with it and
// the session saves as they are. A plain value, compared and copied as a whole.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace hbe {

class EditParameters {
public:
    using Map = std::map<uint32_t, uint32_t>;

    bool Has(uint32_t key) const { return values_.count(key) != 0; }
    /// The value under the key, `fallback` when it has none.
    uint32_t Get(uint32_t key, uint32_t fallback = 0) const
    {
        auto it = values_.find(key);
        return it == values_.end() ? fallback : it->second;
    }
    void Set(uint32_t key, uint32_t value) { values_[key] = value; }
    void Remove(uint32_t key) { values_.erase(key); }
    void Clear() { values_.clear(); }
    bool Empty() const { return values_.empty(); }
    const Map& GetAll() const { return values_; }
    /// The pairs in key order, as the session keeps them.
    std::vector<std::pair<uint32_t, uint32_t>> GetPairs() const { return {values_.begin(), values_.end()}; }
    void SetPairs(const std::vector<std::pair<uint32_t, uint32_t>>& pairs)
    {
        values_.clear();
        for (const auto& [key, value] : pairs)
            values_[key] = value;
    }

    friend bool operator==(const EditParameters&, const EditParameters&) = default;

private:
    Map values_;
};

} // namespace hbe

#pragma once
// The in-memory look-up structure of both stores: an open-addressing table (linear probing, at
// most half full) from the keyed identity hash of a key to handles of what holds the key. The
// stored bucket hash samples a few bytes of a key only, so keys of one shape crowd into a few of
// its buckets; this table goes by every byte, and by a hash no file can aim at.
//
// Nothing is ever taken out of the table, so a search meets the handles filed under one hash in
// the order they were added (growth keeps that order): the stores rely on it to find the earliest
// of equal keys.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dorvix_private {

class KeyIndex {
public:
    /// Handles are the stores' own; this one value is never one.
    static constexpr uint64_t kNoHandle = ~uint64_t(0);

    /// Files `handle` under `hash`, after every handle already filed under it.
    void Add(uint64_t hash, uint64_t handle);

    /// The first handle filed under `hash` that `matches` accepts (it is asked in filing order),
    /// as a reference its store may repoint; null when none does.
    template <typename Matches>
    uint64_t* Find(uint64_t hash, Matches&& matches)
    {
        if (slots_.empty())
            return nullptr;
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (slot.handle == kNoHandle)
                return nullptr;
            if (slot.hash == hash && matches(slot.handle))
                return &slot.handle;
        }
    }
    template <typename Matches>
    const uint64_t* Find(uint64_t hash, Matches&& matches) const
    {
        return const_cast<KeyIndex*>(this)->Find(hash, matches);
    }

    /// Room for `count` handles in all without growing.
    void Reserve(size_t count);
    size_t Count() const { return count_; }
    void Clear();

private:
    struct Slot {
        uint64_t hash;
        uint64_t handle;
    };
    void Grow();
    /// To `size` slots (a power of two above twice the count).
    void Resize(size_t size);
    void Place(uint64_t hash, uint64_t handle);

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

} // namespace dorvix_private

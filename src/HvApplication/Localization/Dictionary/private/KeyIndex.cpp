#include "Localization/Dictionary/private/KeyIndex.h"

namespace dorvix_private {

namespace {

constexpr size_t kFirstSize = 16;

} // namespace

void KeyIndex::Clear()
{
    slots_.clear();
    mask_ = 0;
    count_ = 0;
}

void KeyIndex::Place(uint64_t hash, uint64_t handle)
{
    size_t i = hash & mask_;
    while (slots_[i].handle != kNoHandle)
        i = (i + 1) & mask_;
    slots_[i] = Slot{hash, handle};
}

void KeyIndex::Reserve(size_t count)
{
    size_t size = slots_.empty() ? kFirstSize : slots_.size();
    while (count * 2 > size)
        size *= 2;
    if (size > slots_.size())
        Resize(size);
}

void KeyIndex::Add(uint64_t hash, uint64_t handle)
{
    if ((count_ + 1) * 2 > slots_.size())
        Grow();
    Place(hash, handle);
    ++count_;
}

void KeyIndex::Grow() { Resize(slots_.empty() ? kFirstSize : slots_.size() * 2); }

void KeyIndex::Resize(size_t size)
{
    std::vector<Slot> old(size, Slot{0, kNoHandle});
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    if (old.empty())
        return;
    // Walked from an empty slot, every run of filled slots is met from its start, so handles of
    // one hash (which lie in one run, in filing order) are placed again in that order.
    size_t start = 0;
    while (old[start].handle != kNoHandle)
        ++start;
    for (size_t n = 1; n <= old.size(); ++n) {
        const Slot& slot = old[(start + n) % old.size()];
        if (slot.handle != kNoHandle)
            Place(slot.hash, slot.handle);
    }
}

} // namespace dorvix_private

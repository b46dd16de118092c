/*
 * Holds a tree of named sections, each with keyed entries made of a text and a type. A parent owns
 * its first child and each child owns its next sibling; the parent, previous and last-child links
 * are plain pointers that have to be kept in step with that chain. Sections with more than four
 * children or entries can also have a hash index, which points into the list or map. Lookups use
 * the index when there is one and otherwise search the list or map, with the same result.
 */
#include "Preferences/Section.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace app {

namespace {

// Equality four units at a time (names are short: a call to memcmp costs more than the compare).
bool SameUnits(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    size_t i = 0;
    // memcpy reads eight bytes whatever the alignment of the text. A name of 6 units takes one
    // pass here and two single compares below.
    for (; i + 4 <= a.size(); i += 4) {
        uint64_t x, y;
        std::memcpy(&x, a.data() + i, sizeof x);
        std::memcpy(&y, b.data() + i, sizeof y);
        if (x != y)
            return false;
    }
    for (; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Items of one name, found by the name's hash in an open-addressed table (linear probing; a
// removed item leaves a marker until the next rebuild). The table points at the items, whose
// names never change while they are in it; an item leaves it before it is destroyed.
template <typename Item, std::u16string_view (*NameOf)(const Item&)>
class NameTable {
public:
    static uint64_t Hash(std::u16string_view name)
    {
        // Four units at a time: names are short and often share a prefix.
        uint64_t h = 0x9E3779B97F4A7C15ull ^ name.size();
        size_t i = 0;
        for (; i + 4 <= name.size(); i += 4) {
            uint64_t chunk;
            std::memcpy(&chunk, name.data() + i, sizeof chunk);
            h = (h ^ chunk) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        if (i < name.size()) {
            uint64_t chunk = 0;
            // The last one to three units go into one word, the first in the low 16 bits. The size
            // was mixed in at the start, so trailing zero units still change what is hashed.
            for (size_t shift = 0; i < name.size(); ++i, shift += 16)
                chunk |= uint64_t(name[i]) << shift;
            h = (h ^ chunk) * 0xFF51AFD7ED558CCDull;
        }
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 33;
        return h | 1; // never 0
    }

    // Needs a Reset first, as a table of no slots has no usable mask. The loop ends because Insert
    // leaves at least half the slots unused. A removed item's slot keeps its hash, so the probe
    // goes on past it.
    const Item* Find(std::u16string_view name) const
    {
        const uint64_t h = Hash(name);
        const size_t mask = slots_.size() - 1;
        for (size_t i = size_t(h) & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.hash == 0)
                return nullptr;
            if (slot.hash == h && slot.item && SameUnits(NameOf(*slot.item), name))
                return slot.item;
        }
    }

    /// Keeps an earlier item of the same name. False when the table must be rebuilt first.
    bool Insert(const Item& item)
    {
        // Markers count as taken, since they lengthen probes just as items do. After Reset(5)
        // there are 16 slots: eight can be taken, and the next Insert gives false. A table that
        // was never Reset has no slots and gives false too.
        if ((taken_ + 1) * 2 > slots_.size())
            return false;
        if (!Find(NameOf(item)))
            Place(item);
        return true;
    }

    // Compares addresses, not names: a later item of the same name was never put in, so erasing it
    // runs to an unused slot and leaves the earlier item alone.
    void Erase(const Item& item)
    {
        const size_t mask = slots_.size() - 1;
        for (size_t i = size_t(Hash(NameOf(item))) & mask; slots_[i].hash != 0; i = (i + 1) & mask)
            if (slots_[i].item == &item) {
                // The hash stays, because a 0 here would end Find early for items placed further
                // along the same probe.
                slots_[i].item = nullptr;
                return;
            }
    }

    /// Empties the table for `count` items, dropping the markers; then Insert each in order.
    void Reset(size_t count)
    {
        // A power of two, so that size - 1 works as a mask: 5 items ask for 15 slots and get 16, 9
        // ask for 27 and get 32.
        size_t size = 8;
        while (size < count * 3)
            size *= 2;
        slots_.assign(size, Slot{});
        taken_ = 0;
    }

private:
    struct Slot {
        uint64_t hash = 0;          // 0: never used
        const Item* item = nullptr; // null with a hash: removed
    };

    // Relies on Insert having checked that a slot is free and the name is new.
    void Place(const Item& item)
    {
        const uint64_t h = Hash(NameOf(item));
        const size_t mask = slots_.size() - 1;
        size_t i = size_t(h) & mask;
        while (slots_[i].hash != 0)
            i = (i + 1) & mask;
        slots_[i] = {h, &item};
        ++taken_;
    }

    std::vector<Slot> slots_;
    size_t taken_ = 0; // slots with a hash
};

std::u16string_view EntryKey(const Section::EntryMap::value_type& entry) { return entry.first; }

} // namespace

struct Section::ChildIndex : NameTable<Section, &Section::NameOf> {};
struct Section::EntryIndex : NameTable<Section::EntryMap::value_type, &EntryKey> {};

namespace {

// Fewer children or entries are searched without an index: no slower, and no memory spent.
constexpr size_t kIndexedWidth = 4;

} // namespace

Section::Section() = default;

// Inserts the children in list order, so that of several with one name the first is found, just as
// in the search without an index.
void Section::RebuildChildIndex()
{
    if (childCount_ <= kIndexedWidth) {
        childIndex_.reset();
        return;
    }
    if (!childIndex_)
        childIndex_ = std::make_unique<ChildIndex>();
    childIndex_->Reset(childCount_);
    for (const Section* child = firstChild_.get(); child; child = child->nextSibling_.get())
        childIndex_->Insert(*child);
}

void Section::RebuildEntryIndex()
{
    if (entries_.size() <= kIndexedWidth) {
        entryIndex_.reset();
        return;
    }
    if (!entryIndex_)
        entryIndex_ = std::make_unique<EntryIndex>();
    entryIndex_->Reset(entries_.size());
    for (const auto& entry : entries_)
        entryIndex_->Insert(entry);
}

// Finds or adds the key and gives its text for the caller to write, or null when the key is there
// with another type. Without indexed, an added key would be missing from the index, so the index
// is dropped and lookups go to the map until it is rebuilt.
zvcore::UTF16String* Section::TextOfType(const zvcore::UTF16String& key, const zvcore::UTF16String& type,
                                         bool indexed)
{
    // The fifth entry finds no index and has one built for all five; later ones are inserted
    // singly until the table asks for a rebuild.
    auto [it, added] = entries_.try_emplace(key, zvcore::UTF16String(), type);
    if (added && !indexed)
        entryIndex_.reset();
    else if (added && entries_.size() > kIndexedWidth && !(entryIndex_ && entryIndex_->Insert(*it)))
        RebuildEntryIndex();
    return added || it->second.second == type ? &it->second.first : nullptr;
}

void Section::IndexEntries() { RebuildEntryIndex(); }

const Section::EntryMap::mapped_type* Section::FindEntry(std::u16string_view key) const
{
    if (entryIndex_) {
        const EntryMap::value_type* entry = entryIndex_->Find(key);
        return entry ? &entry->second : nullptr;
    }
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

void Section::ClearEntries()
{
    entries_.clear();
    entryIndex_.reset();
}

// The section must come from new, as the list takes ownership of it here. Linking comes before
// counting and indexing because a rebuild walks the list and has to meet the new child.
Section::Section(Section& parent, const zvcore::UTF16String& name) : parent_(&parent), name_(name)
{
    previousSibling_ = parent.lastChild_;
    if (previousSibling_)
        previousSibling_->nextSibling_.reset(this);
    else
        parent.firstChild_.reset(this);
    parent.lastChild_ = this;
    if (++parent.childCount_ > kIndexedWidth && !(parent.childIndex_ && parent.childIndex_->Insert(*this)))
        parent.RebuildChildIndex();
}

Section::~Section()
{
    // Deleted directly rather than through DestroyChildAndFollowing: let go of the owner's link
    // first so it does not delete this again.
    if (parent_) {
        // Runs while the following siblings are still linked: they are destroyed below along with
        // this section, so the parent must forget the whole tail.
        parent_->ForgetChildrenFrom(this);
        std::unique_ptr<Section>& owner =
            previousSibling_ ? previousSibling_->nextSibling_ : parent_->firstChild_;
        if (owner.get() == this)
            owner.release();
        parent_->lastChild_ = previousSibling_;
    }
    DestroyChain(std::move(firstChild_));
    DestroyChain(std::move(nextSibling_));
}

void Section::DestroyChain(std::unique_ptr<Section> head)
{
    // Detach every node's child and sibling before it dies, so no destructor recurses.
    std::vector<std::unique_ptr<Section>> pending;
    if (head)
        pending.push_back(std::move(head));
    while (!pending.empty()) {
        std::unique_ptr<Section> node = std::move(pending.back());
        pending.pop_back();
        // Without a parent the node's destructor skips its unlinking, which would otherwise reach
        // for a parent or sibling that may be gone.
        node->parent_ = nullptr;
        node->previousSibling_ = nullptr;
        node->lastChild_ = nullptr;
        if (node->firstChild_)
            pending.push_back(std::move(node->firstChild_));
        if (node->nextSibling_)
            pending.push_back(std::move(node->nextSibling_));
    }
}

Section& Section::AppendChild(const zvcore::UTF16String& name) { return *new Section(*this, name); }

// Updates the count and the index but no links, so it has to run before the chain is cut, while
// the names can still be read.
void Section::ForgetChildrenFrom(const Section* first)
{
    for (const Section* child = first; child; child = child->nextSibling_.get()) {
        --childCount_;
        // A later child of the same name cannot be the first one left: it goes too.
        if (childIndex_)
            childIndex_->Erase(*child);
    }
    if (childCount_ <= kIndexedWidth)
        childIndex_.reset();
}

void Section::DestroyChildAndFollowing(Section& child)
{
    if (child.parent_ != this)
        return;
    ForgetChildrenFrom(&child);
    std::unique_ptr<Section>& owner = child.previousSibling_ ? child.previousSibling_->nextSibling_
                                                             : firstChild_;
    // Read from child now, because child is destroyed with the chain.
    lastChild_ = child.previousSibling_;
    DestroyChain(std::move(owner));
}

void Section::DestroyChildren()
{
    lastChild_ = nullptr;
    childCount_ = 0;
    childIndex_.reset();
    DestroyChain(std::move(firstChild_));
}

// Gives the first child of that name in list order. The const_cast only undoes the const that the
// index puts on its pointers.
Section* Section::FindChild(std::u16string_view name) const
{
    if (childIndex_)
        return const_cast<Section*>(childIndex_->Find(name));
    for (Section* child = firstChild_.get(); child; child = child->nextSibling_.get())
        if (SameUnits(child->name_, name))
            return child;
    return nullptr;
}

bool Section::GetValue(const zvcore::UTF16String& key, zvcore::UTF16String& value,
                       zvcore::UTF16String& type) const
{
    const EntryMap::mapped_type* entry = FindEntry(key);
    if (!entry)
        return false;
    value = entry->first;
    type = entry->second;
    return true;
}

// On false the old text and type stay: a key first set as uint32 cannot be set as another type
// until it is removed.
bool Section::SetValue(const zvcore::UTF16String& key, const zvcore::UTF16String& value,
                       const zvcore::UTF16String& type)
{
    zvcore::UTF16String* text = TextOfType(key, type);
    if (text)
        *text = value;
    return text != nullptr;
}

// Meant for adding many keys in a row, with one IndexEntries at the end instead of index work at
// every key.
bool Section::SetValueUnindexed(const zvcore::UTF16String& key, const zvcore::UTF16String& value,
                                const zvcore::UTF16String& type)
{
    zvcore::UTF16String* text = TextOfType(key, type, false);
    if (text)
        *text = value;
    return text != nullptr;
}

bool Section::SetEmptyValue(const zvcore::UTF16String& key, const zvcore::UTF16String& type)
{
    return SetValue(key, zvcore::UTF16String(), type);
}

bool Section::AppendValue(const zvcore::UTF16String& key, const zvcore::UTF16String& value,
                          const zvcore::UTF16String& type)
{
    zvcore::UTF16String* text = TextOfType(key, type);
    if (text)
        *text += value;
    return text != nullptr;
}

void Section::RemoveKey(const zvcore::UTF16String& key)
{
    auto it = entries_.find(key);
    if (it == entries_.end())
        return;
    // Has to precede the erase from the map, since it hashes the entry's key.
    if (entryIndex_)
        entryIndex_->Erase(*it);
    entries_.erase(it);
    if (entries_.size() <= kIndexedWidth)
        entryIndex_.reset();
}

// Gives the next section in document order: first child, else next sibling, else the next sibling
// of the nearest ancestor that has one. Adding depthChange to the current depth gives the new
// depth: from C in A/B/C, where only A has a next sibling, the change is -2 and depth 3 becomes 1.
// Null ends the walk.
Section* Section::DepthWalkToNextSection(int& depthChange) const
{
    if (firstChild_) {
        depthChange = 1;
        return firstChild_.get();
    }
    if (nextSibling_) {
        depthChange = 0;
        return nextSibling_.get();
    }
    depthChange = -1;
    const Section* node = parent_;
    while (node && !node->nextSibling_) {
        --depthChange;
        node = node->parent_;
    }
    return node ? node->nextSibling_.get() : nullptr;
}

// Takes on the other's entries and subtree but keeps this section's own name and place in its
// tree.
void Section::MakeSameAs(const Section& other)
{
    if (&other == this)
        return;
    // Copy into a scratch root first: `other` may sit inside the subtree about to be replaced.
    Section copy;
    copy.entries_ = other.entries_;
    std::vector<std::pair<const Section*, Section*>> pending{{&other, &copy}};
    while (!pending.empty()) {
        // The order in which the stack is emptied does not affect the result, as each section's
        // children are appended in one pass.
        auto [source, target] = pending.back();
        pending.pop_back();
        for (const Section* child = source->firstChild_.get(); child; child = child->nextSibling_.get()) {
            Section& made = target->AppendChild(child->name_);
            made.entries_ = child->entries_;
            made.RebuildEntryIndex();
            pending.emplace_back(child, &made);
        }
    }

    // From here on other may be destroyed, so only the copy is read.
    DestroyChildren();
    entries_ = std::move(copy.entries_);
    // The old index points at the entries just replaced.
    RebuildEntryIndex();
    firstChild_ = std::move(copy.firstChild_);
    lastChild_ = copy.lastChild_;
    childCount_ = copy.childCount_;
    childIndex_ = std::move(copy.childIndex_);
    copy.lastChild_ = nullptr;
    copy.childCount_ = 0;
    // The direct children still have the scratch root as their parent, which dies at the end of
    // this call. Deeper ones point at sections that kept their addresses.
    for (Section* child = firstChild_.get(); child; child = child->nextSibling_.get())
        child->parent_ = this;
}

} // namespace app

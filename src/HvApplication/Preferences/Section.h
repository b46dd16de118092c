#pragma once
// One node of a settings tree: a name, typed entries (key -> value text and type name) and links to
// its parent, siblings and first child.
//
// A section owns its first child and each child owns its next sibling, so destroying a section
// destroys its subtree and every sibling after it. Children keep the order they were added in;
// sibling names need not be unique (lookups take the first match). Destruction and deep copies
// are iterative, so trees of any width or depth are safe. A section with more than a few children
// keeps an index of their names, so that finding a child costs the same in any place of a wide
// section.

#include <map>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "zvcore/UTF16String.h"

namespace app {

class Section {
public:
    /// UTF-16 code unit order, as the strings' own; keys of one section often share a long prefix,
    /// which this skips several units at a time.
    struct UnitOrder {
        using is_transparent = void;
        bool operator()(std::u16string_view a, std::u16string_view b) const noexcept
        {
            const size_t n = a.size() < b.size() ? a.size() : b.size();
            size_t i = 0;
            for (; i + 4 <= n; i += 4) {
                uint64_t x, y;
                std::memcpy(&x, a.data() + i, sizeof x);
                std::memcpy(&y, b.data() + i, sizeof y);
                if (x != y)
                    break;
            }
            for (; i < n; ++i)
                if (a[i] != b[i])
                    return a[i] < b[i];
            return a.size() < b.size();
        }
    };
    /// key -> (value text, type name), in UTF-16 code unit order of the keys.
    using EntryMap = std::map<zvcore::UTF16String, std::pair<zvcore::UTF16String, zvcore::UTF16String>, UnitOrder>;
    using const_iterator = EntryMap::const_iterator;

    /// A root: no parent, no name, no entries.
    Section();
    /// Appends the new section as the parent's last child; the parent owns it from then on.
    /// @pre allocated with new (AppendChild does this).
    Section(Section& parent, const zvcore::UTF16String& name);
    /// Destroys the subtree and every following sibling, after unlinking from parent and
    /// previous sibling.
    virtual ~Section();
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

    /// Creates a new last child.
    Section& AppendChild(const zvcore::UTF16String& name);

    const zvcore::UTF16String& GetName() const { return name_; }
    Section* GetParent() const { return parent_; }
    Section* GetFirstChild_() const { return firstChild_.get(); }
    Section* GetNextSibling_() const { return nextSibling_.get(); }
    bool IsRoot() const { return parent_ == nullptr; }
    /// The first child with exactly that name, or null.
    Section* FindChild(std::u16string_view name) const;

    const_iterator Begin() const { return entries_.begin(); }
    const_iterator End() const { return entries_.end(); }
    /// The number of keys it holds (its child sections not counted).
    size_t GetKeyCount() const { return entries_.size(); }

    /// The entry's (value text, type name), or null when the key is absent. Copies nothing.
    const EntryMap::mapped_type* FindEntry(std::u16string_view key) const;
    /// False (outputs untouched) when the key is absent.
    bool GetValue(const zvcore::UTF16String& key, zvcore::UTF16String& value,
                  zvcore::UTF16String& type) const;
    /// False, changing nothing, when the key exists with another type name.
    bool SetValue(const zvcore::UTF16String& key, const zvcore::UTF16String& value,
                  const zvcore::UTF16String& type);
    bool SetEmptyValue(const zvcore::UTF16String& key, const zvcore::UTF16String& type);
    /// As SetValue, but the key index is dropped rather than kept up: for a reader filling a
    /// section, which calls IndexEntries once the section's entries are in. Lookups in between
    /// stay right, searching the entries themselves.
    bool SetValueUnindexed(const zvcore::UTF16String& key, const zvcore::UTF16String& value,
                           const zvcore::UTF16String& type);
    /// Builds the key index from the entries as they are (none for a few entries).
    void IndexEntries();
    /// Stores the value when the key is absent, appends to it when present with the same type;
    /// false for another type.
    bool AppendValue(const zvcore::UTF16String& key, const zvcore::UTF16String& value,
                     const zvcore::UTF16String& type);
    void RemoveKey(const zvcore::UTF16String& key);
    void ClearEntries();

    /// The next section in depth-first pre-order, or null: the first child (change +1), else the
    /// next sibling (0), else the next sibling of the nearest ancestor that has one (-k after
    /// climbing k levels).
    Section* DepthWalkToNextSection(int& depthChange) const;

    /// Replaces this section's entries and children by deep copies of the other's; the name stays.
    /// The other section may lie inside this one's subtree; making a section the same as itself
    /// changes nothing.
    void MakeSameAs(const Section& other);

    /// Destroys `child` (one of this section's children), its subtree and every sibling after it.
    void DestroyChildAndFollowing(Section& child);
    void DestroyChildren();

private:
    struct ChildIndex;
    struct EntryIndex;
    static std::u16string_view NameOf(const Section& section) { return section.name_; }
    static void DestroyChain(std::unique_ptr<Section> head);
    void RebuildChildIndex();
    void RebuildEntryIndex();
    /// The value text of the key's entry, made empty under `type` when the key is absent; null
    /// when the entry holds another type. A new entry joins the key index, or with `indexed`
    /// false the index goes.
    zvcore::UTF16String* TextOfType(const zvcore::UTF16String& key, const zvcore::UTF16String& type,
                                    bool indexed = true);
    /// Takes `first` and every sibling after it out of the count and the index (before they go).
    void ForgetChildrenFrom(const Section* first);

    Section* parent_ = nullptr;
    Section* previousSibling_ = nullptr;
    std::unique_ptr<Section> nextSibling_;
    std::unique_ptr<Section> firstChild_;
    zvcore::UTF16String name_;
    EntryMap entries_;
    // transient: makes appending a child constant-time in wide trees
    Section* lastChild_ = nullptr;
    // transient: indexes of the children's names (each to its first child of that name) and of
    // the keys, kept only for sections with more than a few
    size_t childCount_ = 0;
    std::unique_ptr<ChildIndex> childIndex_;
    std::unique_ptr<EntryIndex> entryIndex_;
};

} // namespace app

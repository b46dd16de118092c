#pragma once
// The array store: entries numbered in the order they arrive, kept in chunks of consecutive
// numbers, listed in the buckets of the stored key hash (what the binary form writes) and found
// through a key index. A chunk loaded from a file holds the whole file; a chunk filled by
// additions holds up to 100 entries. Entry numbers are never reused.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Localization/Dictionary/StringImpl.h"
#include "Localization/Dictionary/private/KeyHash.h"
#include "Localization/Dictionary/private/KeyIndex.h"

namespace dorvix_private {

/// A run of consecutive entry numbers from `base`. Each entry's span locates its key and text in
/// the chunk's data blocks: keys in bytes, texts in UTF-16 units (machine order). A removed entry
/// has neither key nor text length.
struct FastArrayChunk {
    struct Span {
        uint32_t keyOffset = 0, keyLength = 0;
        uint32_t valueOffset = 0, valueLength = 0;
    };
    // What a look-up reads comes first, so that it meets few cache lines.
    std::vector<Span> spans;
    std::vector<uint8_t> keyData;
    std::vector<char16_t> valueData;
    // Texts that were replaced by longer ones; empty until first needed.
    std::vector<std::unique_ptr<std::u16string>> valueReplacements;

    uint32_t entryCount = 0;
    uint32_t liveCount = 0;
    uint32_t base = 0;
    bool keysPresent = true;

    // Secondary texts, by ascending chunk-local entry index.
    std::vector<uint32_t> secondaryIndex, secondaryOffsets, secondaryLengths;
    std::vector<char16_t> secondaryData;
    std::vector<std::unique_ptr<std::u16string>> secondaryReplacements;

    bool IsLive(uint32_t local) const { return !keysPresent || spans[local].keyLength != 0; }
    std::string_view Key(uint32_t local) const;
    std::u16string_view Value(uint32_t local) const;
    /// Position of the entry's secondary text in the secondary arrays, or -1.
    int64_t FindSecondary(uint32_t local) const;
    std::u16string_view Secondary(uint32_t position) const;
};

class FastArray : public RefCountObj {
public:
    static constexpr uint32_t kNotFound = 0xFFFFFFFF;
    static constexpr uint32_t kChunkEntries = 100;

    FastArray();

    /// The number of the live entry with this key, or kNotFound. Of equal keys listed in its
    /// bucket, the first listed is found.
    uint32_t Find(std::string_view key) const;
    /// The text of the live entry with this key; false when there is none.
    bool FindText(std::string_view key, std::u16string_view& text) const;
    /// Adds an entry, or gives an existing one the new value (and secondary text, see the rules
    /// in the implementation); returns its number. kNotFound for an empty key.
    uint32_t Add(std::string_view key, std::u16string_view value, const std::u16string_view* secondary);
    /// Makes the entry dead (its number stays listed); returns its number or kNotFound.
    uint32_t Remove(std::string_view key);

    /// The text of entry `number`; false when there is no such live entry.
    bool GetText(uint32_t number, std::u16string_view& text) const;
    bool GetSecondaryText(uint32_t number, std::u16string_view& text) const;
    bool IsLive(uint32_t number) const;

    uint32_t EntryCount() const { return entryCount_; }
    uint32_t LiveCount() const { return liveCount_; }

    // Enumeration of live entries, starting at the end.
    /// Moves to the first live entry (from the end) or the next one; false at the end.
    bool NextEntry();
    bool AtEnd() const { return atEnd_; }
    /// The current entry's key; empty at the end.
    std::string_view CurrentKey() const;

    /// Text lines of every entry in number order (dead entries write nothing). Returns bytes.
    size_t WriteText(std::ostream& out) const;

    // For the loaders and writers of the file forms.
    const std::vector<FastArrayChunk>& Chunks() const { return chunks_; }
    const std::vector<uint32_t>& BucketList(uint32_t bucket) const { return buckets_[bucket]; }
    /// Appends entry `number` to a bucket's list. Only an entry listed under its own key's bucket
    /// can be found by its key, as a search of the lists would.
    void ListEntry(uint32_t bucket, uint32_t number);
    /// Room in the key index for `count` more listings.
    void ReserveListings(size_t count) { index_.Reserve(index_.Count() + count); }
    void AddCounts(uint32_t entries, uint32_t live) { entryCount_ += entries; liveCount_ += live; }
    /// Keeps a chunk a loader filled (its base must be EntryCount()); later additions open a
    /// chunk of their own after it.
    FastArrayChunk& AppendChunk(FastArrayChunk&& chunk);
    /// The chunk holding entry `number` and its chunk-local index; null when there is none.
    FastArrayChunk* FindChunk(uint32_t number, uint32_t& local);
    const FastArrayChunk* FindChunk(uint32_t number, uint32_t& local) const;
    /// Value replacement: unchanged when equal, in place when not longer, else in its own block.
    static void ReplaceValue(FastArrayChunk& chunk, uint32_t local, std::u16string_view value);

private:
    FastArrayChunk& OpenChunk();
    /// The live entry with this key (its chunk and chunk-local index); false when there is none.
    bool FindEntry(std::string_view key, const FastArrayChunk*& chunk, uint32_t& local) const;

    int64_t openChunk_ = -1;
    uint32_t entryCount_ = 0;
    uint32_t liveCount_ = 0;
    std::array<std::vector<uint32_t>, kBucketCount> buckets_;
    // Every listed entry with a key, by its key's identity hash, in list order; a handle is the
    // chunk's position (high 32 bits) and the chunk-local index. Removed entries stay in it.
    KeyIndex index_;
    std::vector<FastArrayChunk> chunks_;
    uint32_t position_ = 0;
    bool atEnd_ = true;
};

} // namespace dorvix_private

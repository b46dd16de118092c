#pragma once
// The array store: entries numbered in the order they arrive, kept in chunks of consecutive
// numbers, indexed by the key hash. A chunk loaded from a file holds the whole file; a chunk filled
// by additions holds up to 100 entries. Entry numbers are never reused.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Localization/Dictionary/StringImpl.h"
#include "Localization/Dictionary/private/KeyHash.h"

namespace dorvix_private {

/// A run of consecutive entry numbers from `base`. Offsets and lengths index the chunk's data
/// blocks: keys in bytes, texts in UTF-16 units (machine order).
struct FastArrayChunk {
    uint32_t entryCount = 0;
    uint32_t liveCount = 0;
    uint32_t base = 0;
    bool keysPresent = true;

    std::vector<uint32_t> keyOffsets, keyLengths;
    std::vector<uint32_t> valueOffsets, valueLengths;
    std::vector<uint8_t> keyData;
    std::vector<char16_t> valueData;

    // Secondary texts, by ascending chunk-local entry index.
    std::vector<uint32_t> secondaryIndex, secondaryOffsets, secondaryLengths;
    std::vector<char16_t> secondaryData;

    // Texts that were replaced by longer ones; empty until first needed.
    std::vector<std::unique_ptr<std::u16string>> valueReplacements;
    std::vector<std::unique_ptr<std::u16string>> secondaryReplacements;

    bool IsLive(uint32_t local) const { return !keysPresent || keyLengths[local] != 0; }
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

    /// The number of the live entry with this key, or kNotFound.
    uint32_t Find(std::string_view key) const;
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
    std::vector<FastArrayChunk>& Chunks() { return chunks_; }
    const std::vector<FastArrayChunk>& Chunks() const { return chunks_; }
    std::vector<uint32_t>& BucketList(uint32_t bucket) { return buckets_[bucket]; }
    const std::vector<uint32_t>& BucketList(uint32_t bucket) const { return buckets_[bucket]; }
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
    /// Indexes what loaders and additions appended to the bucket's list since its last search.
    void CatchUpIndex(uint32_t bucket) const;
    uint32_t FindIndexed(std::string_view key) const;
    uint32_t FindByFingerprint(uint32_t bucket, std::string_view key) const;

    int64_t openChunk_ = -1;
    uint32_t entryCount_ = 0;
    uint32_t liveCount_ = 0;
    std::array<std::vector<uint32_t>, kBucketCount> buckets_;
    // Key fingerprints of each bucket list, caught up lazily with lists filled by loaders: a search
    // of an ordinary bucket (a few entries) compares fingerprints, then keys.
    mutable std::array<std::vector<uint32_t>, kBucketCount> fingerprints_;
    // A bucket longer than kIndexedBucket (only crafted keys fill one) is searched through an index
    // instead: its entries by the identity hash of their key, each hash's entries in list order
    // (the order a search meets them in), so a search never walks the bucket. Caught up lazily too:
    // `indexed_` counts the list elements taken in. A hash's first entry is kept inline, any further
    // ones in `overflow_`.
    static constexpr size_t kIndexedBucket = 64;
    struct IndexSlot {
        uint32_t first;
        uint32_t overflow; // 1 + position in overflow_, 0 for none
    };
    mutable std::unordered_map<uint64_t, IndexSlot> index_;
    mutable std::vector<std::vector<uint32_t>> overflow_;
    mutable std::array<uint32_t, kBucketCount> indexed_{};
    std::vector<FastArrayChunk> chunks_;
    uint32_t position_ = 0;
    bool atEnd_ = true;
};

} // namespace dorvix_private

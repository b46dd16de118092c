// Reading the binary form of dictionary files: version 2 (a ready-made chunk of the array store
// with its bucket lists) and the older versions 1.0 and 1.5 (entries for the entry table).
//
// A version 2 chunk is read and checked whole before anything of it reaches the store, so a
// damaged file leaves the dictionary exactly as it was.

#include <algorithm>
#include <istream>
#include <string_view>
#include <utility>

#include "Localization/Dictionary/HSErrException.h"
#include "Localization/Dictionary/private/BinaryInput.h"
#include "Localization/Dictionary/private/DictionaryImpl.h"

namespace dorvix_private {

namespace {

// The highest entry number a store may reach; kNotFound stays free.
constexpr uint64_t kNumberLimit = 0xFFFFFFFEu;

struct ParsedChunk {
    FastArrayChunk chunk;
    // The per-entry arrays as the file lists them, before they become the chunk's spans.
    std::vector<uint32_t> keyOffsets, keyLengths, valueOffsets, valueLengths;
    uint32_t fileBase = 0;
    uint32_t live = 0;
    std::vector<uint32_t> bucketNumbers;
    std::vector<uint32_t> bucketCounts;
    std::vector<uint32_t> bucketEntries;
};

bool RangesFit(const std::vector<uint32_t>& offsets, const std::vector<uint32_t>& lengths, uint64_t size)
{
    for (size_t i = 0; i < offsets.size(); ++i)
        if (uint64_t(offsets[i]) + lengths[i] > size)
            return false;
    return true;
}

// Byte offsets and lengths of UTF-16 text become unit offsets and lengths.
bool ToUnits(std::vector<uint32_t>& offsets, std::vector<uint32_t>& lengths, uint64_t size)
{
    if (!RangesFit(offsets, lengths, size))
        return false;
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (offsets[i] % 2 != 0 || lengths[i] % 2 != 0)
            return false;
        offsets[i] /= 2;
        lengths[i] /= 2;
    }
    return true;
}

bool ReadChunk(BinaryInput& in, ParsedChunk& p)
{
    FastArrayChunk& c = p.chunk;
    uint8_t keysFlag = 0;
    uint32_t n = 0, m = 0, keySize = 0, valueSize = 0;
    if (!in.U32(p.fileBase) || !in.U8(keysFlag) || !in.U32(n) || !in.U32(p.live) || !in.U32(m))
        return false;
    c.keysPresent = keysFlag != 'N';
    if (c.keysPresent && !in.U32(keySize))
        return false;
    if (!in.U32(valueSize))
        return false;
    // The per-entry arrays alone take 12 bytes an entry (6 without keys).
    if (!in.Has(uint64_t(n) * (c.keysPresent ? 12 : 6)))
        return false;
    if (c.keysPresent && (!in.U32s(p.keyOffsets, n) || !in.U16s(p.keyLengths, n)))
        return false;
    if (!in.U32s(p.valueOffsets, n) || !in.U16s(p.valueLengths, n))
        return false;
    if (c.keysPresent && (!in.Bytes(c.keyData, keySize) || !RangesFit(p.keyOffsets, p.keyLengths, keySize)))
        return false;
    if (!in.Units(c.valueData, valueSize) || !ToUnits(p.valueOffsets, p.valueLengths, valueSize))
        return false;
    c.spans.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        FastArrayChunk::Span& span = c.spans[i];
        if (c.keysPresent) {
            span.keyOffset = p.keyOffsets[i];
            span.keyLength = p.keyLengths[i];
        }
        span.valueOffset = p.valueOffsets[i];
        span.valueLength = p.valueLengths[i];
    }

    // The live count must agree with the keys: merging relies on it.
    if (c.keysPresent) {
        const auto counted = static_cast<uint32_t>(
            std::count_if(p.keyLengths.begin(), p.keyLengths.end(), [](uint32_t l) { return l != 0; }));
        if (p.live != counted)
            return false;
    } else if (p.live > n) {
        return false;
    }

    if (c.keysPresent) {
        if (m > kBucketCount || !in.U16s(p.bucketNumbers, m) || !in.U32s(p.bucketCounts, m))
            return false;
        uint64_t total = 0;
        for (uint32_t i = 0; i < m; ++i) {
            if (p.bucketNumbers[i] >= kBucketCount)
                return false;
            total += p.bucketCounts[i];
        }
        if (total > UINT32_MAX || !in.U32s(p.bucketEntries, static_cast<uint32_t>(total)))
            return false;
        for (uint32_t local : p.bucketEntries)
            if (local >= n)
                return false;
    }

    uint32_t x = 0;
    if (!in.U32(x))
        return false;
    if (x > 0) {
        uint32_t size = 0;
        if (!in.U32(size) || x > n || !in.Has(uint64_t(x) * 10))
            return false;
        if (!in.U32s(c.secondaryIndex, x) || !in.U32s(c.secondaryOffsets, x) || !in.U16s(c.secondaryLengths, x))
            return false;
        if (!in.Units(c.secondaryData, size) || !ToUnits(c.secondaryOffsets, c.secondaryLengths, size))
            return false;
        // Searched by bisection: strictly ascending entry indices.
        for (uint32_t i = 0; i < x; ++i)
            if (c.secondaryIndex[i] >= n || (i > 0 && c.secondaryIndex[i] <= c.secondaryIndex[i - 1]))
                return false;
    }
    c.entryCount = n;
    c.liveCount = p.live;
    return true;
}

// A 1.x value: little-endian UTF-16, or multibyte text when the header's flag says so.
bool DecodeValue(const std::vector<uint8_t>& bytes, bool multibyte, StringImpl& value)
{
    if (multibyte) {
        try {
            value = StringImpl::FromMultibyte(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<uint32_t>(bytes.size()), nullptr);
        } catch (const HSErrException&) {
            return false;
        }
        return true;
    }
    if (bytes.size() % 2 != 0)
        return false;
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    value = StringImpl(units);
    return true;
}

// The value of a 1.x entry whose key was read; the entry joins `entries`.
bool ReadValueEntry(BinaryInput& in, const std::vector<uint8_t>& key, uint32_t valueLength, bool multibyte,
                    std::vector<std::unique_ptr<DictionaryEntry>>& entries)
{
    std::vector<uint8_t> valueBytes;
    StringImpl value;
    if (!in.Bytes(valueBytes, valueLength) || !DecodeValue(valueBytes, multibyte, value))
        return false;
    // An entry without a key could never be found.
    if (!key.empty())
        entries.push_back(std::make_unique<DictionaryEntry>(key.data(), static_cast<uint32_t>(key.size()),
                                                            std::move(value)));
    return true;
}

// A 1.x entry: key bytes, then value bytes.
bool ReadEntry(BinaryInput& in, uint32_t keyLength, uint32_t valueLength, bool multibyte,
               std::vector<std::unique_ptr<DictionaryEntry>>& entries)
{
    std::vector<uint8_t> key;
    return in.Bytes(key, keyLength) && ReadValueEntry(in, key, valueLength, multibyte, entries);
}

} // namespace

void DictionaryImpl::LoadBinaryFromStream(std::istream& stream)
{
    BinaryInput input(stream);
    LoadBinary(input);
}

void DictionaryImpl::LoadBinaryFromMemory(const uint8_t* data, size_t length)
{
    BinaryInput input(data, length);
    LoadBinary(input);
}

void DictionaryImpl::LoadBinary(BinaryInput& in)
{
    uint8_t magic[21];
    uint8_t major = 0, minorByte = 0, encodingFlag = 0;
    bool ok = in.Read(magic, sizeof magic) && in.U8(major) && in.U8(minorByte) && in.U8(encodingFlag);
    const auto minor = static_cast<int8_t>(minorByte);
    if (!ok) {
        ClearLoaded();
        return;
    }
    if (major == 2 && minor >= 0) {
        uint8_t order = 0;
        if (minor >= 1)
            ok = in.U8(order);
        in.SetBigEndian(order == 1);
        ok = ok && LoadVersion2(in);
        if (ok)
            SwitchToArrayMode();
    } else if (major == 1 && minor == 0) {
        ok = LoadVersion10(in, encodingFlag != 0);
    } else if (major == 1 && minor == 5) {
        ok = LoadVersion15(in, encodingFlag != 0);
    } else {
        ok = false;
    }
    if (!ok)
        ClearLoaded();
}

bool DictionaryImpl::LoadVersion2(BinaryInput& in)
{
    uint32_t nameLength = 0;
    std::vector<uint8_t> name;
    ParsedChunk p;
    if (!in.U32(nameLength) || !in.Bytes(name, nameLength) || !ReadChunk(in, p))
        return false;

    FastArray& store = *array_;
    FastArrayChunk& c = p.chunk;
    const uint32_t existing = store.EntryCount();
    if (p.fileBase != 0 && existing != 0 && p.fileBase != existing)
        return false;
    if (uint64_t(existing) + c.entryCount > kNumberLimit)
        return false;
    // Nothing below can fail: the store changes from here on.
    c.base = existing;
    const bool merging = p.fileBase == 0 && existing != 0;

    std::vector<std::pair<uint32_t, uint32_t>> listed;  // bucket, entry number
    listed.reserve(p.bucketEntries.size());
    size_t next = 0;
    for (size_t i = 0; i < p.bucketNumbers.size(); ++i) {
        const uint32_t bucket = p.bucketNumbers[i];
        for (uint32_t k = 0; k < p.bucketCounts[i]; ++k) {
            const uint32_t local = p.bucketEntries[next++];
            if (merging) {
                if (c.spans[local].keyLength == 0)
                    continue;
                // The store's own search: its index keeps a merge of crafted keys, which all
                // share one bucket, from comparing each against every key already there.
                const uint32_t existingNumber = store.Find(c.Key(local));
                uint32_t found = 0;
                if (FastArrayChunk* old =
                        existingNumber == FastArray::kNotFound ? nullptr : store.FindChunk(existingNumber, found)) {
                    FastArray::ReplaceValue(*old, found, c.Value(local));
                    c.spans[local].keyLength = 0;
                    c.spans[local].valueLength = 0;
                    --c.liveCount;
                    continue;
                }
            }
            listed.emplace_back(bucket, c.base + local);
        }
    }

    ReplaceLocaleName(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
    // A chunk whose every entry went to entries already present is not kept.
    if (c.liveCount == 0)
        return true;
    const uint32_t entries = c.entryCount, live = c.liveCount;
    store.AppendChunk(std::move(c));
    store.ReserveListings(listed.size());
    for (const auto& [bucket, number] : listed)
        store.ListEntry(bucket, number);
    store.AddCounts(entries, live);
    return true;
}

bool DictionaryImpl::LoadVersion10(BinaryInput& in, bool multibyte)
{
    uint16_t count = 0;
    if (!in.U16(count) || !in.Has(uint64_t(count) * 6))
        return false;
    std::vector<uint16_t> buckets(count);
    std::vector<uint32_t> offsets(count);
    for (uint16_t i = 0; i < count; ++i)
        if (!in.U16(buckets[i]) || !in.U32(offsets[i]))
            return false;
    if (count < 2)
        return true;
    // One running position across all buckets; the last record only closes the one before it.
    uint64_t position = offsets[0];
    for (uint16_t i = 0; i + 1 < count; ++i) {
        if (buckets[i] >= kBucketCount)
            return false;
        std::vector<std::unique_ptr<DictionaryEntry>> entries;
        while (position < offsets[i + 1]) {
            uint32_t keyLength = 0, valueLength = 0;
            std::vector<uint8_t> key;
            if (!in.U32(keyLength) || !in.Bytes(key, keyLength) || !in.U32(valueLength))
                return false;
            if (!ReadValueEntry(in, key, valueLength, multibyte, entries))
                return false;
            position += 8 + uint64_t(keyLength) + valueLength;
        }
        if (!entries.empty())
            PrependToBucket(buckets[i], std::move(entries));
    }
    return true;
}

bool DictionaryImpl::LoadVersion15(BinaryInput& in, bool multibyte)
{
    uint32_t count = 0;
    std::vector<uint32_t> totals, lengths, buckets;
    if (!in.U32(count) || !in.U32s(totals, count))
        return false;
    // Two length fields an entry, counted up bucket by bucket.
    for (uint32_t i = 0; i < count; ++i)
        if (totals[i] % 2 != 0 || (i > 0 && totals[i] < totals[i - 1]))
            return false;
    const uint32_t fields = count ? totals.back() : 0;
    if (!in.U32s(lengths, fields) || !in.U16s(buckets, count))
        return false;
    uint32_t field = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (buckets[i] >= kBucketCount)
            return false;
        std::vector<std::unique_ptr<DictionaryEntry>> entries;
        for (; field < totals[i]; field += 2)
            if (!ReadEntry(in, lengths[field], lengths[field + 1], multibyte, entries))
                return false;
        if (!entries.empty())
            PrependToBucket(buckets[i], std::move(entries));
    }
    return true;
}

} // namespace dorvix_private

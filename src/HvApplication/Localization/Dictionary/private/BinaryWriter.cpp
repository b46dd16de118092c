// Writing dictionaries: the binary form (version 2.7, either byte order, from the array store or
// the entry table), the text form, and the bare version 1.5 body of an entry table.
//
// The binary image is built in memory and checked before a byte goes out, so a dictionary that
// does not fit the form's 16-bit length fields writes nothing at all.

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Localization/Dictionary/private/DictionaryImpl.h"

namespace dorvix_private {

namespace {

constexpr uint8_t kWrittenMajor = 2;
constexpr uint8_t kWrittenMinor = 7;
constexpr uint32_t kMaxFieldLength = 0xFFFF;
constexpr std::string_view kUnnamedLocale = "en_US";
// A chunk with keys cannot say "live without a key": there a key length of 0 means dead. An entry
// of a keyless chunk written among keyed ones gets this one-byte key instead, and no bucket lists
// it, so it reads back live and is still reached by its number only.
constexpr std::string_view kNoKeyPlaceholder("\0", 1);

// One version 2 chunk, lengths and offsets in bytes.
struct ChunkImage {
    uint32_t base = 0;
    bool keys = true;
    std::vector<uint32_t> keyOffsets, keyLengths, valueOffsets, valueLengths;
    std::string keyData;
    std::u16string valueData;
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> buckets;
    std::vector<uint32_t> secondaryIndex, secondaryOffsets, secondaryLengths;
    std::u16string secondaryData;
    bool fits = true;

    uint32_t Entries() const { return static_cast<uint32_t>(valueOffsets.size()); }

    void AddEntry(std::string_view key, std::u16string_view value)
    {
        if (keys) {
            keyOffsets.push_back(static_cast<uint32_t>(keyData.size()));
            keyLengths.push_back(static_cast<uint32_t>(key.size()));
            keyData.append(key);
            fits = fits && key.size() <= kMaxFieldLength;
        }
        valueOffsets.push_back(static_cast<uint32_t>(valueData.size() * 2));
        valueLengths.push_back(static_cast<uint32_t>(value.size() * 2));
        valueData.append(value);
        fits = fits && value.size() * 2 <= kMaxFieldLength;
    }

    void AddSecondary(uint32_t index, std::u16string_view text)
    {
        secondaryIndex.push_back(index);
        secondaryOffsets.push_back(static_cast<uint32_t>(secondaryData.size() * 2));
        secondaryLengths.push_back(static_cast<uint32_t>(text.size() * 2));
        secondaryData.append(text);
        fits = fits && text.size() * 2 <= kMaxFieldLength;
    }

    uint32_t Live() const
    {
        if (!keys)
            return Entries();
        uint32_t live = 0;
        for (uint32_t length : keyLengths)
            live += length != 0;
        return live;
    }

    bool Fits() const
    {
        // Sizes and offsets are 32-bit fields.
        return fits && keyData.size() <= UINT32_MAX && valueData.size() * 2 <= UINT32_MAX &&
               secondaryData.size() * 2 <= UINT32_MAX;
    }
};

// Appends fields in the file's byte order.
class Image {
public:
    explicit Image(bool bigEndian) : bigEndian_(bigEndian) {}

    void U8(uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
    void U16(uint32_t v)
    {
        const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
        Put(b, 2);
    }
    void U32(uint32_t v)
    {
        const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
        Put(b, 4);
    }
    void Raw(std::string_view b) { bytes_.append(b); }
    void Units(std::u16string_view units)
    {
        for (char16_t u : units)
            U16(u);
    }
    void U32s(const std::vector<uint32_t>& values)
    {
        for (uint32_t v : values)
            U32(v);
    }
    void U16s(const std::vector<uint32_t>& values)
    {
        for (uint32_t v : values)
            U16(v);
    }
    const std::string& Bytes() const { return bytes_; }

private:
    // `b` is little-endian.
    void Put(const char* b, size_t n)
    {
        if (bigEndian_)
            for (size_t i = n; i-- > 0;)
                bytes_.push_back(b[i]);
        else
            bytes_.append(b, n);
    }

    bool bigEndian_;
    std::string bytes_;
};

void WriteChunk(Image& out, const ChunkImage& c)
{
    const uint32_t n = c.Entries();
    out.U32(c.base);
    out.U8(c.keys ? 'Y' : 'N');
    out.U32(n);
    out.U32(c.Live());
    out.U32(static_cast<uint32_t>(c.buckets.size()));
    if (c.keys)
        out.U32(static_cast<uint32_t>(c.keyData.size()));
    out.U32(static_cast<uint32_t>(c.valueData.size() * 2));
    if (c.keys) {
        out.U32s(c.keyOffsets);
        out.U16s(c.keyLengths);
    }
    out.U32s(c.valueOffsets);
    out.U16s(c.valueLengths);
    if (c.keys)
        out.Raw(c.keyData);
    out.Units(c.valueData);
    if (c.keys) {
        for (const auto& bucket : c.buckets)
            out.U16(bucket.first);
        for (const auto& bucket : c.buckets)
            out.U32(static_cast<uint32_t>(bucket.second.size()));
        for (const auto& bucket : c.buckets)
            out.U32s(bucket.second);
    }
    const auto x = static_cast<uint32_t>(c.secondaryIndex.size());
    out.U32(x);
    if (x > 0) {
        out.U32(static_cast<uint32_t>(c.secondaryData.size() * 2));
        out.U32s(c.secondaryIndex);
        out.U32s(c.secondaryOffsets);
        out.U16s(c.secondaryLengths);
        out.Units(c.secondaryData);
    }
}

// Every entry keeps its number; dead entries are written dead.
ChunkImage GatherArrayStore(const FastArray& store, bool keysWanted, uint32_t baseIndex)
{
    ChunkImage image;
    image.base = baseIndex;
    image.keys = false;
    if (keysWanted)
        for (const FastArrayChunk& chunk : store.Chunks())
            image.keys = image.keys || chunk.keysPresent;
    const uint32_t n = store.EntryCount();
    for (uint32_t number = 0; number < n; ++number) {
        uint32_t local = 0;
        const FastArrayChunk* chunk = store.FindChunk(number, local);
        if (!chunk || !chunk->IsLive(local)) {
            image.AddEntry({}, {});
            continue;
        }
        image.AddEntry(chunk->keysPresent ? chunk->Key(local) : kNoKeyPlaceholder, chunk->Value(local));
        if (const int64_t position = chunk->FindSecondary(local); position >= 0)
            image.AddSecondary(number, chunk->Secondary(static_cast<uint32_t>(position)));
    }
    for (uint32_t b = 0; b < kBucketCount; ++b)
        if (const std::vector<uint32_t>& list = store.BucketList(b); !list.empty())
            image.buckets.emplace_back(b, list);
    return image;
}

} // namespace

size_t DictionaryImpl::WriteBinary(std::ostream& out, int form, EncodingSelector encoding, int byteOrder,
                                   uint32_t baseIndex) const
{
    ChunkImage chunk;
    if (IsArrayMode()) {
        chunk = GatherArrayStore(*array_, form == kFormBinary, baseIndex);
    } else {
        // Buckets in order, each chain from its head; the chain's order is the lookup order.
        for (uint32_t b = 0; b < kBucketCount; ++b) {
            const auto& chain = table_[b].chain;
            if (chain.empty())
                continue;
            std::vector<uint32_t> list;
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                list.push_back(chunk.Entries());
                chunk.AddEntry((*it)->Key(), (*it)->Value().View());
            }
            chunk.buckets.emplace_back(b, std::move(list));
        }
    }
    if (!chunk.Fits()) {
        out.setstate(std::ios::failbit);
        return 0;
    }

    Image image(byteOrder == 0);
    image.Raw(kBinaryMagic);
    image.U8(kWrittenMajor);
    image.U8(kWrittenMinor);
    image.U8(encoding ? 1 : 0);
    image.U8(byteOrder == 0 ? 1 : 0);
    const std::string_view name = localeName_ ? std::string_view(localeName_.get()) : kUnnamedLocale;
    image.U32(static_cast<uint32_t>(name.size()));
    image.Raw(name);
    WriteChunk(image, chunk);
    out.write(image.Bytes().data(), static_cast<std::streamsize>(image.Bytes().size()));
    return image.Bytes().size();
}

size_t DictionaryImpl::SaveBinaryOrText(std::ostream& out, int form, EncodingSelector encoding, int byteOrder,
                                        uint32_t baseIndex) const
{
    size_t bytes = 0;
    try {
        switch (form) {
        case kFormBinary:
        case kFormBinaryWithoutKeys:
            bytes = WriteBinary(out, form, encoding, byteOrder, baseIndex);
            break;
        case kFormText:
            if (IsArrayMode()) {
                out.write("\xFF\xFE", 2);
                bytes = 2;
            } else {
                bytes = SaveText(out);
            }
            break;
        case kFormTextLines:
            bytes = SaveText(out);
            break;
        default:
            break;
        }
    } catch (const std::exception&) {
        std::cerr << "Serialize2" << ": Caught exception\n";
    }
    return bytes;
}

size_t DictionaryImpl::Save(std::ostream& out, bool binary, EncodingSelector encoding) const
{
    // Text through the form that writes every entry of either store.
    return SaveBinaryOrText(out, binary ? kFormBinary : kFormTextLines, encoding, 1, 0);
}

size_t DictionaryImpl::WriteVersion15Body(std::ostream& out, EncodingSelector encoding) const
{
    uint32_t buckets = 0;
    std::vector<uint32_t> totals, lengths, bucketNumbers;
    std::string data;
    for (uint32_t b = 0; b < kBucketCount; ++b) {
        const auto& chain = table_[b].chain;
        if (chain.empty())
            continue;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            std::ostringstream key, value;
            (*it)->WriteKey(key, true, encoding);
            (*it)->WriteValue(value, true, encoding);
            lengths.push_back(static_cast<uint32_t>(key.str().size()));
            lengths.push_back(static_cast<uint32_t>(value.str().size()));
            data += key.str();
            data += value.str();
        }
        ++buckets;
        totals.push_back(static_cast<uint32_t>(lengths.size()));
        bucketNumbers.push_back(b);
    }
    Image image(false);
    image.U32(buckets);
    image.U32s(totals);
    image.U32s(lengths);
    image.U16s(bucketNumbers);
    image.Raw(data);
    out.write(image.Bytes().data(), static_cast<std::streamsize>(image.Bytes().size()));
    return data.size() + 4;
}

} // namespace dorvix_private

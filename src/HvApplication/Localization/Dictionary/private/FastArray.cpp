/*
 * Stores keyed UTF-16 texts in chunks and finds them by key or by entry number. A key goes through
 * the index to a handle, which names a chunk and a place in it; a number goes through FindChunk to
 * the same pair, and the chunk's spans then locate the text. Add and Remove look the key up first:
 * Add overwrites a live entry or appends a new one to the open chunk, and Remove zeroes lengths,
 * so numbers and handles stay put. Texts are handed out as views into the chunks, to be used only
 * until the store is next changed.
 */
#include "Localization/Dictionary/private/FastArray.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "Localization/Dictionary/private/HashItem.h"
#include "Localization/Dictionary/private/TextSyntax.h"

namespace dorvix_private {

namespace {

const uint8_t* KeyBytes(std::string_view key) { return reinterpret_cast<const uint8_t*>(key.data()); }

template <typename T>
uint32_t Append(std::vector<T>& data, const T* text, size_t length)
{
    const auto offset = static_cast<uint32_t>(data.size());
    data.insert(data.end(), text, text + length);
    return offset;
}

uint32_t Append(std::vector<char16_t>& data, std::u16string_view text)
{
    return Append(data, text.data(), text.size());
}

// Text `index` of a chunk (`old`, its current text, of length `length`) becomes `text`: unchanged
// when equal, in place when not longer, else in a block of its own; the list of such blocks, one
// slot for each of the `count` texts, is made when first needed.
void ReplaceText(std::u16string_view old, std::u16string_view text, size_t index, uint32_t& length,
                 std::vector<std::unique_ptr<std::u16string>>& replacements, size_t count)
{
    if (old == text)
        return;
    const auto newLength = static_cast<uint32_t>(text.size());
    // The limit is the current length, not the room the text once had: after a 5-unit text shrinks
    // to 2 units, a 4-unit one gets its own block.
    if (newLength <= old.size()) {
        std::memcpy(const_cast<char16_t*>(old.data()), text.data(), newLength * sizeof(char16_t));
    } else {
        // The list is either empty or has one slot for each text, which lets readers index it
        // after a mere emptiness test.
        if (replacements.empty())
            replacements.resize(count);
        replacements[index] = std::make_unique<std::u16string>(text);
    }
    length = newLength;
}

} // namespace

std::string_view FastArrayChunk::Key(uint32_t local) const
{
    if (!keysPresent)
        return {};
    return {reinterpret_cast<const char*>(keyData.data()) + spans[local].keyOffset, spans[local].keyLength};
}

std::u16string_view FastArrayChunk::Value(uint32_t local) const
{
    // A replacement block may hold more units than are in use, since a shorter text is written
    // over its start, so the view is cut to the recorded length.
    if (!valueReplacements.empty() && valueReplacements[local])
        return std::u16string_view(*valueReplacements[local]).substr(0, spans[local].valueLength);
    return {valueData.data() + spans[local].valueOffset, spans[local].valueLength};
}

// Bisects the ascending list of entries that have a secondary text. With entries 2, 5 and 9
// listed, 5 gives position 1 and 6 gives -1.
int64_t FastArrayChunk::FindSecondary(uint32_t local) const
{
    const auto it = std::lower_bound(secondaryIndex.begin(), secondaryIndex.end(), local);
    if (it == secondaryIndex.end() || *it != local)
        return -1;
    return it - secondaryIndex.begin();
}

std::u16string_view FastArrayChunk::Secondary(uint32_t position) const
{
    if (!secondaryReplacements.empty() && secondaryReplacements[position])
        return std::u16string_view(*secondaryReplacements[position]).substr(0, secondaryLengths[position]);
    return {secondaryData.data() + secondaryOffsets[position], secondaryLengths[position]};
}

FastArray::FastArray() = default;

FastArrayChunk* FastArray::FindChunk(uint32_t number, uint32_t& local)
{
    return const_cast<FastArrayChunk*>(static_cast<const FastArray*>(this)->FindChunk(number, local));
}

const FastArrayChunk* FastArray::FindChunk(uint32_t number, uint32_t& local) const
{
    // Most numbers asked for lie in the last chunk (a loaded file, or the one additions fill).
    if (!chunks_.empty() && number >= chunks_.back().base) {
        const FastArrayChunk& last = chunks_.back();
        if (number - last.base >= last.entryCount)
            return nullptr;
        local = number - last.base;
        return &last;
    }
    // Chunks lie in ascending number order, so a bisection finds the one holding the number.
    auto it = std::upper_bound(chunks_.begin(), chunks_.end(), number,
                               [](uint32_t n, const FastArrayChunk& c) { return n < c.base; });
    if (it == chunks_.begin())
        return nullptr;
    // The search gives the first chunk that starts after the number, so the one before it is the
    // candidate: with bases 0, 100 and 200, number 150 stops at 200 and steps back to 100, local
    // index 50.
    --it;
    if (number - it->base >= it->entryCount)
        return nullptr;
    local = number - it->base;
    return &*it;
}

bool FastArray::FindEntry(std::string_view key, const FastArrayChunk*& chunk, uint32_t& local) const
{
    // Removed entries have key length 0, so an empty key is turned away before the comparison
    // below could match one.
    if (key.empty())
        return false;
    // A removed entry stays indexed with no key length: the comparison rejects it.
    const uint64_t* handle = index_.Find(KeyIdentityHash(KeyBytes(key), key.size()), [&](uint64_t h) {
        const FastArrayChunk& c = chunks_[h >> 32];
        const FastArrayChunk::Span& span = c.spans[static_cast<uint32_t>(h)];
        return span.keyLength == key.size() && std::memcmp(c.keyData.data() + span.keyOffset, key.data(), key.size()) == 0;
    });
    if (!handle)
        return false;
    // The handle's high half is the chunk position and its low half the local index: 0x200000005
    // is local index 5 in the chunk at position 2.
    chunk = &chunks_[*handle >> 32];
    local = static_cast<uint32_t>(*handle);
    return true;
}

uint32_t FastArray::Find(std::string_view key) const
{
    const FastArrayChunk* chunk = nullptr;
    uint32_t local = 0;
    return FindEntry(key, chunk, local) ? chunk->base + local : kNotFound;
}

bool FastArray::FindText(std::string_view key, std::u16string_view& text) const
{
    const FastArrayChunk* chunk = nullptr;
    uint32_t local = 0;
    if (!FindEntry(key, chunk, local))
        return false;
    text = chunk->Value(local);
    return true;
}

// The number joins the bucket list before any check, so keyless, dead or misplaced entries are
// still listed there although no key search finds them. The entry's chunk must already be in the
// store with its entryCount set, or the index step is skipped.
void FastArray::ListEntry(uint32_t bucket, uint32_t number)
{
    buckets_[bucket].push_back(number);
    uint32_t local = 0;
    const FastArrayChunk* chunk = FindChunk(number, local);
    if (!chunk || !chunk->keysPresent || chunk->spans[local].keyLength == 0)
        return; // no key: never found by one
    const std::string_view key = chunk->Key(local);
    // An entry listed under another bucket than its key's is never met by a search.
    if (HashKeyBytes(KeyBytes(key), static_cast<uint32_t>(key.size())) != bucket)
        return;
    // A position rather than a pointer, since the chunks move when the vector grows.
    const auto position = static_cast<uint64_t>(chunk - chunks_.data());
    index_.Add(KeyIdentityHash(KeyBytes(key), key.size()), position << 32 | local);
}

// The store's counts are not touched here; AddCounts has to bring them up to date before the next
// Add, because OpenChunk takes its base from entryCount_.
FastArrayChunk& FastArray::AppendChunk(FastArrayChunk&& chunk)
{
    // An open chunk's next number is the loaded chunk's first one.
    openChunk_ = -1;
    return chunks_.emplace_back(std::move(chunk));
}

FastArrayChunk& FastArray::OpenChunk()
{
    if (openChunk_ < 0) {
        // Reserving in steps of ten spares moving all chunks for each new one. The reserve itself
        // does move them, so a reference to a chunk taken before this call may no longer hold.
        if (chunks_.size() == chunks_.capacity())
            chunks_.reserve(chunks_.size() + 10);
        FastArrayChunk& chunk = chunks_.emplace_back();
        chunk.base = entryCount_;
        chunk.spans.reserve(kChunkEntries);
        openChunk_ = static_cast<int64_t>(chunks_.size() - 1);
    }
    return chunks_[static_cast<size_t>(openChunk_)];
}

void FastArray::ReplaceValue(FastArrayChunk& chunk, uint32_t local, std::u16string_view value)
{
    ReplaceText(chunk.Value(local), value, local, chunk.spans[local].valueLength, chunk.valueReplacements,
                chunk.entryCount);
}

uint32_t FastArray::Add(std::string_view key, std::u16string_view value, const std::u16string_view* secondary)
{
    if (key.empty())
        return kNotFound;
    const uint32_t existing = Find(key);
    if (existing != kNotFound) {
        uint32_t local = 0;
        FastArrayChunk& chunk = *FindChunk(existing, local);
        ReplaceValue(chunk, local, value);
        if (secondary) {
            // A chunk without secondary texts takes this one as its first; otherwise only an
            // entry that already has one gets it replaced.
            if (chunk.secondaryIndex.empty()) {
                chunk.secondaryIndex.push_back(local);
                chunk.secondaryOffsets.push_back(Append(chunk.secondaryData, *secondary));
                chunk.secondaryLengths.push_back(static_cast<uint32_t>(secondary->size()));
            } else if (const int64_t position = chunk.FindSecondary(local); position >= 0) {
                ReplaceText(chunk.Secondary(static_cast<uint32_t>(position)), *secondary, static_cast<size_t>(position),
                            chunk.secondaryLengths[static_cast<size_t>(position)], chunk.secondaryReplacements,
                            chunk.secondaryIndex.size());
            }
        }
        // The entry keeps its number, so counts, bucket lists and index need no change.
        return existing;
    }

    FastArrayChunk& chunk = OpenChunk();
    const uint32_t local = chunk.entryCount;
    const uint32_t number = chunk.base + local;
    FastArrayChunk::Span span;
    span.keyOffset = Append(chunk.keyData, KeyBytes(key), key.size());
    span.keyLength = static_cast<uint32_t>(key.size());
    span.valueOffset = Append(chunk.valueData, value);
    span.valueLength = static_cast<uint32_t>(value.size());
    chunk.spans.push_back(span);
    // Once the replacement list exists it must grow with the entries, or Value would index past
    // its end for the new one.
    if (!chunk.valueReplacements.empty())
        chunk.valueReplacements.emplace_back();
    if (secondary) {
        // Local indexes only go up within a chunk, so appending keeps secondaryIndex sorted for
        // FindSecondary.
        chunk.secondaryIndex.push_back(local);
        chunk.secondaryOffsets.push_back(Append(chunk.secondaryData, *secondary));
        chunk.secondaryLengths.push_back(static_cast<uint32_t>(secondary->size()));
        if (!chunk.secondaryReplacements.empty())
            chunk.secondaryReplacements.emplace_back();
    }
    // The counts go up before ListEntry, which locates the entry through FindChunk, and that
    // refuses a local index at or beyond entryCount.
    ++chunk.entryCount;
    ++chunk.liveCount;
    ++entryCount_;
    ++liveCount_;
    ListEntry(HashKeyBytes(KeyBytes(key), static_cast<uint32_t>(key.size())), number);
    // A full chunk is closed; in a store filled by additions alone, entry 100 therefore opens the
    // next chunk with base 100.
    if (chunk.entryCount >= kChunkEntries)
        openChunk_ = -1;
    return number;
}

uint32_t FastArray::Remove(std::string_view key)
{
    const uint32_t number = Find(key);
    if (number == kNotFound)
        return kNotFound;
    uint32_t local = 0;
    FastArrayChunk& chunk = *FindChunk(number, local);
    // Key length 0 marks the entry as dead, and the index comparison then rejects its handle.
    // Adding the same key again makes a new entry: with a and b as numbers 0 and 1, removing a and
    // adding it again gives it number 2.
    chunk.spans[local].keyLength = 0;
    chunk.spans[local].valueLength = 0;
    if (!chunk.valueReplacements.empty())
        chunk.valueReplacements[local].reset();
    if (const int64_t position = chunk.FindSecondary(local); position >= 0) {
        chunk.secondaryLengths[position] = 0;
        if (!chunk.secondaryReplacements.empty())
            chunk.secondaryReplacements[position].reset();
    }
    --chunk.liveCount;
    --liveCount_;
    return number;
}

bool FastArray::IsLive(uint32_t number) const
{
    uint32_t local = 0;
    const FastArrayChunk* chunk = FindChunk(number, local);
    return chunk && chunk->IsLive(local);
}

bool FastArray::GetText(uint32_t number, std::u16string_view& text) const
{
    uint32_t local = 0;
    const FastArrayChunk* chunk = FindChunk(number, local);
    if (!chunk || !chunk->IsLive(local))
        return false;
    text = chunk->Value(local);
    return true;
}

bool FastArray::GetSecondaryText(uint32_t number, std::u16string_view& text) const
{
    uint32_t local = 0;
    const FastArrayChunk* chunk = FindChunk(number, local);
    if (!chunk || !chunk->IsLive(local))
        return false;
    const int64_t position = chunk->FindSecondary(local);
    if (position < 0)
        return false;
    text = chunk->Secondary(static_cast<uint32_t>(position));
    return true;
}

bool FastArray::NextEntry()
{
    // The end doubles as the start, so a finished enumeration begins anew. With entries 0, 1 and 2
    // and 1 removed, successive calls reach 0, reach 2, return false and then reach 0 again.
    uint32_t n = atEnd_ ? 0 : position_ + 1;
    while (n < entryCount_ && !IsLive(n))
        ++n;
    atEnd_ = n >= entryCount_;
    position_ = atEnd_ ? 0 : n;
    return !atEnd_;
}

// Also empty when the current entry was removed after the enumeration reached it, as its key
// length is then 0.
std::string_view FastArray::CurrentKey() const
{
    if (atEnd_)
        return {};
    uint32_t local = 0;
    const FastArrayChunk* chunk = FindChunk(position_, local);
    return chunk ? chunk->Key(local) : std::string_view();
}

size_t FastArray::WriteText(std::ostream& out) const
{
    size_t bytes = 0;
    std::u16string line;
    for (const FastArrayChunk& chunk : chunks_) {
        for (uint32_t local = 0; local < chunk.entryCount; ++local) {
            if (!chunk.IsLive(local))
                continue;
            line.clear();
            if (chunk.keysPresent) {
                line.push_back(u'"');
                // Each key byte becomes one unit; going through unsigned char keeps byte E9 as
                // 0x00E9, where a signed char would widen to 0xFFE9.
                for (char c : chunk.Key(local))
                    line.push_back(static_cast<unsigned char>(c));
                line.push_back(u'=');
            }
            AppendEscapedValue(line, chunk.Value(local));
            line += u"\"\r\n";
            bytes += WriteUnitsLE(out, line);
        }
    }
    return bytes;
}

} // namespace dorvix_private

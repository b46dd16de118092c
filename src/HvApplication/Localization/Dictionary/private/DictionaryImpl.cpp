#include "Localization/Dictionary/private/DictionaryImpl.h"

#include <atomic>
#include <cstring>
#include <istream>
#include <ostream>

#include "Localization/Dictionary/HSErrException.h"
#include "Localization/Dictionary/private/DictionaryReader.h"
#include "Localization/Dictionary/private/TextSyntax.h"
#include "Localization/Dictionary/private/Utf8.h"

namespace dorvix_private {

namespace {

std::atomic<DictionaryImpl*> gDefaultDictionary{nullptr};

const uint8_t* KeyBytes(std::string_view key) { return reinterpret_cast<const uint8_t*>(key.data()); }

// Keys are ASCII: each unit gives its low byte.
std::string NarrowKey(std::u16string_view key)
{
    std::string out(key.size(), '\0');
    for (size_t i = 0; i < key.size(); ++i)
        out[i] = static_cast<char>(key[i] & 0xFF);
    return out;
}

// The key of "[$$$]key[=default]" as SplitKey parses it, in one pass that stops at the "=": the
// default text, which only a key without a text needs, is measured then.
bool ParseKey(const char* text, std::string_view& key, const char*& defaultText)
{
    if (!text || !*text)
        return false;
    if (text[0] == '$') {
        if (text[1] != '$' || text[2] != '$')
            return false;
        text += 3;
    }
    const char* equals = strchrnul(text, '=');
    key = std::string_view(text, static_cast<size_t>(equals - text));
    defaultText = *equals ? equals + 1 : nullptr;
    return !key.empty();
}

} // namespace

DictionaryImpl::DictionaryImpl(bool arrayMode) : array_(new FastArray)
{
    if (arrayMode)
        SwitchToArrayMode();
}

DictionaryImpl::~DictionaryImpl()
{
    DictionaryImpl* self = this;
    gDefaultDictionary.compare_exchange_strong(self, nullptr);
}

DictionaryImpl* DictionaryImpl::GetDefaultDictionary() { return gDefaultDictionary.load(); }

void DictionaryImpl::SetDefaultDictionary(DictionaryImpl* dictionary) { gDefaultDictionary.store(dictionary); }

std::unique_ptr<DictionaryImpl> DictionaryImpl::CreateCopy(const DictionaryImpl& source)
{
    auto copy = std::make_unique<DictionaryImpl>(false);
    copy->Assign(source);
    return copy;
}

void DictionaryImpl::Assign(const DictionaryImpl& source)
{
    if (&source == this || !source.IsArrayMode())
        return;
    localeName_.reset();
    if (source.localeName_)
        ReplaceLocaleName(source.localeName_.get());
    array_ = source.array_;
    mode_ = source.mode_;
    storeVersion_ = source.storeVersion_;
}

void DictionaryImpl::SwitchToArrayMode()
{
    mode_ = kArrayMode;
    storeVersion_ = kArrayStoreVersion;
}

void DictionaryImpl::LoadFromStream(std::istream* stream)
{
    if (!stream) {
        ClearLoaded();
        return;
    }
    std::unique_ptr<DictionaryReader> reader = CreateDictionaryReader(*stream);
    char magic[21] = {};
    stream->read(magic, sizeof magic);
    const bool binary = stream->gcount() == sizeof magic &&
                        std::string_view(magic, sizeof magic) == kBinaryMagic;
    stream->clear();
    stream->seekg(0);
    if (binary) {
        reader.reset();
        LoadBinaryFromStream(*stream);
        return;
    }
    // Lines are read from offset 0, so a UTF-16 file's first line begins with its byte-order mark.
    LoadTextLines(*reader);
}

void DictionaryImpl::LoadFromMemory(const uint8_t* data, size_t length)
{
    if (!data || length == 0) {
        ClearLoaded();
        return;
    }
    const bool binary = length >= kBinaryMagic.size() &&
                        std::memcmp(data, kBinaryMagic.data(), kBinaryMagic.size()) == 0;
    if (binary) {
        if (length <= 24)
            ClearLoaded();
        else
            LoadBinaryFromMemory(data, length);
        return;
    }
    std::unique_ptr<DictionaryReader> reader = CreateDictionaryReader(data, data + length);
    if (!reader) {
        ClearLoaded();
        return;
    }
    LoadTextLines(*reader);
}

void DictionaryImpl::LoadTextLines(DictionaryReader& reader)
{
    // A byte-order mark that begins the first line (UTF-8 files may carry one) is not part of it.
    bool first = true;
    while (const char16_t* text = reader.ReadLine()) {
        std::u16string_view line(text, reader.LineLength());
        if (first && !line.empty() && line[0] == 0xFEFF)
            line.remove_prefix(1);
        first = false;
        if (!line.empty())
            ParseLine(line);
    }
}

void DictionaryImpl::ParseLine(std::u16string_view line)
{
    std::u16string_view key, value;
    if (!SplitLine(line, key, value)) {
        ClearLoaded();
        return;
    }
    // An entry without a key could never be found.
    if (key.empty())
        return;
    AddLine(NarrowKey(key), UnescapeValue(value));
}

void DictionaryImpl::AddLine(std::string_view key, StringImpl value)
{
    if (IsArrayMode()) {
        array_->Add(key, value.View(), nullptr);
        return;
    }
    // The last line of a key wins: the entry found so far leaves its chain, the new one becomes its
    // bucket's head and takes over the key's index slot.
    const auto length = static_cast<uint32_t>(key.size());
    const uint32_t bucketNumber = HashKeyBytes(KeyBytes(key), length);
    Bucket& bucket = table_[bucketNumber];
    const uint64_t hash = KeyIdentityHash(KeyBytes(key), key.size());
    uint64_t* slot = FindEntrySlot(key, hash);
    if (slot) {
        const auto* found = reinterpret_cast<const DictionaryEntry*>(static_cast<uintptr_t>(*slot));
        for (size_t i = bucket.chain.size(); i-- > 0;)
            if (bucket.chain[i].get() == found) {
                bucket.chain.erase(bucket.chain.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
    }
    auto entry = std::make_unique<DictionaryEntry>(KeyBytes(key), length, std::move(value));
    const auto handle = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(entry.get()));
    bucket.chain.push_back(std::move(entry));
    if (slot)
        *slot = handle;
    else
        index_.Add(hash, handle);
}

void DictionaryImpl::PrependToBucket(uint32_t bucket, std::vector<std::unique_ptr<DictionaryEntry>> entries)
{
    bucket %= kBucketCount;
    Bucket& b = table_[bucket];
    // The first of `entries` becomes the head, that is the last element.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        b.chain.push_back(std::move(*it));
        IndexNewHead(bucket, b.chain.back().get());
    }
}

void DictionaryImpl::IndexNewHead(uint32_t bucket, const DictionaryEntry* entry)
{
    if (entry->Hash(kBucketCount) != bucket)
        return;
    const std::string_view key = entry->Key();
    const uint64_t hash = KeyIdentityHash(KeyBytes(key), key.size());
    const auto handle = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(entry));
    if (uint64_t* slot = FindEntrySlot(key, hash))
        *slot = handle;
    else
        index_.Add(hash, handle);
}

uint64_t* DictionaryImpl::FindEntrySlot(std::string_view key, uint64_t hash)
{
    return index_.Find(hash, [&](uint64_t handle) {
        return reinterpret_cast<const DictionaryEntry*>(static_cast<uintptr_t>(handle))->Key() == key;
    });
}

const DictionaryEntry* DictionaryImpl::FindEntry(std::string_view key) const
{
    const uint64_t* slot = const_cast<DictionaryImpl*>(this)->FindEntrySlot(key, KeyIdentityHash(KeyBytes(key), key.size()));
    return slot ? reinterpret_cast<const DictionaryEntry*>(static_cast<uintptr_t>(*slot)) : nullptr;
}

bool DictionaryImpl::FindOwnText(std::string_view key, std::u16string_view& text, const StringImpl** string) const
{
    if (IsArrayMode())
        return array_->FindText(key, text);
    if (const DictionaryEntry* entry = FindEntry(key)) {
        text = entry->Value().View();
        if (string)
            *string = &entry->Value();
        return true;
    }
    return false;
}

bool DictionaryImpl::FindText(std::string_view key, std::u16string_view& text, const StringImpl** string) const
{
    if (FindOwnText(key, text, string))
        return true;
    const DictionaryImpl* fallback = GetDefaultDictionary();
    return fallback && fallback != this && fallback->FindOwnText(key, text, string);
}

bool DictionaryImpl::Contains(const char* text) const
{
    std::u16string_view found;
    return LookUpOwnText(text, found);
}

bool DictionaryImpl::LookUpOwnText(const char* text, std::u16string_view& found) const
{
    std::string_view key;
    const char* defaultText = nullptr;
    return ParseKey(text, key, defaultText) && FindOwnText(key, found);
}

StringImpl DictionaryImpl::GetString(const char* text, EncodingSelector encoding) const
{
    std::string_view key;
    const char* defaultTextZ = nullptr;
    if (!ParseKey(text, key, defaultTextZ))
        return StringImpl();
    std::u16string_view found;
    const StringImpl* string = nullptr;
    if (FindText(key, found, &string))
        return string ? *string : StringImpl(found);
    if (!defaultTextZ || !*defaultTextZ)
        return StringImpl();
    const std::string_view defaultText(defaultTextZ);
    if (!encoding || *encoding == 0)
        return UnescapeValue(utf8::DecodeOrWiden(defaultText));
    const StringImpl converted =
        StringImpl::FromMultibyte(defaultText.data(), static_cast<uint32_t>(defaultText.size()), encoding);
    return UnescapeValue(converted.View());
}

StringImpl DictionaryImpl::GetStringByNumber(uint32_t number) const
{
    const char16_t* text = nullptr;
    uint32_t length = 0;
    if (!GetStringPointerByNumber(number, text, length))
        return StringImpl();
    return StringImpl(text, length);
}

bool DictionaryImpl::GetStringPointer(const char* text, const char16_t*& out, uint32_t& length) const
{
    std::string_view key;
    const char* defaultText = nullptr;
    std::u16string_view found;
    if (!ParseKey(text, key, defaultText) || !FindText(key, found))
        return false;
    out = found.data();
    length = static_cast<uint32_t>(found.size());
    return true;
}

bool DictionaryImpl::GetStringPointerByNumber(uint32_t number, const char16_t*& out, uint32_t& length) const
{
    std::u16string_view found;
    bool ok = IsArrayMode() && number < array_->EntryCount() && array_->GetText(number, found);
    if (!ok) {
        const DictionaryImpl* fallback = GetDefaultDictionary();
        ok = fallback && fallback != this && fallback->IsArrayMode() &&
             number < fallback->array_->EntryCount() && fallback->array_->GetText(number, found);
    }
    if (!ok)
        return false;
    out = found.data();
    length = static_cast<uint32_t>(found.size());
    return true;
}

StringImpl DictionaryImpl::GetSecondaryTextByNumber(uint32_t number) const
{
    std::u16string_view found;
    if (!IsArrayMode() || !array_->GetSecondaryText(number, found))
        return StringImpl();
    return StringImpl(found);
}

StringImpl DictionaryImpl::GetSecondaryTextByKey(const char* text) const
{
    std::string_view key;
    const char* defaultText = nullptr;
    if (!IsArrayMode() || !ParseKey(text, key, defaultText))
        return StringImpl();
    const uint32_t number = array_->Find(key);
    return number == kNotFound ? StringImpl() : GetSecondaryTextByNumber(number);
}

StringImpl DictionaryImpl::GetLocaleName() const
{
    if (!localeName_)
        return StringImpl();
    return StringImpl::FromMultibyteZ(localeName_.get(), nullptr);
}

bool DictionaryImpl::SetLocaleName(const char* name)
{
    if (!IsArrayMode() || !name || !*name)
        return false;
    ReplaceLocaleName(name);
    return true;
}

void DictionaryImpl::ReplaceLocaleName(std::string_view name)
{
    localeName_.reset(new char[name.size() + 1]);
    if (!name.empty()) // an empty name read from a file may have no bytes behind it at all
        std::memcpy(localeName_.get(), name.data(), name.size());
    localeName_[name.size()] = '\0';
}

uint32_t DictionaryImpl::AddEntry(const char* text, const char16_t* value, uint32_t valueLength,
                                  const char16_t* secondaryText, uint32_t secondaryLength)
{
    std::string_view key;
    const char* defaultText = nullptr;
    if (!IsArrayMode() || !ParseKey(text, key, defaultText))
        return kNotFound;
    const std::u16string_view secondary(secondaryText ? secondaryText : u"", secondaryText ? secondaryLength : 0);
    return array_->Add(key, std::u16string_view(value ? value : u"", value ? valueLength : 0),
                       secondaryText ? &secondary : nullptr);
}

uint32_t DictionaryImpl::RemoveEntry(const char* text)
{
    std::string_view key;
    const char* defaultText = nullptr;
    if (!IsArrayMode() || !ParseKey(text, key, defaultText))
        return kNotFound;
    return array_->Remove(key);
}

bool DictionaryImpl::NextEntry() { return array_->NextEntry(); }

std::string DictionaryImpl::GetCurrentKey() const { return std::string(array_->CurrentKey()); }

bool DictionaryImpl::CopyCurrentKey(char* buffer, uint32_t size, bool throwIfShort) const
{
    const std::string_view key = array_->CurrentKey();
    if (!buffer || size < key.size() + 1) {
        if (throwIfShort)
            throw HSErrException(HSErrException::kBufferTooSmall);
        return false;
    }
    std::memcpy(buffer, key.data(), key.size());
    buffer[key.size()] = '\0';
    return true;
}

size_t DictionaryImpl::SaveText(std::ostream& out) const
{
    out.write("\xFF\xFE", 2);
    return 2 + WriteTextLines(out);
}

size_t DictionaryImpl::WriteTextLines(std::ostream& out) const
{
    if (IsArrayMode())
        return array_->WriteText(out);
    size_t bytes = 0;
    for (const Bucket& bucket : table_)
        for (auto it = bucket.chain.rbegin(); it != bucket.chain.rend(); ++it)
            bytes += (*it)->Write(out, false, nullptr);
    return bytes;
}

} // namespace dorvix_private

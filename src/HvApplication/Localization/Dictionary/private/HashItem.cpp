/*
 * Writes dictionary keys and entries as raw bytes or as UTF-16 text, and gives keys the hash and
 * equality a table needs. In the text form of an entry the base class supplies the opening quote,
 * the key and '=', and the entry adds the escaped value, the closing quote and the line break.
 * Text goes out through one little-endian writer, and the byte counts of the parts are summed for
 * the caller.
 */
#include "Localization/Dictionary/private/HashItem.h"

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "Localization/Dictionary/private/KeyHash.h"
#include "Localization/Dictionary/private/TextSyntax.h"

namespace dorvix_private {

size_t WriteUnitsLE(std::ostream& out, std::u16string_view units)
{
    // Split by shifts, so the output is the same on any host: U+2026 goes out as 26 20.
    std::string bytes(units.size() * 2, '\0');
    for (size_t i = 0; i < units.size(); ++i) {
        bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes.size();
}

ByteRunKey::ByteRunKey(const uint8_t* bytes, uint32_t length, bool copy) : bytes_(bytes), length_(length)
{
    if (copy) {
        // An empty key still gets one byte, so an owned key never has a null pointer.
        owned_.reset(new uint8_t[length ? length : 1]);
        if (length)
            std::memcpy(owned_.get(), bytes, length);
        bytes_ = owned_.get();
    }
}

size_t ByteRunKey::Write(std::ostream& out, bool raw, EncodingSelector) const
{
    if (raw) {
        out.write(reinterpret_cast<const char*>(bytes_), length_);
        return length_;
    }
    std::u16string text;
    text.reserve(length_ + 2);
    text.push_back(u'"');
    // Bytes are widened, not decoded: 0xE9 becomes the unit U+00E9.
    for (uint32_t i = 0; i < length_; ++i)
        text.push_back(bytes_[i]);
    text.push_back(u'=');
    return WriteUnitsLE(out, text);
}

uint32_t ByteRunKey::Hash(uint32_t modulus) const { return HashKeyBytes(bytes_, length_, modulus); }

bool ByteRunKey::Equals(const HashItem& other) const
{
    // The cast accepts derived items too, so a bare search key equals an entry with the same key
    // bytes, whatever its value.
    const auto* key = dynamic_cast<const ByteRunKey*>(&other);
    return key && key->length_ == length_ && (length_ == 0 || std::memcmp(key->bytes_, bytes_, length_) == 0);
}

DictionaryEntry::DictionaryEntry(const uint8_t* key, uint32_t keyLength, StringImpl value)
    : ByteRunKey(key, keyLength, true), value_(std::move(value))
{
}

size_t DictionaryEntry::Write(std::ostream& out, bool raw, EncodingSelector encoding) const
{
    if (raw)
        return WriteKey(out, true, encoding) + WriteValue(out, true, encoding);
    size_t n = ByteRunKey::Write(out, false, encoding);
    std::u16string text;
    text.reserve(value_.Length() + 3);
    AppendEscapedValue(text, value_.View());
    text += u"\"\r\n";
    return n + WriteUnitsLE(out, text);
}

size_t DictionaryEntry::WriteKey(std::ostream& out, bool raw, EncodingSelector encoding) const
{
    return ByteRunKey::Write(out, raw, encoding);
}

size_t DictionaryEntry::WriteValue(std::ostream& out, bool raw, EncodingSelector encoding) const
{
    // Without an encoding, raw values are UTF-16 as well. Unlike the text form of Write, nothing
    // is escaped here.
    if (!raw || !encoding)
        return WriteUnitsLE(out, value_.View());
    const uint32_t size = value_.GetMultibyteLength(encoding);
    std::vector<char> bytes(size);
    // The terminator that ToMultibyte stores is not in its count, so it stays out of the stream.
    const uint32_t written = value_.ToMultibyte(bytes.data(), size, true, encoding);
    out.write(bytes.data(), written);
    return written;
}

} // namespace dorvix_private

#pragma once
// Items of the entry table: a key made of a byte run, and an entry that adds its value.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string_view>

#include "Localization/Dictionary/StringImpl.h"

namespace dorvix_private {

class HashItem {
public:
    virtual ~HashItem() = default;
    /// Writes the item: raw bytes, or the text form of a dictionary line. Returns bytes written.
    virtual size_t Write(std::ostream& out, bool raw, EncodingSelector encoding) const = 0;
    /// The key part and the value part on their own; by default the whole item.
    virtual size_t WriteKey(std::ostream& out, bool raw, EncodingSelector encoding) const
    {
        return Write(out, raw, encoding);
    }
    virtual size_t WriteValue(std::ostream& out, bool raw, EncodingSelector encoding) const
    {
        return Write(out, raw, encoding);
    }
    virtual uint32_t Hash(uint32_t modulus) const = 0;
    virtual bool Equals(const HashItem& other) const = 0;
};

class ByteRunKey : public HashItem {
public:
    /// Refers to the caller's bytes (a search key), or owns a copy of them.
    ByteRunKey(const uint8_t* bytes, uint32_t length, bool copy);

    /// Raw: the key bytes. Text: '"', each byte as one UTF-16 unit, '='.
    size_t Write(std::ostream& out, bool raw, EncodingSelector encoding) const override;
    uint32_t Hash(uint32_t modulus) const override;
    bool Equals(const HashItem& other) const override;

    std::string_view Key() const { return {reinterpret_cast<const char*>(bytes_), length_}; }

private:
    const uint8_t* bytes_;
    uint32_t length_;
    std::unique_ptr<uint8_t[]> owned_;  // set when the key owns its copy
};

class DictionaryEntry : public ByteRunKey {
public:
    DictionaryEntry(const uint8_t* key, uint32_t keyLength, StringImpl value);

    /// Text: the whole line, key and escaped value, closed by '"' CR LF. Raw: key then value.
    size_t Write(std::ostream& out, bool raw, EncodingSelector encoding) const override;
    size_t WriteKey(std::ostream& out, bool raw, EncodingSelector encoding) const override;
    /// Raw: the value as little-endian UTF-16 units, or in the multibyte form of `encoding`.
    size_t WriteValue(std::ostream& out, bool raw, EncodingSelector encoding) const override;

    const StringImpl& Value() const { return value_; }

private:
    StringImpl value_;
};

/// Writes UTF-16 units little-endian; returns the bytes written.
size_t WriteUnitsLE(std::ostream& out, std::u16string_view units);

} // namespace dorvix_private

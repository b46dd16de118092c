#pragma once
// Handle of one immutable UTF-16 string of the dictionary library; what dictionary look-ups return.

#include <cstdint>
#include <memory>

namespace dorvix_private {
class StringImpl;
}

namespace app {

class VernilStringHolder {
public:
    /// An empty string.
    static VernilStringHolder Create();
    static VernilStringHolder CreateCopy(const VernilStringHolder& other);
    static VernilStringHolder CreateFromInteger(int value);
    /// The text of entry `number` in the registry's dictionary `dictionaryNumber`.
    static VernilStringHolder CreateFromDictionaryNumber(uint32_t number, uint32_t dictionaryNumber);
    /// The text for a localisation key in the registry's dictionary `dictionaryNumber`.
    static VernilStringHolder CreateFromDictionaryKey(const char* key, uint32_t dictionaryNumber,
                                                      const uint32_t* encoding = nullptr);

    explicit VernilStringHolder(dorvix_private::StringImpl string);
    VernilStringHolder(const VernilStringHolder& other);
    VernilStringHolder& operator=(const VernilStringHolder& other);
    VernilStringHolder(VernilStringHolder&&) noexcept;
    VernilStringHolder& operator=(VernilStringHolder&&) noexcept;
    ~VernilStringHolder();

    void Assign(const VernilStringHolder& other) { *this = other; }
    /// Drops the string; the holder then has none and GetData throws.
    void Destroy();

    /// The units (not terminated) and their count; throws HSErrException 'PARM' without a string.
    void GetData(const char16_t*& units, uint32_t& length) const;
    uint32_t GetLengthWithTerminator() const;
    /// See dorvix_private::StringImpl::CopyTo.
    uint32_t CopyTo(char16_t* buffer, uint32_t capacity, bool throwIfShort) const;
    /// True for an empty string and for a holder without one.
    bool IsEmpty() const;

    // Each Set... discards the old string and makes a new one.
    void SetFromMultibyte(const char* bytes, uint32_t length, const uint32_t* encoding);
    /// `bytes` starts with a length byte, which is skipped; `length` counts it.
    void SetFromLengthPrefixed(const unsigned char* bytes, uint32_t length, const uint32_t* encoding);
    void SetFromUnicode(const char16_t* units, uint32_t length);

    /// The string itself; throws HSErrException 'PARM' without one.
    const dorvix_private::StringImpl& String() const;

private:
    std::unique_ptr<dorvix_private::StringImpl> string_;
};

} // namespace app

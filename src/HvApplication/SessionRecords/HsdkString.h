#pragma once
// The host's string object of the plug-in SDK: a zero-terminated UTF-16 buffer with its length.
// Operations that hand text to a plug-in return a new one (no reference for the receiver).

#include <cstdint>
#include <string_view>

#include "hsdk/IString.h"
#include "hsdk/InterfaceImpl.h"

namespace hsdk {

class String final : public InterfaceImpl<IString, String> {
public:
    /// The empty text, in a one-unit buffer.
    String();
    /// A copy of `text`; throws std::length_error past 2^32 - 2 units.
    explicit String(std::u16string_view text);
    ~String();
    String(const String&) = delete;
    String& operator=(const String&) = delete;

    uint32_t GetLength() override { return mLength; }
    const char16_t* GetString() override { return mBuffer; }
    /// `text` may point into this string's own buffer. When memory runs out the text stays as it was.
    void SetString(const char16_t* text, uint32_t length) override;

private:
    /// Texts this short (with their terminator) live in the object itself: a GUID's text, names and
    /// identifiers, which a session hands over by the hundred thousand.
    static constexpr uint32_t kInlineUnits = 40;

    bool IsInline() const { return mBuffer == mInline; }

    // Always zero-terminated, never null: mInline or an allocated buffer.
    char16_t* mBuffer = mInline;
    uint32_t mLength = 0;
    char16_t mInline[kInlineUnits] = {};
};

} // namespace hsdk

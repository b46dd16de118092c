#include "SessionRecords/HsdkString.h"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace hsdk {

String::String() = default;

String::String(std::u16string_view text)
{
    if (text.size() >= std::numeric_limits<uint32_t>::max())
        throw std::length_error("text too long for a plug-in string");
    mLength = uint32_t(text.size());
    if (mLength >= kInlineUnits)
        mBuffer = new char16_t[size_t(mLength) + 1];
    if (mLength > 0)
        std::memcpy(mBuffer, text.data(), mLength * sizeof(char16_t));
    mBuffer[mLength] = 0;
}

String::~String()
{
    if (!IsInline())
        delete[] mBuffer;
}

void String::SetString(const char16_t* text, uint32_t length)
{
    if (!text)
        length = 0;
    if (text && length == mLength) {
        // Same length: the buffer is reused; the text may overlap it.
        if (length > 0)
            std::memmove(mBuffer, text, size_t(length) * sizeof(char16_t));
        mBuffer[length] = 0;
        return;
    }
    // The new buffer is filled before the old one goes, since `text` may point into it.
    char16_t* buffer = length < kInlineUnits ? mInline : new (std::nothrow) char16_t[size_t(length) + 1];
    if (!buffer)
        return;
    if (length > 0)
        std::memmove(buffer, text, size_t(length) * sizeof(char16_t));
    buffer[length] = 0;
    if (!IsInline())
        delete[] mBuffer;
    mBuffer = buffer;
    mLength = length;
}

} // namespace hsdk

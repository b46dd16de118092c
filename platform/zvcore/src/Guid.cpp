#include "zvcore/utility/Guid.h"

#include <random>
#include <stdexcept>

namespace zvcore::utility {

namespace {

int HexValue(char32_t c)
{
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

template <typename View>
bool Parse(View text, Guid& out)
{
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    if (text.size() != 36)
        return false;
    std::array<uint8_t, 16> bytes{};
    size_t b = 0;
    for (size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return false;
            ++i;
            continue;
        }
        const int hi = HexValue(text[i]);
        const int lo = HexValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[b++] = static_cast<uint8_t>(hi * 16 + lo);
        i += 2;
    }
    out = Guid(bytes);
    return true;
}

} // namespace

Guid Guid::Create()
{
    thread_local std::mt19937_64 gen([] {
        std::random_device rd;
        std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
        return std::mt19937_64(seq);
    }());
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < 16; i += 8) {
        const uint64_t r = gen();
        for (size_t k = 0; k < 8; ++k)
            bytes[i + k] = static_cast<uint8_t>(r >> (8 * k));
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    return Guid(bytes);
}

bool Guid::StringToGUID(std::u16string_view text, Guid& out) { return Parse(text, out); }
bool Guid::StringToGUID(std::string_view text, Guid& out) { return Parse(text, out); }

Guid Guid::FromString(std::string_view text)
{
    Guid g;
    if (!Parse(text, g))
        throw std::invalid_argument("not an identifier: " + std::string(text));
    return g;
}

namespace {

/// The 36 characters of the text form, into `out`.
template <typename Char>
void Format(const std::array<uint8_t, 16>& bytes, Char* out)
{
    static const char kHex[] = "0123456789abcdef";
    for (size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = Char('-');
        *out++ = Char(kHex[bytes[i] >> 4]);
        *out++ = Char(kHex[bytes[i] & 0xF]);
    }
}

} // namespace

std::string Guid::AsStdString() const
{
    std::string s(36, '\0');
    Format(bytes_, s.data());
    return s;
}

// Made directly in UTF-16: session snapshots and their files ask for one per component.
UTF16String Guid::AsString() const
{
    UTF16String s(36, u'\0');
    Format(bytes_, s.data());
    return s;
}

bool Guid::IsNil() const
{
    for (uint8_t b : bytes_)
        if (b) return false;
    return true;
}

size_t Guid::Hash() const
{
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes_) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return static_cast<size_t>(h);
}

Guid GuidFromBytes(const uint8_t* bytes16)
{
    std::array<uint8_t, 16> bytes{};
    std::copy(bytes16, bytes16 + 16, bytes.begin());
    return Guid(bytes);
}

} // namespace zvcore::utility

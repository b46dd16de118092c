/*
 * Creates, parses, formats and hashes 16-byte identifiers. Both string widths share one parser and
 * one formatter, written as templates over the character type, so the narrow and UTF-16 forms
 * cannot drift apart. Text is accepted with or without braces and in either case, and written in
 * lower case without braces.
 */
#include "zvcore/utility/Guid.h"

#include <random>
#include <stdexcept>

namespace zvcore::utility {

namespace {

/// The value of each hex digit, -1 for any other character below 128.
constexpr std::array<int8_t, 128> kHexValues = [] {
    std::array<int8_t, 128> values{};
    for (int8_t& v : values)
        v = -1;
    for (int c = 0; c < 10; ++c)
        values[size_t('0' + c)] = int8_t(c);
    for (int c = 0; c < 6; ++c) {
        values[size_t('a' + c)] = int8_t(10 + c);
        values[size_t('A' + c)] = int8_t(10 + c);
    }
    return values;
}();

// The argument is unsigned and wide, so a non-ASCII character, including a negative char, lands at
// 128 or above and gives -1 instead of indexing outside the table.
int HexValue(char32_t c) { return c < 128 ? kHexValues[c] : -1; }

/// Where each byte's two digits start in the 36-character form.
constexpr size_t kDigitPlaces[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};

// Session snapshots read one per component, so this is a straight pass over fixed places.
template <typename View>
bool Parse(View text, Guid& out)
{
    // Braces are taken off only as a pair around exactly 36 characters.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return false;
    std::array<uint8_t, 16> bytes{};
    // Gathers all digits so that one test after the loop is enough: valid values are 0 to 15, and
    // a single -1 sets the sign bit for good.
    int bad = 0;
    for (size_t b = 0; b < 16; ++b) {
        const int hi = HexValue(char32_t(text[kDigitPlaces[b]]));
        const int lo = HexValue(char32_t(text[kDigitPlaces[b] + 1]));
        bad |= hi | lo;
        // The digits 'a' and '5' give 10 and 5, and so the byte 0xA5.
        bytes[b] = static_cast<uint8_t>((hi << 4) | (lo & 0xF));
    }
    if (bad < 0)
        return false;
    // Reached only for a valid text, so a failed parse leaves the caller's value as it was.
    out = Guid(bytes);
    return true;
}

} // namespace

Guid Guid::Create()
{
    // One generator per thread, so no lock is needed; each is seeded from the system's random
    // source on the thread's first call.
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
    // Marks the value as a random (version 4) UUID: the high half of byte 6 becomes 4, and the top
    // two bits of byte 8 become binary 10. A byte of 0xFF would turn into 0x4F and 0xBF.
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
        // Dashes before these bytes give groups of 8, 4, 4, 4 and 12 digits. Exactly 36 characters
        // are written and no terminator, so the caller provides the room.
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

std::array<char16_t, 37> Guid::AsText() const
{
    // One element more than the text needs: the last stays zero and ends the string.
    std::array<char16_t, 37> text{};
    Format(bytes_, text.data());
    return text;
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
    // The multiplication after each byte makes the result depend on the bytes' order as well as
    // their values.
    for (uint8_t b : bytes_) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return static_cast<size_t>(h);
}

Guid GuidFromBytes(const uint8_t* bytes16)
{
    // The pointer must lead to at least 16 readable bytes; they are copied in the order of the
    // text form.
    std::array<uint8_t, 16> bytes{};
    std::copy(bytes16, bytes16 + 16, bytes.begin());
    return Guid(bytes);
}

} // namespace zvcore::utility

#include "Localization/Dictionary/private/Utf8.h"

#include <string>

namespace dorvix_private::utf8 {

bool Decode(const char* bytes, uint32_t count, char16_t* out, uint32_t capacity, uint32_t& units)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    uint32_t n = 0;
    auto put = [&](char16_t u) {
        if (out && n < capacity)
            out[n] = u;
        ++n;
    };
    for (uint32_t i = 0; i < count;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            put(b);
            ++i;
            continue;
        }
        uint32_t need, cp, min;
        if ((b & 0xE0) == 0xC0) { need = 1; cp = b & 0x1F; min = 0x80; }
        else if ((b & 0xF0) == 0xE0) { need = 2; cp = b & 0x0F; min = 0x800; }
        else if ((b & 0xF8) == 0xF0) { need = 3; cp = b & 0x07; min = 0x10000; }
        else return false;
        if (count - i <= need)
            return false;
        for (uint32_t k = 1; k <= need; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(static_cast<char16_t>(0xD800 + (cp >> 10)));
            put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            put(static_cast<char16_t>(cp));
        }
        i += need + 1;
    }
    units = n;
    return true;
}

bool Encode(const char16_t* units, uint32_t count, char* out, uint32_t capacity, uint32_t& written,
            uint32_t& needed)
{
    uint32_t n = 0;
    bool fits = true;
    written = 0;
    for (uint32_t i = 0; i < count;) {
        uint32_t cp = units[i];
        uint32_t step = 1;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= count || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            step = 2;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;
        }
        char buf[4];
        uint32_t len;
        if (cp < 0x80) { buf[0] = char(cp); len = 1; }
        else if (cp < 0x800) { buf[0] = char(0xC0 | (cp >> 6)); buf[1] = char(0x80 | (cp & 0x3F)); len = 2; }
        else if (cp < 0x10000) {
            buf[0] = char(0xE0 | (cp >> 12)); buf[1] = char(0x80 | ((cp >> 6) & 0x3F));
            buf[2] = char(0x80 | (cp & 0x3F)); len = 3;
        } else {
            buf[0] = char(0xF0 | (cp >> 18)); buf[1] = char(0x80 | ((cp >> 12) & 0x3F));
            buf[2] = char(0x80 | ((cp >> 6) & 0x3F)); buf[3] = char(0x80 | (cp & 0x3F)); len = 4;
        }
        if (fits && out && n + len <= capacity) {
            for (uint32_t k = 0; k < len; ++k)
                out[n + k] = buf[k];
            written = n + len;
        } else {
            fits = false;
        }
        n += len;
        i += step;
    }
    needed = n;
    return true;
}

std::u16string DecodeOrWiden(std::string_view bytes)
{
    std::u16string out;
    uint32_t units = 0;
    const auto count = static_cast<uint32_t>(bytes.size());
    if (Decode(bytes.data(), count, nullptr, 0, units)) {
        out.resize(units);
        Decode(bytes.data(), count, out.data(), units, units);
        return out;
    }
    out.reserve(bytes.size());
    for (unsigned char b : bytes)
        out.push_back(b);
    return out;
}

} // namespace dorvix_private::utf8

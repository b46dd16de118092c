/*
 * Carries bytes and text through XML: base64 in both directions, tests for whether a text can
 * stand in XML as it is, and escaping for text that can. The escaping functions do not check
 * characters themselves, so a control character would go out unchanged unless an IsXmlText test
 * came first. Bad input gives false or an empty optional, not an exception.
 */
#include "PropListText.h"

namespace zvcore::proplist::text {

namespace {

// The position of a character is its six-bit value; Sextet is the inverse and must agree with it.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Sextet(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

} // namespace

// Three bytes become four characters of six bits each: "Man" gives "TWFu". One or two bytes left
// over are filled with zero bits and padded, so "M" gives "TQ==".
std::string EncodeBase64(const std::uint8_t* data, size_t size)
{
    std::string out;
    // Rounds up to whole groups: 4 bytes need 8 characters.
    out.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (size - i == 1) {
        std::uint32_t v = data[i] << 16;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (size - i == 2) {
        std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Gathers four characters at a time, skipping blanks wherever they stand. Empty text decodes to no
// bytes, which differs from the empty optional for bad input.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::u16string_view text)
{
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    int group[4];
    int n = 0;
    int padding = 0;
    bool done = false; // a padded group ends the data
    for (char16_t c : text) {
        if (IsSpace(c))
            continue;
        if (done)
            return std::nullopt;
        if (c == u'=') {
            // One byte needs two characters, so padding can start only at the third place.
            if (n < 2)
                return std::nullopt;
            ++padding;
            group[n++] = 0;
        } else {
            int s = Sextet(c);
            // Once padding has begun, only more padding may complete the group.
            if (s < 0 || padding > 0)
                return std::nullopt;
            group[n++] = s;
        }
        if (n == 4) {
            // "TQ==" gives 19, 16, 0, 0, so v is 0x4D0000. Two paddings mean that only its top
            // byte, "M", is data.
            std::uint32_t v = (group[0] << 18) | (group[1] << 12) | (group[2] << 6) | group[3];
            out.push_back(static_cast<std::uint8_t>(v >> 16));
            if (padding < 2)
                out.push_back(static_cast<std::uint8_t>(v >> 8));
            if (padding < 1)
                out.push_back(static_cast<std::uint8_t>(v));
            n = 0;
            done = padding > 0;
        }
    }
    // A group left unfinished means that characters or padding are missing.
    if (n != 0)
        return std::nullopt;
    return out;
}

// Decodes one character per round and then tests its code: C3 A9 gives 3, then 3 * 64 + 0x29 =
// U+00E9. Lead bytes C0 and C1 are refused at once, so over-long forms need checking only for
// three and four bytes.
bool IsXmlText(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        char32_t c;
        size_t len;
        if (b < 0x80) {
            c = b;
            len = 1;
        } else if (b >= 0xC2 && b <= 0xDF) {
            c = b & 0x1F;
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            c = b & 0x0F;
            len = 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            c = b & 0x07;
            len = 4;
        } else {
            return false;
        }
        // Must precede the loop below, which would otherwise read past a sequence cut off at the
        // end.
        if (i + len > s.size())
            return false;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cb = static_cast<unsigned char>(s[i + k]);
            if ((cb & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (cb & 0x3F);
        }
        // Over-long forms, encoded surrogates and values past U+10FFFF are not UTF-8.
        if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        if (!IsXmlChar(c))
            return false;
        i += len;
    }
    return true;
}

bool IsXmlText(std::u16string_view s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t u = s[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF)
                return false;
            ++i; // a pair: always a valid character
            continue;
        }
        if (u >= 0xDC00 && u <= 0xDFFF)
            return false;
        // Surrogates are dealt with by now, so this turns away control characters, U+FFFE and
        // U+FFFF.
        if (!IsXmlChar(u))
            return false;
    }
    return true;
}

// Working byte by byte keeps UTF-8 whole, since bytes of multi-byte characters are never ASCII.
// Escaping '>' also prevents "]]>", which XML forbids in content.
void AppendEscapedContent(std::string& out, std::string_view s)
{
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break;
        default: out += c;
        }
    }
}

// Quotes are escaped too, so the value must be written between double quotes; an apostrophe passes
// unchanged.
void AppendEscapedAttribute(std::string& out, std::string_view s)
{
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default: out += c;
        }
    }
}

} // namespace zvcore::proplist::text

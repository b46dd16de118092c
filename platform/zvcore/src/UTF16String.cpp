/*
 * Converts between UTF-8 and UTF-16, fills numbered placeholders and compares or changes case for
 * ASCII letters. Both decoders turn malformed input into U+FFFD instead of failing, and the
 * validity check is built on that by converting there and back. The case functions share two
 * folding helpers that leave everything outside A-Z and a-z alone, so results do not depend on the
 * locale.
 */
#include "zvcore/UTF16String.h"

namespace zvcore {

namespace {
constexpr char16_t kReplacement = 0xFFFD;

void AppendCodePoint(UTF16String& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // Splits the 20 bits above 0x10000 into a surrogate pair: U+1F600 leaves 0xF600, giving
        // 0xD83D and 0xDE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// Writes one to four bytes by size: U+20AC takes three, E2 82 AC. Callers must pass no surrogates,
// since they are not checked for here.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}
} // namespace

UTF16String UTF8to16(std::string_view in)
{
    UTF16String out;
    // Enough for any input, since no sequence yields more UTF-16 units than it has bytes.
    out.reserve(in.size());
    size_t i = 0;
    const size_t n = in.size();
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        int extra;
        char32_t cp;
        // The smallest code point that needs this length. It rejects overlong forms such as C0 80,
        // which would otherwise decode to 0.
        char32_t minimum;
        if ((b & 0xE0) == 0xC0) { extra = 1; cp = b & 0x1F; minimum = 0x80; }
        else if ((b & 0xF0) == 0xE0) { extra = 2; cp = b & 0x0F; minimum = 0x800; }
        else if ((b & 0xF8) == 0xF0) { extra = 3; cp = b & 0x07; minimum = 0x10000; }
        else { out.push_back(kReplacement); ++i; continue; }
        // The test is on the index of the last byte needed. E2 82 at the end of the input gives
        // two replacements, one for each byte.
        if (i + extra >= n) { out.push_back(kReplacement); ++i; continue; } // truncated
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char c = static_cast<unsigned char>(in[i + k]);
            if ((c & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (c & 0x3F);
        }
        // Only the lead byte is skipped on an error, so a valid character behind it survives: C3
        // 41 becomes U+FFFD and then A.
        if (!ok || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        AppendCodePoint(out, cp);
        i += extra + 1;
    }
    return out;
}

std::string UTF16to8(std::u16string_view in)
{
    std::string out;
    // A starting size only; one unit can need up to three bytes, so the string may still grow.
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        char32_t c = in[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate counts only with a low one right after it, and the pair is consumed
            // together. A lone half of either kind becomes U+FFFD.
            if (i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
                ++i;
            } else {
                c = kReplacement;
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// Each bad byte comes back as the three bytes of U+FFFD, so malformed input cannot survive the
// round trip unchanged. A properly encoded U+FFFD in the input does.
bool IsValidUTF8(std::string_view bytes) { return UTF16to8(UTF8to16(bytes)) == bytes; }

std::string UTF16toStdString(std::u16string_view in) { return UTF16to8(in); }

UTF16String AsciiToUTF16(std::string_view in)
{
    UTF16String out;
    out.reserve(in.size());
    for (char c : in) {
        const unsigned char b = static_cast<unsigned char>(c);
        // Each byte from 0x80 up is replaced on its own, so a two-byte UTF-8 character gives two
        // U+FFFD.
        out.push_back(b < 0x80 ? b : kReplacement);
    }
    return out;
}

namespace utility {

// Replaces @0 to @9 with the matching argument: "@0 of @1" with 3 and 7 gives "3 of 7". Only one
// digit is read, so "@10" is argument 1 followed by a 0. A marker without an argument stays as
// written, and inserted text is not searched for further markers.
UTF16String ReplaceInString(const UTF16String& text, const UTF16String* args, size_t count)
{
    UTF16String out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'@' && i + 1 < text.size() && text[i + 1] >= u'0' && text[i + 1] <= u'9') {
            const size_t index = text[i + 1] - u'0';
            if (index < count) {
                out += args[index];
                ++i;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

UTF16String ReplaceInString(const UTF16String& text, const UTF16String& a0)
{
    return ReplaceInString(text, &a0, 1);
}

UTF16String ReplaceInString(const UTF16String& text, const UTF16String& a0, const UTF16String& a1)
{
    const UTF16String args[] = {a0, a1};
    return ReplaceInString(text, args, 2);
}

UTF16String ReplaceInString(const UTF16String& text, const UTF16String& a0, const UTF16String& a1,
                            const UTF16String& a2)
{
    const UTF16String args[] = {a0, a1, a2};
    return ReplaceInString(text, args, 3);
}

UTF16String ReplaceInString(const UTF16String& text, const UTF16String& a0, const UTF16String& a1,
                            const UTF16String& a2, const UTF16String& a3, const UTF16String& a4,
                            const UTF16String& a5, const UTF16String& a6, const UTF16String& a7,
                            const UTF16String& a8, const UTF16String& a9)
{
    const UTF16String args[] = {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9};
    return ReplaceInString(text, args, 10);
}

namespace {
// Works on bytes and UTF-16 units alike: the bytes of multi-byte UTF-8 characters lie outside A-Z,
// so they pass through whole and the length never changes.
template <typename C>
C FoldLower(C c) { return (c >= 'A' && c <= 'Z') ? static_cast<C>(c + ('a' - 'A')) : c; }
template <typename C>
C FoldUpper(C c) { return (c >= 'a' && c <= 'z') ? static_cast<C>(c - ('a' - 'A')) : c; }
} // namespace

UTF16String ToLowerCase(std::u16string_view text)
{
    UTF16String out(text);
    for (auto& c : out) c = FoldLower(c);
    return out;
}

UTF16String ToUpperCase(std::u16string_view text)
{
    UTF16String out(text);
    for (auto& c : out) c = FoldUpper(c);
    return out;
}

std::string ToLowerCase(std::string_view text)
{
    std::string out(text);
    for (auto& c : out) c = FoldLower(c);
    return out;
}

std::string ToUpperCase(std::string_view text)
{
    std::string out(text);
    for (auto& c : out) c = FoldUpper(c);
    return out;
}

namespace CaseInsensitive {

// Folding keeps lengths, so unequal sizes settle the answer at once.
template <typename View>
static bool EqualsFolded(View a, View b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldLower(a[i]) != FoldLower(b[i]))
            return false;
    return true;
}

bool StringEquals(std::u16string_view a, std::u16string_view b) { return EqualsFolded(a, b); }
bool StringEquals(std::string_view a, std::string_view b) { return EqualsFolded(a, b); }

// Orders by folded UTF-16 units, and a prefix comes before the longer text: "ab" is less than
// "ABC". It agrees with StringEquals, as two texts are equal there exactly when neither is less
// here. Folding to lower case puts the underscore before the letters.
bool StringLess(std::u16string_view a, std::u16string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = FoldLower(a[i]);
        const char16_t y = FoldLower(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

} // namespace CaseInsensitive
} // namespace utility
} // namespace zvcore

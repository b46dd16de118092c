#include "Localization/Dictionary/private/TextSyntax.h"

#include <algorithm>
#include <array>

namespace dorvix_private {

namespace {

size_t FindUnescapedQuote(std::u16string_view s, size_t from)
{
    for (size_t i = from; i < s.size(); ++i)
        if (s[i] == u'"' && (i == 0 || s[i - 1] != u'\\'))
            return i;
    return std::u16string_view::npos;
}

char16_t BackslashEscape(char16_t c)
{
    switch (c) {
    case u'"': return u'"';
    case u'n': return u'\n';
    case u'r': return u'\r';
    case u't': return u'\t';
    case u'b': return u'\b';
    default: return 0;
    }
}

char16_t CaretEscape(char16_t c)
{
    switch (c) {
    case u'Q': return u'"';
    case u'[': return 0x201C;
    case u']': return 0x201D;
    case u'{': return 0x2018;
    case u'}': return 0x2019;
    case u'C': return 0x00A9;
    case u'R': return 0x00AE;
    case u'T': return 0x2122;
    case u'D': return 0x00B0;
    case u'B': return 0x2022;
    case u'#': return 0x2318;
    case u'!': return 0x00AC;
    case u'I': return 0x2206;
    case u'S': return 0x2211;
    case u'n': return u'\n';
    case u'r': return u'\r';
    default: return 0;
    }
}

struct NamedCharacter {
    std::u16string_view name;
    char16_t unit;
};

// The character entity names of HTML 4.01 for U+00A0..U+00FF, in code order.
constexpr std::array<std::u16string_view, 96> kLatin1Names = {
    u"nbsp", u"iexcl", u"cent", u"pound", u"curren", u"yen", u"brvbar", u"sect", u"uml", u"copy",
    u"ordf", u"laquo", u"not", u"shy", u"reg", u"macr", u"deg", u"plusmn", u"sup2", u"sup3",
    u"acute", u"micro", u"para", u"middot", u"cedil", u"sup1", u"ordm", u"raquo", u"frac14",
    u"frac12", u"frac34", u"iquest", u"Agrave", u"Aacute", u"Acirc", u"Atilde", u"Auml", u"Aring",
    u"AElig", u"Ccedil", u"Egrave", u"Eacute", u"Ecirc", u"Euml", u"Igrave", u"Iacute", u"Icirc",
    u"Iuml", u"ETH", u"Ntilde", u"Ograve", u"Oacute", u"Ocirc", u"Otilde", u"Ouml", u"times",
    u"Oslash", u"Ugrave", u"Uacute", u"Ucirc", u"Uuml", u"Yacute", u"THORN", u"szlig", u"agrave",
    u"aacute", u"acirc", u"atilde", u"auml", u"aring", u"aelig", u"ccedil", u"egrave", u"eacute",
    u"ecirc", u"euml", u"igrave", u"iacute", u"icirc", u"iuml", u"eth", u"ntilde", u"ograve",
    u"oacute", u"ocirc", u"otilde", u"ouml", u"divide", u"oslash", u"ugrave", u"uacute", u"ucirc",
    u"uuml", u"yacute", u"thorn", u"yuml"};

// Its special set, and the names of the dictionary format itself.
constexpr NamedCharacter kOtherNames[] = {
    {u"tab", 0x09}, {u"cr", 0x0D}, {u"lf", 0x0A},
    {u"quot", 0x22}, {u"amp", 0x26}, {u"lt", 0x3C}, {u"gt", 0x3E}, {u"OElig", 0x152},
    {u"oelig", 0x153}, {u"Scaron", 0x160}, {u"scaron", 0x161}, {u"Yuml", 0x178}, {u"circ", 0x2C6},
    {u"tilde", 0x2DC}, {u"ensp", 0x2002}, {u"emsp", 0x2003}, {u"thinsp", 0x2009}, {u"zwnj", 0x200C},
    {u"zwj", 0x200D}, {u"lrm", 0x200E}, {u"rlm", 0x200F}, {u"ndash", 0x2013}, {u"mdash", 0x2014},
    {u"lsquo", 0x2018}, {u"rsquo", 0x2019}, {u"sbquo", 0x201A}, {u"ldquo", 0x201C},
    {u"rdquo", 0x201D}, {u"bdquo", 0x201E}, {u"dagger", 0x2020}, {u"Dagger", 0x2021},
    {u"permil", 0x2030}, {u"lsaquo", 0x2039}, {u"rsaquo", 0x203A}, {u"euro", 0x20AC}};

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

// Reads "name}" or "[U+|u]hex}" at s[i..]; on success fills the replacement and the position
// after the '}'.
bool ReadCharacterName(std::u16string_view s, size_t i, std::u16string& replacement, size_t& after)
{
    const size_t close = s.find(u'}', i);
    if (close != std::u16string_view::npos) {
        const std::u16string_view name = s.substr(i, close - i);
        if (name == u"endl") {
            replacement = u"\r\n";
            after = close + 1;
            return true;
        }
        for (size_t k = 0; k < kLatin1Names.size(); ++k) {
            if (kLatin1Names[k] == name) {
                replacement.assign(1, static_cast<char16_t>(0xA0 + k));
                after = close + 1;
                return true;
            }
        }
        for (const auto& named : kOtherNames) {
            if (named.name == name) {
                replacement.assign(1, named.unit);
                after = close + 1;
                return true;
            }
        }
    }
    size_t p = i;
    if (s.substr(p, 2) == u"U+")
        p += 2;
    else if (p < s.size() && s[p] == u'u')
        p += 1;
    uint32_t value = 0;
    size_t digits = 0;
    while (p < s.size() && digits < 4 && HexValue(s[p]) >= 0) {
        value = value * 16 + static_cast<uint32_t>(HexValue(s[p]));
        ++p;
        ++digits;
    }
    if (digits == 0 || p >= s.size() || s[p] != u'}')
        return false;
    replacement.assign(1, static_cast<char16_t>(value));
    after = p + 1;
    return true;
}

} // namespace

bool SplitLine(std::u16string_view line, std::u16string_view& key, std::u16string_view& value)
{
    std::u16string_view content = line;
    const size_t open = FindUnescapedQuote(line, 0);
    if (open != std::u16string_view::npos) {
        const size_t close = FindUnescapedQuote(line, open + 1);
        content = line.substr(open + 1, close == std::u16string_view::npos ? std::u16string_view::npos
                                                                             : close - open - 1);
    }
    if (!content.empty() && content[0] == u'$') {
        if (content.substr(0, 3) != u"$$$")
            return false;
        content.remove_prefix(3);
    }
    const size_t eq = content.find(u'=');
    key = content.substr(0, eq);
    value = eq == std::u16string_view::npos ? std::u16string_view() : content.substr(eq + 1);
    return true;
}

StringImpl UnescapeValue(const char16_t* text, uint32_t length)
{
    const std::u16string_view in(text ? text : u"", text ? length : 0);
    const bool hasEscapes = in.find_first_of(u"\\^#") != std::u16string_view::npos;
    if (!hasEscapes)
        return StringImpl(in);

    std::u16string first;
    first.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const char16_t c = in[i];
        if ((c != u'\\' && c != u'^') || i + 1 >= in.size()) {
            first.push_back(c);
            continue;
        }
        const char16_t next = in[i + 1];
        const char16_t mapped = c == u'\\' ? BackslashEscape(next) : CaretEscape(next);
        if (mapped) {
            first.push_back(mapped);
            ++i;
        } else if (next == c) {
            first.push_back(c);
            ++i;
        } else {
            first.push_back(c);  // both kept: "^0".."^9" are placeholders
            first.push_back(next);
            ++i;
        }
    }

    if (first.find(u'#') == std::u16string::npos)
        return StringImpl(std::u16string_view(first));
    std::u16string second;
    second.reserve(first.size());
    std::u16string replacement;
    const std::u16string_view s(first);
    for (size_t i = 0; i < s.size();) {
        size_t after = 0;
        if (s[i] == u'#' && s.size() - i >= 4 && s[i + 1] == u'{' &&
            ReadCharacterName(s, i + 2, replacement, after)) {
            second += replacement;
            i = after;
            continue;
        }
        second.push_back(s[i++]);
    }
    return StringImpl(std::u16string_view(second));
}

bool SplitKey(std::string_view text, std::string_view& key, std::string_view& defaultText)
{
    if (!text.empty() && text[0] == '$') {
        if (text.substr(0, 3) != "$$$")
            return false;
        text.remove_prefix(3);
    }
    const size_t eq = text.find('=');
    key = text.substr(0, eq);
    defaultText = eq == std::string_view::npos ? std::string_view() : text.substr(eq + 1);
    return true;
}

void AppendEscapedValue(std::u16string& out, std::u16string_view value)
{
    for (char16_t c : value) {
        switch (c) {
        case u'\n': out += u"\\n"; break;
        case u'\r': out += u"\\r"; break;
        case u'"': out += u"\\\""; break;
        default: out.push_back(c);
        }
    }
}

} // namespace dorvix_private

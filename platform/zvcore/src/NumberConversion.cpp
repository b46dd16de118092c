/*
 * Formats doubles with as few digits as read back to the same value, and parses the number at the
 * start of a text. Parsing skips leading spaces and tabs and ignores whatever follows the number,
 * so "12abc" gives 12. It returns false, with the output untouched, when no number is found;
 * integers out of range are clamped instead. UTF-16 text is narrowed to ASCII first and then takes
 * the same path as narrow text.
 */
#include "zvcore/utility/NumberConversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace zvcore::utility {

namespace {

std::string FormatDouble(double value, int minFractionDigits, int significantDigits)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // 17 significant digits are enough to identify any double, so more would add nothing.
    significantDigits = std::clamp(significantDigits, 1, 17);
    minFractionDigits = std::clamp(minFractionDigits, 0, 17);

    char buf[64];
    int digits = 1;
    // Stops at the first count that reads back exactly: 0.1 needs one digit, 0.25 needs two.
    // Without a match, digits ends one above the limit.
    for (; digits <= significantDigits; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, value);
        if (std::strtod(buf, nullptr) == value)
            break;
    }
    // No count within the limit reproduces the value, so it is written in full rather than
    // rounded: 1/3 with a limit of 6 gives 0.33333333333333331.
    if (digits > significantDigits) {
        digits = 17;
        std::snprintf(buf, sizeof buf, "%.17g", value);
    }
    std::string text(buf);
    // %g picks the exponent form on its own; we pick it by the decimal exponent instead.
    const int exponent = value == 0.0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(value))));
    // With a limit of 6, 123456 (exponent 5) stays plain and 1000000 (exponent 6) becomes 1e+06.
    // On the small side, 0.00002 stays plain and 0.000002 becomes 2e-06.
    const bool useExponent = exponent < -5 || exponent >= std::max(significantDigits, digits);
    if (useExponent) {
        std::snprintf(buf, sizeof buf, "%.*e", digits - 1, value);
        text = buf;
        // Drop trailing zeros of the mantissa: "1.500000e-07" -> "1.5e-07".
        const size_t e = text.find('e');
        std::string mantissa = text.substr(0, e);
        if (mantissa.find('.') != std::string::npos) {
            while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
            if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
        }
        return mantissa + text.substr(e);
    }
    // Turns significant digits into decimals: 0.025 has 2 digits and exponent -2, so 3 decimals;
    // 1200 has 2 digits and exponent 3, which would be negative and becomes 0.
    const int fraction = std::max(0, digits - 1 - exponent);
    std::snprintf(buf, sizeof buf, "%.*f", fraction, value);
    text = buf;
    // Without a point the zeros belong to the integer: 100 must not shrink to 1.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // Pads 1.5 to 1.500 for a minimum of 3, and 2 to 2.000. The exponent form has already returned
    // and is not padded.
    if (minFractionDigits > 0) {
        size_t dot = text.find('.');
        if (dot == std::string::npos) {
            text += '.';
            dot = text.size() - 1;
        }
        const int have = static_cast<int>(text.size() - dot - 1);
        text.append(static_cast<size_t>(std::max(0, minFractionDigits - have)), '0');
    }
    return text;
}

// Narrow the text to ASCII; anything beyond ends the number anyway.
std::string ToAscii(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c >= 0x80)
            break;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

size_t SkipBlanks(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    return i;
}

template <typename T>
bool ParseInteger(std::string_view s, T& value)
{
    size_t i = SkipBlanks(s);
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    const size_t first = i;
    unsigned long long magnitude = 0;
    bool overflow = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        const unsigned d = static_cast<unsigned>(s[i] - '0');
        // Tests before multiplying, as the product itself could wrap. For a 64-bit maximum of
        // 18446744073709551615, the prefix 1844674407370955161 accepts a 5 but not a 6. Later
        // digits are still consumed, and the flag stays set.
        if (magnitude > (std::numeric_limits<unsigned long long>::max() - d) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + d;
        ++i;
    }
    if (i == first)
        return false;
    constexpr auto kMax = std::numeric_limits<T>::max();
    constexpr auto kMin = std::numeric_limits<T>::min();
    if constexpr (std::is_signed_v<T>) {
        // The negative side reaches one further: for a 16-bit short the limits are 32767 and
        // 32768. A magnitude equal to the negative limit maps straight to kMin, because negating
        // it as a long long could overflow for the widest type.
        const unsigned long long limit = negative ? static_cast<unsigned long long>(kMax) + 1
                                                  : static_cast<unsigned long long>(kMax);
        if (overflow || magnitude > limit)
            value = negative ? kMin : kMax;
        else if (negative)
            value = magnitude == limit ? kMin : static_cast<T>(-static_cast<long long>(magnitude));
        else
            value = static_cast<T>(magnitude);
    } else {
        // Unsigned targets clamp at zero, so "-5" succeeds with 0.
        if (negative)
            value = 0;
        else if (overflow || magnitude > kMax)
            value = kMax;
        else
            value = static_cast<T>(magnitude);
    }
    return true;
}

bool StartsWithWord(std::string_view s, size_t i, std::string_view word)
{
    // Needs i no greater than s.size(), or the unsigned subtraction wraps. The word must be given
    // in lower case, as only the text is folded.
    if (s.size() - i < word.size())
        return false;
    for (size_t k = 0; k < word.size(); ++k) {
        char c = s[i + k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != word[k]) return false;
    }
    return true;
}

bool ParseDouble(std::string_view s, double& value)
{
    size_t i = SkipBlanks(s);
    const size_t start = i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // Only the first three letters are compared, so "Infinity" is accepted by the test for "inf"
    // below.
    if (StartsWithWord(s, i, "nan")) {
        value = std::numeric_limits<double>::quiet_NaN();
        if (negative) value = -value;
        return true;
    }
    if (StartsWithWord(s, i, "inf")) {
        value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    size_t digits = 0;
    size_t j = i;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') { ++j; ++digits; }
    if (j < s.size() && s[j] == '.') {
        ++j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') { ++j; ++digits; }
    }
    // A digit on either side of the point is enough: ".5" and "5." pass, "." and "-" do not.
    if (digits == 0)
        return false;
    // The exponent is taken only if a digit follows it; "2em" and "3e+" end before the e and give
    // 2 and 3.
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < s.size() && s[k] >= '0' && s[k] <= '9') {
            while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
            j = k;
        }
    }
    // from_chars is locale-independent; it rejects a leading '+', so parse from after it.
    const char* begin = s.data() + start;
    if (*begin == '+') ++begin;
    double parsed = 0.0;
    auto [ptr, ec] = std::from_chars(begin, s.data() + j, parsed);
    // from_chars leaves parsed unchanged in this case, so "1e999" would otherwise read as 0. The
    // copied string ends the text at j, as strtod needs a terminator.
    if (ec == std::errc::result_out_of_range) {
        // strtod saturates the way we want: to infinity or to zero, keeping the sign.
        parsed = std::strtod(std::string(s.data() + start, j - start).c_str(), nullptr);
    } else if (ec != std::errc()) {
        return false;
    }
    value = parsed;
    return true;
}

template <typename T>
bool ParseAny(std::string_view s, T& value)
{
    if constexpr (std::is_floating_point_v<T>) {
        double d = 0;
        if (!ParseDouble(s, d))
            return false;
        value = static_cast<T>(d);
        return true;
    } else {
        return ParseInteger(s, value);
    }
}

// Number texts are short: those are narrowed on the stack, so that a parse allocates nothing.
template <typename T>
bool ParseUTF16(std::u16string_view text, T& value)
{
    char small[64];
    // The buffer size is no limit on the input: longer text is narrowed on the heap and parsed the
    // same way.
    if (text.size() > sizeof small)
        return ParseAny(ToAscii(text), value);
    size_t n = 0;
    for (char16_t c : text) {
        if (c >= 0x80)
            break;
        small[n++] = static_cast<char>(c);
    }
    return ParseAny(std::string_view(small, n), value);
}

} // namespace

// The last two arguments are accepted but have no effect on the text.
UTF16String NumberToString(double value, int minFractionDigits, int significantDigits, unsigned, unsigned)
{
    return AsciiToUTF16(FormatDouble(value, minFractionDigits, significantDigits));
}

std::string NumberToStdString(double value, int minFractionDigits, int significantDigits)
{
    return FormatDouble(value, minFractionDigits, significantDigits);
}

// Defines one overload per number type over the shared template; the trailing unsigned argument is
// ignored.
#define HV_STRING_TO_NUMBER(T)                                                                     \
    bool StringToNumber(std::u16string_view text, T& value, unsigned)                             \
    {                                                                                              \
        return ParseUTF16(text, value);                                                            \
    }
HV_STRING_TO_NUMBER(short)
HV_STRING_TO_NUMBER(unsigned short)
HV_STRING_TO_NUMBER(int)
HV_STRING_TO_NUMBER(unsigned)
HV_STRING_TO_NUMBER(long)
HV_STRING_TO_NUMBER(unsigned long)
HV_STRING_TO_NUMBER(long long)
HV_STRING_TO_NUMBER(unsigned long long)
HV_STRING_TO_NUMBER(float)
HV_STRING_TO_NUMBER(double)
#undef HV_STRING_TO_NUMBER

bool StringToNumber(std::string_view text, int& value, unsigned) { return ParseAny(text, value); }
bool StringToNumber(std::string_view text, unsigned& value, unsigned) { return ParseAny(text, value); }
bool StringToNumber(std::string_view text, long long& value, unsigned) { return ParseAny(text, value); }
bool StringToNumber(std::string_view text, unsigned long long& value, unsigned) { return ParseAny(text, value); }
bool StringToNumber(std::string_view text, double& value, unsigned) { return ParseAny(text, value); }

} // namespace zvcore::utility

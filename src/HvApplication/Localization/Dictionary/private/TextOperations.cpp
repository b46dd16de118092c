// The text operations on interface strings: each allocates one run of the final size.

#include <climits>
#include <cstring>

#include "Localization/Dictionary/StringImpl.h"

namespace dorvix_private {

namespace {

// Copies the units before the result is assigned, so callers may pass a pointer into the string
// they are about to replace.
StringImpl Build(const char16_t* units, uint32_t length) { return StringImpl(units, length); }

// Only U+0020 counts here; IsWhiteSpace accepts far more.
bool IsSpace(char16_t u) { return u == u' '; }

} // namespace

void StringImpl::ExpandEllipsis()
{
    const uint32_t n = Length();
    if (n == 0 || GetData()[n - 1] != u'\u2026')
        return;
    auto run = ByteRunValue::Make(n + 2);
    std::memcpy(run->MutableData(), GetData(), (n - 1) * sizeof(char16_t));
    char16_t* out = run->MutableData() + n - 1;
    out[0] = out[1] = out[2] = u'.';
    run_ = std::move(run);
}

// Removes one ellipsis at most, in either spelling: "a......" becomes "a...", and a lone "..."
// becomes empty.
void StringImpl::StripTrailingEllipsis()
{
    const uint32_t n = Length();
    const char16_t* s = GetData();
    if (n >= 1 && s[n - 1] == u'\u2026')
        *this = Build(s, n - 1);
    else if (n >= 3 && s[n - 1] == u'.' && s[n - 2] == u'.' && s[n - 3] == u'.')
        *this = Build(s, n - 3);
}

void StringImpl::StripMnemonic()
{
    const char16_t* s = GetData();
    uint32_t n = Length();
    bool cut = false;
    for (uint32_t i = 0; i + 1 < n; ++i) {
        // A space followed by a backspace starts a tail that is dropped along with both: "Copy
        // \bCtrl+C" becomes "Copy".
        if (s[i] == u' ' && s[i + 1] == u'\b') {
            n = i;
            cut = true;
            break;
        }
    }
    if (!cut && std::u16string_view(s, n).find(u'&') == std::u16string_view::npos)
        return;
    // One pass to size the run, one to fill it. An ampersand before a space stays; any other
    // gives way to the unit after it, whatever that is; a last one is dropped.
    auto emit = [&](char16_t* out) {
        // Both passes run this same code, so the size and the contents cannot differ. "&File &&
        // Co" becomes "File & Co", while "Q & A" stays as it is.
        uint32_t count = 0;
        for (uint32_t i = 0; i < n; ++i) {
            if (s[i] == u'&') {
                if (i + 1 == n)
                    break;
                // Steps to the following unit, which is then written without being examined, so of
                // a doubled ampersand one survives.
                if (s[i + 1] != u' ')
                    ++i;
            }
            if (out)
                out[count] = s[i];
            ++count;
        }
        return count;
    };
    auto run = ByteRunValue::Make(emit(nullptr));
    emit(run->MutableData());
    // Replaced last, because s points into the old run.
    run_ = std::move(run);
}

void StringImpl::ReplaceColons()
{
    const uint32_t n = Length();
    const char16_t* s = GetData();
    if (std::u16string_view(s, n).find(u':') == std::u16string_view::npos)
        return;
    auto run = ByteRunValue::Make(n);
    for (uint32_t i = 0; i < n; ++i)
        run->MutableData()[i] = s[i] == u':' ? u'-' : s[i];
    run_ = std::move(run);
}

// Cuts the dot as well: "a.b.c" becomes "a.b" and ".x" becomes empty. Without a dot the string is
// unchanged and the result is false.
bool StringImpl::TruncateAtLastDot()
{
    const size_t dot = View().rfind(u'.');
    if (dot == std::u16string_view::npos)
        return false;
    *this = Build(GetData(), static_cast<uint32_t>(dot));
    return true;
}

void StringImpl::TrimSpaces()
{
    const char16_t* s = GetData();
    uint32_t begin = 0, end = Length();
    while (begin < end && IsSpace(s[begin]))
        ++begin;
    // Stops at begin, so a string of spaces only ends up empty instead of running past its start.
    while (end > begin && IsSpace(s[end - 1]))
        --end;
    if (begin != 0 || end != Length())
        *this = Build(s + begin, end - begin);
}

// Counts each '^' directly followed by the digit, so "^^1" holds one placeholder for 1. Digits are
// expected in 0 to 9, since the value is simply added to '0'.
uint32_t StringImpl::CountPlaceholder(int digit) const
{
    const char16_t d = static_cast<char16_t>(u'0' + digit);
    const char16_t* s = GetData();
    uint32_t count = 0;
    for (uint32_t i = 1; i < Length(); ++i)
        if (s[i] == d && s[i - 1] == u'^')
            ++count;
    return count;
}

void StringImpl::ReplacePlaceholder(int digit, const StringImpl& text)
{
    const uint32_t count = CountPlaceholder(digit);
    if (count == 0)
        return;
    const char16_t d = static_cast<char16_t>(u'0' + digit);
    // Each placeholder takes two units: "^0 and ^0" with "cats" gives 9 + 2 * (4 - 2) = 13.
    // Computed in 64 bits so that an oversized result is noticed, and then the string is left
    // unchanged.
    const int64_t length = int64_t(Length()) + int64_t(count) * (int64_t(text.Length()) - 2);
    if (length < 0 || length > INT32_MAX)
        return;
    // One pass to size the run, one to fill it.
    const char16_t* s = GetData();
    auto emit = [&](char16_t* out) {
        uint32_t n = 0;
        // Set while a '^' is held back until the next unit shows whether it opens this
        // placeholder. Inserted text is not scanned again, so a "^1" inside it stays.
        bool pending = false;
        for (uint32_t i = 0; i < Length(); ++i) {
            const char16_t u = s[i];
            if (pending) {
                if (u == d) {
                    if (out)
                        std::memcpy(out + n, text.GetData(), text.Length() * sizeof(char16_t));
                    n += text.Length();
                    pending = false;
                    continue;
                }
                if (out)
                    out[n] = u'^';
                ++n;
                pending = false;
            }
            if (u == u'^') {
                pending = true;
                continue;
            }
            if (out)
                out[n] = u;
            ++n;
        }
        // A '^' at the very end has no unit after it to settle it, so it is written here.
        if (pending) {
            if (out)
                out[n] = u'^';
            ++n;
        }
        return n;
    };
    auto run = ByteRunValue::Make(emit(nullptr));
    emit(run->MutableData());
    // The old run has to live until now, as s reads it, and so does text when it is this same
    // string.
    run_ = std::move(run);
}

// Replaces the given occurrence, counted from 1, of a slot such as <param name="who"/> with the
// text. Only slots bearing this name are counted, and spaces may stand between the parts. The
// string stays unchanged when the result is false.
bool StringImpl::ReplaceParam(const StringImpl& name, const StringImpl& text, int occurrence)
{
    if (occurrence < 1)
        return false;
    const CompareFn compare = GetCompareFunction();
    const char16_t* s = GetData();
    const uint32_t n = Length();
    auto skipSpaces = [&](uint32_t& i) {
        while (i < n && IsSpace(s[i]))
            ++i;
    };
    // Moves past w only on a match. It goes through the installed compare function, so that
    // function decides whether, say, letter case matters in keywords and names.
    auto word = [&](uint32_t& i, std::u16string_view w) {
        const auto len = static_cast<uint32_t>(w.size());
        if (n - i < len || compare(s + i, len, w.data(), len) != 0)
            return false;
        i += len;
        return true;
    };
    int found = 0;
    uint32_t i = 0;
    while (i < n) {
        if (s[i] != u'<') {
            ++i;
            continue;
        }
        const uint32_t start = i++;
        // Any unit that breaks the slot sends the scanner back to looking for '<' after it.
        skipSpaces(i);
        if (!word(i, u"param")) { ++i; continue; }
        skipSpaces(i);
        if (!word(i, u"name")) { ++i; continue; }
        skipSpaces(i);
        if (!word(i, u"=")) { ++i; continue; }
        skipSpaces(i);
        if (!word(i, u"\"")) { ++i; continue; }
        const uint32_t nameStart = i;
        // The name runs to the next quote, with no escapes. If there is none, no complete slot can
        // follow and the search ends.
        while (i < n && s[i] != u'"')
            ++i;
        if (i >= n)
            break;
        // Spaces inside the quotes belong to the name. After a different name, scanning resumes
        // behind its closing quote.
        const bool sameName = compare(s + nameStart, i - nameStart, name.GetData(), name.Length()) == 0;
        ++i;
        if (!sameName)
            continue;
        skipSpaces(i);
        if (!word(i, u"/>")) { ++i; continue; }
        if (++found == occurrence) {
            const uint32_t tail = n - i;
            // For "Hi <param name="who"/>!" and "Bob", start is 3 and i is 22 of 23, so the new
            // run has 3 + 3 + 1 = 7 units: "Hi Bob!".
            auto run = ByteRunValue::Make(start + text.Length() + tail);
            char16_t* d = run->MutableData();
            std::memcpy(d, s, start * sizeof(char16_t));
            std::memcpy(d + start, text.GetData(), text.Length() * sizeof(char16_t));
            std::memcpy(d + start + text.Length(), s + i, tail * sizeof(char16_t));
            run_ = std::move(run);
            return true;
        }
    }
    return false;
}

// An empty string is blank too, as no unit speaks against it.
bool StringImpl::IsBlank() const
{
    for (char16_t u : View())
        if (!IsWhiteSpace(u))
            return false;
    return true;
}

// Also takes in no-break spaces and the invisible U+200B and U+FEFF, so text made only of these
// counts as blank.
bool StringImpl::IsWhiteSpace(char16_t u)
{
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0xA0 || (u >= 0x2000 && u <= 0x200B) ||
           u == 0x2028 || u == 0x2029 || u == 0x3000 || u == 0xFEFF;
}

bool StringImpl::IsMinusSign(char16_t u)
{
    return u == 0x2D || u == 0x207B || u == 0x208B || u == 0x2212 || u == 0xFE63 || u == 0xFF0D;
}

bool StringImpl::IsPlusSign(char16_t u)
{
    return u == 0x2B || u == 0x207A || u == 0x208A || u == 0xFE62 || u == 0xFF0B;
}

int StringImpl::DigitValue(char16_t u)
{
    // Each entry is the zero of a run of ten consecutive digits, so the value is the distance from
    // it: U+0665 - U+0660 = 5.
    static constexpr char16_t kStarts[] = {0x0030, 0xFF10, 0x2070, 0x2080, 0x0660, 0x06F0,
                                           0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6,
                                           0x0C66, 0x0CE6, 0x0D66, 0x0E50, 0x0ED0, 0x0F20};
    // Superscripts 1 to 3 lie outside the run that starts at U+2070. The units in their places
    // there must be turned away before the loop, which would read U+2071 as 1.
    switch (u) {
    case 0x00B9: return 1;
    case 0x00B2: return 2;
    case 0x00B3: return 3;
    case 0x0BE6: case 0x2071: case 0x2072: case 0x2073: return -1;  // unassigned or not digits
    default: break;
    }
    for (char16_t start : kStarts)
        if (u >= start && u <= start + 9)
            return u - start;
    return -1;
}

// Stores a value even when the result is false: units that are not digits are skipped, so "1,234"
// stores 1234 and returns false.
bool StringImpl::ToInteger(int& value) const
{
    const char16_t* s = GetData();
    const uint32_t n = Length();
    value = 0;
    if (n == 0)
        return false;
    uint32_t i = 0;
    bool negative = false;
    // Only the ASCII signs are taken, and only in first place; the wider sets of IsMinusSign and
    // IsPlusSign are not consulted.
    if (s[0] == u'-' || s[0] == u'+') {
        negative = s[0] == u'-';
        i = 1;
    }
    bool ok = true;
    int64_t v = 0;
    // The negative side reaches one further, so "-2147483648" converts exactly while "2147483648"
    // is held at 2147483647 and returns false.
    const int64_t limit = negative ? -int64_t(INT_MIN) : int64_t(INT_MAX);
    for (; i < n; ++i) {
        const int digit = DigitValue(s[i]);
        if (digit < 0) {
            ok = false;
            continue;
        }
        v = v * 10 + digit;
        if (v > limit) {
            // Holding the value at the limit keeps it there through further digits, and keeps the
            // 64-bit product from overflowing however long the text is.
            v = limit;
            ok = false;
        }
    }
    value = static_cast<int>(negative ? -v : v);
    return ok;
}

} // namespace dorvix_private

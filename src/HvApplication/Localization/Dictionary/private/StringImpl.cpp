/*
 * Keeps UTF-16 text in runs held by intrusive pointers and converts it to and from multibyte text.
 * Conversion and comparison go through function pointers in one process-wide object, which starts
 * with built-in UTF-8 converters and a unit-by-unit compare and accepts replacements. Creating a
 * string from bytes takes two calls, one to size the run and one to fill it. Converters report
 * failure as a code, which the string methods turn into an HSErrException. Empty strings made here
 * share a single run that is never freed.
 */
#include "Localization/Dictionary/StringImpl.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "Localization/Dictionary/HSErrException.h"
#include "Localization/Dictionary/private/Utf8.h"

namespace dorvix_private {

namespace {

// Both selectors map to UTF-8: it is this platform's default multibyte code page as well.
uint32_t BuiltInMultibyteLength(const char* bytes, uint32_t count, uint32_t* units, EncodingSelector)
{
    // Decoding without an output buffer only counts units; empty input skips the decoder and
    // counts as zero.
    uint32_t n = 0;
    if (count != 0 && !utf8::Decode(bytes, count, nullptr, 0, n))
        return HSErrException::kConversionFailed;
    *units = n;
    return 0;
}

uint32_t BuiltInMultibyteToUnicode(const char* bytes, uint32_t count, char16_t* out, uint32_t capacity,
                                   EncodingSelector)
{
    if (count == 0)
        return 0;
    uint32_t n = 0;
    if (!utf8::Decode(bytes, count, out, capacity, n))
        return HSErrException::kConversionFailed;
    // The decoder counts the units the whole input needs, so a count above the capacity means the
    // output did not fit.
    return n > capacity ? HSErrException::kBufferTooSmall : 0;
}

// The length includes a terminator, so "AB" gives 3. ToMultibyte relies on this when it holds back
// one byte of its buffer.
uint32_t BuiltInUnicodeLength(const char16_t* units, uint32_t count, uint32_t* bytes, EncodingSelector)
{
    uint32_t written = 0, needed = 0;
    if (!utf8::Encode(units, count, nullptr, 0, written, needed))
        return HSErrException::kConversionFailed;
    *bytes = needed + 1;
    return 0;
}

// Too little room is told apart from bad input by its code, because ToMultibyte may accept a cut
// result but not a failed one.
uint32_t BuiltInUnicodeToMultibyte(const char16_t* units, uint32_t count, char* out, uint32_t capacity,
                                   uint32_t* written, EncodingSelector)
{
    uint32_t needed = 0;
    if (!utf8::Encode(units, count, out, capacity, *written, needed))
        return HSErrException::kConversionFailed;
    return needed > capacity ? HSErrException::kBufferTooSmall : 0;
}

// Orders by unit value, not by language or code point, so a surrogate pair sorts before U+FF5E.
// When one string is a prefix of the other the shorter comes first: "ab" against "abcd" gives -2.
int BuiltInCompare(const char16_t* a, uint32_t aLength, const char16_t* b, uint32_t bLength)
{
    const uint32_t n = std::min(aLength, bLength);
    for (uint32_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return int(a[i]) - int(b[i]);
    // Lengths are unsigned 32-bit, so the difference is capped before it becomes an int.
    if (aLength >= bLength)
        return int(std::min<uint32_t>(aLength - bLength, INT_MAX));
    return -int(std::min<uint32_t>(bLength - aLength, INT_MAX));
}

struct Library {
    ConversionFunctions conversions{BuiltInMultibyteLength, BuiltInMultibyteToUnicode,
                                    BuiltInUnicodeLength, BuiltInUnicodeToMultibyte};
    std::atomic<CompareFn> compare{BuiltInCompare};
    std::atomic<EncodingSelector> defaultEncoding{nullptr};
};

Library& Lib()
{
    // Built on first use, so strings in static objects of other files can rely on it whatever the
    // order of initialization.
    static Library library;
    return library;
}

// Kept to process exit on purpose: strings in other static objects may outlive any destructor.
ByteRunValue* EmptyRun()
{
    static ByteRunValue* const empty = [] {
        // Detaching gives up the pointer without dropping its reference, so the count cannot reach
        // zero as strings come and go.
        ByteRunValue* run = ByteRunValue::Make(0).detach();
        return run;
    }();
    return empty;
}

// Stands in for a null source or a null run, so callers get a readable, terminated empty string.
const char16_t kNoUnits[1] = {0};

// A null selector means the process default, which is itself null until one is set; converters
// must therefore accept null.
EncodingSelector Resolve(EncodingSelector encoding)
{
    return encoding ? encoding : Lib().defaultEncoding.load(std::memory_order_relaxed);
}

} // namespace

boost::intrusive_ptr<ByteRunValue> ByteRunValue::Make(uint32_t units)
{
    // The limit keeps the byte size of the units within 32 bits: 2147483647 units take 4294967294
    // bytes.
    if (units > UINT32_MAX / 2)
        throw HSErrException(HSErrException::kBadParameter);
    // The units follow the header in the same allocation, so the header's size must leave them
    // aligned.
    static_assert(sizeof(ByteRunValue) % alignof(char16_t) == 0);
    void* memory = ::operator new(sizeof(ByteRunValue) + size_t(units) * sizeof(char16_t));
    // The false argument keeps the pointer from adding a reference to the one the new run already
    // carries.
    return boost::intrusive_ptr<ByteRunValue>(new (memory) ByteRunValue(units), false);
}

StringImpl::StringImpl() : run_(EmptyRun()) {}

StringImpl::StringImpl(const char16_t* units, uint32_t length)
{
    // Returning here also lets a null pointer come with length zero, as no copy is made.
    if (length == 0) {
        run_ = EmptyRun();
        return;
    }
    run_ = ByteRunValue::Make(length);
    std::memcpy(run_->MutableData(), units, length * sizeof(char16_t));
}

StringImpl::StringImpl(const char16_t* unitsZ)
    : StringImpl(std::u16string_view(unitsZ ? unitsZ : kNoUnits))
{
}

// A view longer than Make allows is cut to the limit instead of raising an error.
StringImpl::StringImpl(std::u16string_view units)
    : StringImpl(units.data(), static_cast<uint32_t>(std::min<size_t>(units.size(), UINT32_MAX / 2)))
{
}

// Takes over the caller's reference without copying units, so the run must already be filled.
StringImpl::StringImpl(boost::intrusive_ptr<ByteRunValue> run) : run_(std::move(run))
{
    if (!run_)
        run_ = EmptyRun();
}

// Moving leaves the source with a null run: GetData still answers with an empty string, but
// CheckValid throws.
StringImpl::StringImpl(StringImpl&&) noexcept = default;
StringImpl& StringImpl::operator=(StringImpl&&) noexcept = default;
StringImpl::~StringImpl() = default;

StringImpl StringImpl::FromMultibyte(const char* bytes, uint32_t count, EncodingSelector encoding)
{
    return ConvertBytesToUnicode(bytes, count, encoding);
}

StringImpl ConvertBytesToUnicode(const char* bytes, uint32_t count, EncodingSelector encoding)
{
    // Tested before the pointer, so null with a count of zero is an empty string, while null with
    // any other count throws.
    if (count == 0)
        return StringImpl();
    if (!bytes)
        throw HSErrException(HSErrException::kBadParameter);
    // Resolved once, so that sizing and filling use the same encoding even if the default changes
    // in between.
    encoding = Resolve(encoding);
    const ConversionFunctions& f = Lib().conversions;
    uint32_t units = 0;
    if (uint32_t code = f.multibyteLength(bytes, count, &units, encoding))
        throw HSErrException(code);
    if (units == 0)
        return StringImpl();
    auto run = ByteRunValue::Make(units);
    // The run is sized exactly, so a converter that disagrees with its own length call ends in an
    // error. The pointer frees the run when this throws.
    if (uint32_t code = f.multibyteToUnicode(bytes, count, run->MutableData(), units, encoding))
        throw HSErrException(code);
    return StringImpl(std::move(run));
}

StringImpl StringImpl::FromMultibyteZ(const char* bytes, EncodingSelector encoding)
{
    if (!bytes)
        return StringImpl();
    return FromMultibyte(bytes, static_cast<uint32_t>(std::strlen(bytes)), encoding);
}

// The first byte is the count, so the text holds at most 255 bytes and needs no terminator.
StringImpl StringImpl::FromLengthPrefixed(const unsigned char* bytes, EncodingSelector encoding)
{
    if (!bytes)
        return StringImpl();
    return FromMultibyte(reinterpret_cast<const char*>(bytes + 1), bytes[0], encoding);
}

StringImpl StringImpl::FromInteger(int value)
{
    // Ten digits and a sign are the most an int needs, which leaves room to spare.
    char16_t buf[16];
    int n = 0;
    // Through the unsigned magnitude so that INT_MIN has one too.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        buf[n++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        buf[n++] = u'-';
    // Digits were produced lowest first and the sign last: -120 stands in the buffer as "021-"
    // until here.
    std::reverse(buf, buf + n);
    return StringImpl(buf, static_cast<uint32_t>(n));
}

const char16_t* StringImpl::GetData() const
{
    return run_ && run_->Data() ? run_->Data() : kNoUnits;
}

// Returns the units copied, without the terminator. The copy comes before the check, so when this
// throws for a short buffer, the buffer already holds the cut, terminated text.
uint32_t StringImpl::CopyTo(char16_t* buffer, uint32_t capacity, bool throwIfShort) const
{
    const uint32_t length = Length();
    uint32_t copied = 0;
    if (capacity > 0 && buffer) {
        // One unit is kept for the terminator: length 5 with capacity 4 copies min(6, 4) - 1 = 3
        // units.
        copied = std::min(length + 1, capacity) - 1;
        std::memcpy(buffer, GetData(), copied * sizeof(char16_t));
        buffer[copied] = 0;
    }
    if (throwIfShort && capacity < length + 1)
        throw HSErrException(HSErrException::kBufferTooSmall);
    return copied;
}

// Needs no room for a terminator, so a capacity equal to the length is enough and the caller must
// keep the returned count.
uint32_t StringImpl::CopyToUnterminated(char16_t* buffer, uint32_t capacity, bool throwIfShort) const
{
    const uint32_t length = Length();
    const uint32_t copied = buffer ? std::min(length, capacity) : 0;
    if (copied)
        std::memcpy(buffer, GetData(), copied * sizeof(char16_t));
    if (throwIfShort && capacity < length)
        throw HSErrException(HSErrException::kBufferTooSmall);
    return copied;
}

uint32_t StringImpl::GetMultibyteLength(EncodingSelector encoding) const
{
    uint32_t bytes = 0;
    if (uint32_t code = Lib().conversions.unicodeLength(GetData(), Length(), &bytes, Resolve(encoding)))
        throw HSErrException(code);
    return bytes;
}

// Always leaves a terminated buffer on return, and returns the bytes before the terminator. With
// throwIfShort off, text that does not fit is cut; any other conversion error throws regardless.
uint32_t StringImpl::ToMultibyte(char* buffer, uint32_t size, bool throwIfShort, EncodingSelector encoding) const
{
    if (!buffer || size == 0)
        throw HSErrException(HSErrException::kBufferTooSmall);
    uint32_t written = 0;
    const uint32_t code = Lib().conversions.unicodeToMultibyte(GetData(), Length(), buffer, size - 1,
                                                              &written, Resolve(encoding));
    if (code == HSErrException::kBufferTooSmall && throwIfShort)
        throw HSErrException(code);
    if (code != 0 && code != HSErrException::kBufferTooSmall)
        throw HSErrException(code);
    // An installed converter could report more than it was given room for; the cap keeps the
    // terminator inside the buffer.
    written = std::min(written, size - 1);
    buffer[written] = 0;
    return written;
}

uint32_t StringImpl::ToLengthPrefixedMultibyte(unsigned char* buffer, uint32_t size, bool throwIfShort,
                                               EncodingSelector encoding) const
{
    // The smallest usable buffer holds the length byte and the terminator that ToMultibyte adds.
    if (!buffer || size < 2)
        throw HSErrException(HSErrException::kBufferTooSmall);
    // The length byte holds at most 255, so the text gets no more room than that.
    const uint32_t room = std::min<uint32_t>(size - 1, 256);
    // A buffer of 10 leaves room for 9, hence 8 bytes of text; 256 or more leaves up to 255, which
    // still fits the length byte.
    const uint32_t written =
        ToMultibyte(reinterpret_cast<char*>(buffer + 1), room, throwIfShort, encoding);
    buffer[0] = static_cast<unsigned char>(written);
    return written;
}

int StringImpl::Compare(const StringImpl& a, const StringImpl& b)
{
    // Strings sharing a run are equal without asking the compare function, so an installed one
    // must treat identical text as equal.
    if (a.run_ == b.run_)
        return 0;
    return GetCompareFunction()(a.GetData(), a.Length(), b.GetData(), b.Length());
}

void StringImpl::CheckValid() const
{
    if (!run_ || !run_->IsReferenced())
        throw HSErrException(HSErrException::kBadParameter);
}

// Each null member falls back to its built-in on its own, and a null table restores all four. The
// table is not atomic, unlike the compare function and default encoding, so change it only while
// no other thread converts.
void StringImpl::SetConversionFunctions(const ConversionFunctions* functions)
{
    ConversionFunctions& c = Lib().conversions;
    const ConversionFunctions none;
    const ConversionFunctions& f = functions ? *functions : none;
    c.multibyteLength = f.multibyteLength ? f.multibyteLength : BuiltInMultibyteLength;
    c.multibyteToUnicode = f.multibyteToUnicode ? f.multibyteToUnicode : BuiltInMultibyteToUnicode;
    c.unicodeLength = f.unicodeLength ? f.unicodeLength : BuiltInUnicodeLength;
    c.unicodeToMultibyte = f.unicodeToMultibyte ? f.unicodeToMultibyte : BuiltInUnicodeToMultibyte;
}

bool StringImpl::UsesDefaultConversions()
{
    const ConversionFunctions& c = Lib().conversions;
    return c.multibyteLength == BuiltInMultibyteLength && c.multibyteToUnicode == BuiltInMultibyteToUnicode &&
           c.unicodeLength == BuiltInUnicodeLength && c.unicodeToMultibyte == BuiltInUnicodeToMultibyte;
}

// Refers to the live table, so a caller who wants to restore the present functions later must take
// a copy.
const ConversionFunctions& StringImpl::GetConversionFunctions() { return Lib().conversions; }

void StringImpl::SetCompareFunction(CompareFn compare)
{
    // Only the pointer is published; relaxed order gives other threads no view of data prepared
    // for the function.
    Lib().compare.store(compare ? compare : BuiltInCompare, std::memory_order_relaxed);
}

CompareFn StringImpl::GetCompareFunction() { return Lib().compare.load(std::memory_order_relaxed); }

void StringImpl::SetDefaultEncoding(EncodingSelector encoding)
{
    Lib().defaultEncoding.store(encoding, std::memory_order_relaxed);
}

EncodingSelector StringImpl::GetDefaultEncoding() { return Lib().defaultEncoding.load(std::memory_order_relaxed); }

const char* StringImpl::GetVersion() { return "4.0"; }

} // namespace dorvix_private

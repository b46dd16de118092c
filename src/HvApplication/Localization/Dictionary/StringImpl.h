#pragma once
// Immutable, reference-counted UTF-16 strings of the dictionary library, the replaceable tables
// that convert between multibyte text and UTF-16, and the text operations on interface strings.
//
// A run of units is never changed once made: operations that change text build a new run and swap
// the reference, so copies are cheap and share their run.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include <boost/intrusive_ptr.hpp>

namespace dorvix_private {

/// Base of the library's counted objects. Counts are atomic, so runs may be shared across threads.
class RefCountObj {
public:
    RefCountObj(const RefCountObj&) = delete;
    RefCountObj& operator=(const RefCountObj&) = delete;

    void AddReference() const noexcept { count_.fetch_add(1, std::memory_order_relaxed); }
    /// Drops one reference; the last one destroys the object. A sole reference needs no atomic
    /// change: no one else can take another from it.
    void Release() const noexcept
    {
        if (count_.load(std::memory_order_acquire) == 1 || count_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    bool IsReferenced() const noexcept { return count_.load(std::memory_order_acquire) > 0; }
    bool IsShared() const noexcept { return count_.load(std::memory_order_acquire) > 1; }

protected:
    RefCountObj() = default;
    /// An object born with its maker's references (adopted without adding one).
    explicit RefCountObj(uint32_t references) : count_(references) {}
    virtual ~RefCountObj() = default;

private:
    mutable std::atomic<uint32_t> count_{0};
};

inline void intrusive_ptr_add_ref(const RefCountObj* p) { p->AddReference(); }
inline void intrusive_ptr_release(const RefCountObj* p) { p->Release(); }

/// A run of UTF-16 units in machine order, with no terminator stored. The units follow the run in
/// the same allocation: one allocation a string.
class ByteRunValue : public RefCountObj {
public:
    /// A run of `units` units for its maker to fill before anyone else sees it.
    static boost::intrusive_ptr<ByteRunValue> Make(uint32_t units);

    uint32_t ByteLength() const { return byteLength_; }
    uint32_t Units() const { return byteLength_ / 2; }
    const char16_t* Data() const { return reinterpret_cast<const char16_t*>(this + 1); }
    char16_t* MutableData() { return reinterpret_cast<char16_t*>(this + 1); }

    /// Runs are made by Make only, with their units behind them.
    static void operator delete(void* p) { ::operator delete(p); }

private:
    explicit ByteRunValue(uint32_t units) : RefCountObj(1), byteLength_(units * 2) {}
    uint32_t byteLength_;
};

/// Encoding selector: a pointer to a value; 1 selects UTF-8, any other value or null the
/// platform's default multibyte code page (UTF-8 here).
using EncodingSelector = const uint32_t*;

// Conversion table entries. Each returns 0 or an error code (thrown as HSErrException by callers).
/// Units needed for `count` bytes.
using MultibyteLengthFn = uint32_t (*)(const char* bytes, uint32_t count, uint32_t* units,
                                       EncodingSelector encoding);
/// Converts into `capacity` units; 'BUFF' when they do not fit. A count of 0 always succeeds.
using MultibyteToUnicodeFn = uint32_t (*)(const char* bytes, uint32_t count, char16_t* out,
                                          uint32_t capacity, EncodingSelector encoding);
/// Bytes needed for `count` units, plus one for a terminator.
using UnicodeLengthFn = uint32_t (*)(const char16_t* units, uint32_t count, uint32_t* bytes,
                                     EncodingSelector encoding);
/// Converts into `capacity` bytes. When they do not fit, `written` holds the bytes of the whole
/// characters that fit and the result is 'BUFF'.
using UnicodeToMultibyteFn = uint32_t (*)(const char16_t* units, uint32_t count, char* out,
                                          uint32_t capacity, uint32_t* written,
                                          EncodingSelector encoding);
/// Orders two runs: negative, 0 or positive.
using CompareFn = int (*)(const char16_t* a, uint32_t aLength, const char16_t* b, uint32_t bLength);

struct ConversionFunctions {
    MultibyteLengthFn multibyteLength = nullptr;
    MultibyteToUnicodeFn multibyteToUnicode = nullptr;
    UnicodeLengthFn unicodeLength = nullptr;
    UnicodeToMultibyteFn unicodeToMultibyte = nullptr;
};

class StringImpl {
public:
    // Making
    /// The empty string (one process-wide run).
    StringImpl();
    StringImpl(const char16_t* units, uint32_t length);
    /// A NUL-terminated UTF-16 string; null gives the empty string.
    explicit StringImpl(const char16_t* unitsZ);
    explicit StringImpl(std::u16string_view units);
    /// Multibyte bytes through the conversion table (ConvertBytesToUnicode); throws HSErrException
    /// when they do not convert.
    static StringImpl FromMultibyte(const char* bytes, uint32_t count, EncodingSelector encoding);
    /// A NUL-terminated byte string, converted as above.
    static StringImpl FromMultibyteZ(const char* bytes, EncodingSelector encoding);
    /// A length-prefixed byte string (the first byte is the length), converted as above.
    static StringImpl FromLengthPrefixed(const unsigned char* bytes, EncodingSelector encoding);
    /// Decimal digits, with a leading "-" for negatives.
    static StringImpl FromInteger(int value);

    StringImpl(const StringImpl&) = default;
    StringImpl(StringImpl&&) noexcept;
    StringImpl& operator=(const StringImpl&) = default;
    StringImpl& operator=(StringImpl&&) noexcept;
    ~StringImpl();

    // Reading
    uint32_t Length() const { return run_ ? run_->Units() : 0; }
    uint32_t GetLengthWithTerminator() const { return Length() + 1; }
    /// The units (not terminated); never null.
    const char16_t* GetData() const;
    std::u16string_view View() const { return {GetData(), Length()}; }
    bool IsEmpty() const { return Length() == 0; }
    /// Copies min(length + 1, capacity) - 1 units and a terminator (nothing for capacity 0).
    /// With `throwIfShort`, a capacity below length + 1 throws 'BUFF' after copying.
    /// Returns the units copied.
    uint32_t CopyTo(char16_t* buffer, uint32_t capacity, bool throwIfShort) const;
    /// Copies min(length, capacity) units and no terminator; 'BUFF' as above when asked.
    uint32_t CopyToUnterminated(char16_t* buffer, uint32_t capacity, bool throwIfShort) const;
    /// Bytes needed for the multibyte form, terminator included.
    uint32_t GetMultibyteLength(EncodingSelector encoding) const;
    /// Converts into at most size - 1 bytes and terminates; returns the bytes written. A short
    /// buffer throws 'BUFF' only with `throwIfShort`; a null buffer always does.
    uint32_t ToMultibyte(char* buffer, uint32_t size, bool throwIfShort, EncodingSelector encoding) const;
    /// The same after a length byte (at most 255 bytes of text).
    uint32_t ToLengthPrefixedMultibyte(unsigned char* buffer, uint32_t size, bool throwIfShort,
                                       EncodingSelector encoding) const;
    /// Parses an optionally signed decimal number in any of the supported digit ranges. Non-digits
    /// are skipped and make the result false; an empty string gives 0 and false; a value that
    /// does not fit an int saturates and gives false.
    bool ToInteger(int& value) const;

    // Comparing
    /// 0 for the same run, else the compare function's order.
    static int Compare(const StringImpl& a, const StringImpl& b);
    friend bool operator==(const StringImpl& a, const StringImpl& b) { return Compare(a, b) == 0; }
    friend bool operator!=(const StringImpl& a, const StringImpl& b) { return Compare(a, b) != 0; }
    friend bool operator<(const StringImpl& a, const StringImpl& b) { return Compare(a, b) < 0; }
    friend bool operator<=(const StringImpl& a, const StringImpl& b) { return Compare(a, b) <= 0; }
    friend bool operator>(const StringImpl& a, const StringImpl& b) { return Compare(a, b) > 0; }
    friend bool operator>=(const StringImpl& a, const StringImpl& b) { return Compare(a, b) >= 0; }

    // Changing (each builds a new run when the text changes)
    /// A final U+2026 becomes "...".
    void ExpandEllipsis();
    /// Drops a final U+2026, else a final "...".
    void StripTrailingEllipsis();
    /// Removes mnemonic ampersands ("&&" gives "&", "& " stays) and cuts at a space followed by
    /// U+0008 (the accelerator text after it).
    void StripMnemonic();
    /// Every ':' becomes '-'.
    void ReplaceColons();
    /// Cuts before the last '.'; false (and unchanged) without one.
    bool TruncateAtLastDot();
    /// Removes leading and trailing U+0020 only.
    void TrimSpaces();
    /// Replaces every "^d" (d = '0' + digit) by `text`.
    void ReplacePlaceholder(int digit, const StringImpl& text);
    /// Replaces the `occurrence`-th slot <param name="name"/> (blanks allowed between the parts)
    /// by `text`; false when there is no such slot.
    bool ReplaceParam(const StringImpl& name, const StringImpl& text, int occurrence);

    // Testing
    bool IsBlank() const;
    bool HasPlaceholder(int digit) const { return CountPlaceholder(digit) != 0; }
    uint32_t CountPlaceholder(int digit) const;
    /// Throws 'PARM' when the string has no run or its run is not referenced.
    void CheckValid() const;
    static bool IsWhiteSpace(char16_t unit);
    static bool IsMinusSign(char16_t unit);
    static bool IsPlusSign(char16_t unit);
    /// The decimal value of a digit unit, or -1.
    static int DigitValue(char16_t unit);

    // Library
    /// Replaces the conversion table; each null entry (or a null table) restores the built-in one.
    /// Meant to be set once, before any dictionary is used.
    static void SetConversionFunctions(const ConversionFunctions* functions);
    static bool UsesDefaultConversions();
    static const ConversionFunctions& GetConversionFunctions();
    /// Null restores the built-in compare.
    static void SetCompareFunction(CompareFn compare);
    static CompareFn GetCompareFunction();
    /// The selector used where an operation is given none (null unless set).
    static void SetDefaultEncoding(EncodingSelector encoding);
    static EncodingSelector GetDefaultEncoding();
    static const char* GetVersion();

    /// Adopts a run built by its maker (library internal).
    explicit StringImpl(boost::intrusive_ptr<ByteRunValue> run);
    const boost::intrusive_ptr<ByteRunValue>& Run() const { return run_; }

private:
    boost::intrusive_ptr<ByteRunValue> run_;
};

/// Makes a string from `count` multibyte bytes: asks the conversion table for the units needed,
/// converts into a run of that size and keeps it. Any code the table returns is thrown as
/// HSErrException; no bytes give the empty string, null bytes with a count 'PARM'.
StringImpl ConvertBytesToUnicode(const char* bytes, uint32_t count, EncodingSelector encoding);

} // namespace dorvix_private

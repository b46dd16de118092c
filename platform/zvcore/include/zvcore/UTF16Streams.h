#pragma once
// Minimal UTF-16 text streams. The standard library has no numeric formatting for char16_t streams,
// so these are small classes of their own: numbers are written in the C locale.

#include <cstdint>
#include <functional>
#include <iosfwd>

#include "zvcore/UTF16String.h"

namespace zvcore {

/// A text sink: everything written is appended to a buffer that `Flush` hands to the sink function
/// (when one is set). Console commands write their answers here.
class UTF16OutputStream {
public:
    using Sink = std::function<void(const UTF16String&)>;

    UTF16OutputStream() = default;
    explicit UTF16OutputStream(Sink sink) : sink_(std::move(sink)) {}
    virtual ~UTF16OutputStream();
    UTF16OutputStream(const UTF16OutputStream&) = delete;
    UTF16OutputStream& operator=(const UTF16OutputStream&) = delete;

    UTF16OutputStream& operator<<(std::u16string_view text);
    UTF16OutputStream& operator<<(const char16_t* text);
    UTF16OutputStream& operator<<(const UTF16String& text) { return *this << std::u16string_view(text); }
    /// 8-bit text is taken as UTF-8.
    UTF16OutputStream& operator<<(std::string_view utf8);
    UTF16OutputStream& operator<<(const char* utf8);
    UTF16OutputStream& operator<<(const std::string& utf8) { return *this << std::string_view(utf8); }
    UTF16OutputStream& operator<<(char16_t c);
    UTF16OutputStream& operator<<(char c);
    UTF16OutputStream& operator<<(bool value);
    UTF16OutputStream& operator<<(int value);
    UTF16OutputStream& operator<<(unsigned value);
    UTF16OutputStream& operator<<(long value);
    UTF16OutputStream& operator<<(unsigned long value);
    UTF16OutputStream& operator<<(long long value);
    UTF16OutputStream& operator<<(unsigned long long value);
    /// Shortest form that reads back to the same value ("%.17g" at most).
    UTF16OutputStream& operator<<(double value);
    UTF16OutputStream& operator<<(float value) { return *this << static_cast<double>(value); }
    /// Manipulators such as `zvcore::endl` and `zvcore::flush`.
    UTF16OutputStream& operator<<(UTF16OutputStream& (*manip)(UTF16OutputStream&)) { return manip(*this); }

    /// Hands what was written since the last flush to the sink.
    void Flush();
    /// Everything written so far (not cleared by Flush).
    const UTF16String& str() const { return all_; }
    void clear_text() { all_.clear(); pending_.clear(); }

private:
    void Append(std::u16string_view text);

    Sink sink_;
    UTF16String all_;
    UTF16String pending_;
};

/// Writes CR LF and flushes: console answers end their lines this way.
UTF16OutputStream& endl(UTF16OutputStream& stream);
/// The same line end for 8-bit streams (the built-in tests write their reports with it).
std::ostream& endl(std::ostream& stream);
UTF16OutputStream& flush(UTF16OutputStream& stream);

/// An output stream that only collects text.
class oUTF16StringStream : public UTF16OutputStream {
public:
    oUTF16StringStream() = default;
    UTF16String Str() const { return str(); }
};
/// The text stream that dumps are written into.
using UTF16StringStream = oUTF16StringStream;

/// Reads whitespace-separated tokens and numbers from a UTF-16 text.
class iUTF16StringStream {
public:
    explicit iUTF16StringStream(UTF16String text) : text_(std::move(text)) {}

    iUTF16StringStream& operator>>(UTF16String& token);
    iUTF16StringStream& operator>>(int& value);
    iUTF16StringStream& operator>>(long long& value);
    iUTF16StringStream& operator>>(double& value);

    explicit operator bool() const { return ok_; }
    bool eof() const;

private:
    bool NextToken(UTF16String& token);

    UTF16String text_;
    size_t pos_ = 0;
    bool ok_ = true;
};

} // namespace zvcore

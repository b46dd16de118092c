/*
 * Builds UTF-16 text from mixed values and reads blank-separated tokens back out of it. Every
 * output operator ends in Append, which adds to both the full text and the part not yet flushed;
 * Flush hands only the latter to the sink. On the input side a failed read sets a sticky state, so
 * a chain of reads can be checked once at the end.
 */
#include "zvcore/UTF16Streams.h"

#include <cstdio>
#include <ostream>

#include "zvcore/utility/NumberConversion.h"

namespace zvcore {

UTF16OutputStream::~UTF16OutputStream() = default;

void UTF16OutputStream::Append(std::u16string_view text)
{
    all_.append(text);
    pending_.append(text);
}

UTF16OutputStream& UTF16OutputStream::operator<<(std::u16string_view text) { Append(text); return *this; }
// A null pointer appends nothing, and the same holds for the const char* overload.
UTF16OutputStream& UTF16OutputStream::operator<<(const char16_t* text)
{
    if (text) Append(text);
    return *this;
}
UTF16OutputStream& UTF16OutputStream::operator<<(std::string_view utf8) { Append(UTF8to16(utf8)); return *this; }
UTF16OutputStream& UTF16OutputStream::operator<<(const char* utf8)
{
    if (utf8) Append(UTF8to16(utf8));
    return *this;
}
UTF16OutputStream& UTF16OutputStream::operator<<(char16_t c) { Append(std::u16string_view(&c, 1)); return *this; }
// A single char is widened by its byte value, not decoded as UTF-8: byte 0xE9 becomes U+00E9.
// Going through unsigned char avoids sign extension, which would give 0xFFE9 where char is signed.
UTF16OutputStream& UTF16OutputStream::operator<<(char c)
{
    const char16_t w = static_cast<unsigned char>(c);
    Append(std::u16string_view(&w, 1));
    return *this;
}
UTF16OutputStream& UTF16OutputStream::operator<<(bool value) { return *this << (value ? u"true" : u"false"); }
UTF16OutputStream& UTF16OutputStream::operator<<(int value) { return *this << std::to_string(value); }
UTF16OutputStream& UTF16OutputStream::operator<<(unsigned value) { return *this << std::to_string(value); }
UTF16OutputStream& UTF16OutputStream::operator<<(long value) { return *this << std::to_string(value); }
UTF16OutputStream& UTF16OutputStream::operator<<(unsigned long value) { return *this << std::to_string(value); }
UTF16OutputStream& UTF16OutputStream::operator<<(long long value) { return *this << std::to_string(value); }
UTF16OutputStream& UTF16OutputStream::operator<<(unsigned long long value) { return *this << std::to_string(value); }
UTF16OutputStream& UTF16OutputStream::operator<<(double value)
{
    return *this << utility::NumberToStdString(value, 0, 17);
}

// The pending text is dropped even when there is no sink, so a sink set later does not receive it;
// all_ keeps it.
void UTF16OutputStream::Flush()
{
    if (sink_ && !pending_.empty())
        sink_(pending_);
    pending_.clear();
}

UTF16OutputStream& endl(UTF16OutputStream& stream)
{
    stream << u"\r\n";
    stream.Flush();
    return stream;
}

std::ostream& endl(std::ostream& stream)
{
    stream << "\r\n";
    return stream.flush();
}

UTF16OutputStream& flush(UTF16OutputStream& stream)
{
    stream.Flush();
    return stream;
}

// Skips leading blanks, then collects up to the next blank or the end. An empty token means that
// the text has run out.
bool iUTF16StringStream::NextToken(UTF16String& token)
{
    token.clear();
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (pos_ < text_.size() && blank(text_[pos_])) ++pos_;
    while (pos_ < text_.size() && !blank(text_[pos_])) token.push_back(text_[pos_++]);
    return !token.empty();
}

// Trailing blanks count as the end, so a loop on eof does not try to read one token too many. The
// position itself stays put.
bool iUTF16StringStream::eof() const
{
    size_t p = pos_;
    while (p < text_.size() && (text_[p] == u' ' || text_[p] == u'\t' || text_[p] == u'\r' || text_[p] == u'\n')) ++p;
    return p >= text_.size();
}

iUTF16StringStream& iUTF16StringStream::operator>>(UTF16String& token)
{
    if (!ok_ || !NextToken(token)) ok_ = false;
    return *this;
}

// Parses into a local first, so the caller's value is unchanged when the token is not a number.
// The token has been consumed either way.
template <typename T>
static void ReadNumber(iUTF16StringStream& s, bool& ok, T& value, UTF16String token)
{
    T parsed{};
    if (!utility::StringToNumber(token, parsed, 6)) ok = false;
    else value = parsed;
}

// After an earlier failure no token is taken and the value stays as it was; the other number
// overloads behave alike.
iUTF16StringStream& iUTF16StringStream::operator>>(int& value)
{
    UTF16String token;
    if (ok_ && NextToken(token)) ReadNumber(*this, ok_, value, token);
    else ok_ = false;
    return *this;
}

iUTF16StringStream& iUTF16StringStream::operator>>(long long& value)
{
    UTF16String token;
    if (ok_ && NextToken(token)) ReadNumber(*this, ok_, value, token);
    else ok_ = false;
    return *this;
}

iUTF16StringStream& iUTF16StringStream::operator>>(double& value)
{
    UTF16String token;
    if (ok_ && NextToken(token)) ReadNumber(*this, ok_, value, token);
    else ok_ = false;
    return *this;
}

} // namespace zvcore

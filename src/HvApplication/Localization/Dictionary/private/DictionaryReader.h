#pragma once
// Line readers of text dictionaries: UTF-16 in either byte order (after a byte-order mark) or
// multibyte text, from a byte stream or a memory range. Reads are buffered in blocks.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

namespace dorvix_private {

/// Where the bytes come from: a stream (not owned) read in blocks, or a memory range.
class ByteSource {
public:
    explicit ByteSource(std::istream& stream);
    ByteSource(const uint8_t* begin, const uint8_t* end);

    /// The next byte; false at the end of the source.
    bool Get(uint8_t& byte)
    {
        if (pos_ == end_ && !Refill())
            return false;
        byte = *pos_++;
        return true;
    }

private:
    bool Refill();

    std::istream* stream_ = nullptr;
    const uint8_t* pos_ = nullptr;
    const uint8_t* end_ = nullptr;
    std::vector<uint8_t> block_;
};

class DictionaryReader {
public:
    virtual ~DictionaryReader() = default;
    /// The next line without its terminator, NUL-terminated and valid until the next call; null
    /// when the source is exhausted and nothing was read.
    virtual const char16_t* ReadLine() = 0;
    /// Units of the line ReadLine returned last.
    size_t LineLength() const { return line_.empty() ? 0 : line_.size() - 1; }

protected:
    explicit DictionaryReader(ByteSource source);

    ByteSource source_;
    std::vector<char16_t> line_;
};

class UnicodeReader : public DictionaryReader {
public:
    explicit UnicodeReader(ByteSource source) : DictionaryReader(std::move(source)) {}
    /// Ends a line at LF, CR, U+2028 or U+2029 (each consumed), so CR LF gives an empty line too.
    const char16_t* ReadLine() override;

protected:
    /// Reads one unit; true when the source is exhausted or the unit is 0.
    virtual bool ReadUnit(char16_t& unit);
};

class ByteSwapUnicodeReader : public UnicodeReader {
public:
    using UnicodeReader::UnicodeReader;

protected:
    bool ReadUnit(char16_t& unit) override;
};

class MultibyteReader : public DictionaryReader {
public:
    explicit MultibyteReader(ByteSource source);
    /// Ends a line at LF, CR or a 0 byte; converts it with the default encoding selector and
    /// throws HSErrException when it does not convert.
    const char16_t* ReadLine() override;

private:
    std::vector<char> bytes_;
};

/// Picks the reader from the first two bytes: FF FE UTF-16 little-endian, FE FF big-endian (both
/// positioned after the mark); otherwise the stream is put back to offset 0 for a multibyte reader.
std::unique_ptr<DictionaryReader> CreateDictionaryReader(std::istream& stream);
/// The same on a memory range; fewer than two bytes give no reader.
std::unique_ptr<DictionaryReader> CreateDictionaryReader(const uint8_t* begin, const uint8_t* end);

} // namespace dorvix_private

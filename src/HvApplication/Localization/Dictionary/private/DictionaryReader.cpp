/*
 * Turns dictionary text into lines of UTF-16 units, one ReadLine call at a time.
 * CreateDictionaryReader looks at the first two bytes, picks a reader and hands it a ByteSource;
 * the reader then pulls single bytes through Get, which calls Refill when the current block is
 * used up. UnicodeReader and its byte-swapped variant share one line loop and differ in how
 * ReadUnit joins two bytes, while MultibyteReader collects a line of bytes and converts it whole.
 * The stream or memory range is only pointed to, so it must outlive the reader.
 */
#include "Localization/Dictionary/private/DictionaryReader.h"

#include <istream>

#include "Localization/Dictionary/HSErrException.h"
#include "Localization/Dictionary/StringImpl.h"

namespace dorvix_private {

namespace {
constexpr size_t kBlockSize = 64 * 1024;
constexpr size_t kInitialLineCapacity = 256;
} // namespace

ByteSource::ByteSource(std::istream& stream) : stream_(&stream) {}

ByteSource::ByteSource(const uint8_t* begin, const uint8_t* end) : pos_(begin), end_(end) {}

bool ByteSource::Refill()
{
    // A memory range has no stream, so its end is final.
    if (!stream_ || !*stream_)
        return false;
    block_.resize(kBlockSize);
    // A short last read puts the stream in a failed state but still delivers its bytes, so the
    // count decides here and the state only at the next call: 70000 bytes come as 65536, then
    // 4464, then false.
    stream_->read(reinterpret_cast<char*>(block_.data()), static_cast<std::streamsize>(block_.size()));
    const auto got = static_cast<size_t>(stream_->gcount());
    pos_ = block_.data();
    end_ = pos_ + got;
    return got > 0;
}

DictionaryReader::DictionaryReader(ByteSource source) : source_(std::move(source))
{
    line_.reserve(kInitialLineCapacity);
}

bool UnicodeReader::ReadUnit(char16_t& unit)
{
    // A unit needs two bytes, so an odd last byte is read and dropped. Bytes 41 00 give 0x0041.
    uint8_t lo, hi;
    if (!source_.Get(lo) || !source_.Get(hi))
        return true;
    unit = static_cast<char16_t>(lo | (hi << 8));
    return unit == 0;
}

bool ByteSwapUnicodeReader::ReadUnit(char16_t& unit)
{
    uint8_t hi, lo;
    if (!source_.Get(hi) || !source_.Get(lo))
        return true;
    unit = static_cast<char16_t>(lo | (hi << 8));
    return unit == 0;
}

const char16_t* UnicodeReader::ReadLine()
{
    line_.clear();
    char16_t unit = 0;
    // Tells a blank line from the end of the input: both leave the line empty, but only the blank
    // line met a terminator.
    bool terminated = false;
    while (!ReadUnit(unit)) {
        if (unit == u'\n' || unit == u'\r' || unit == 0x2028 || unit == 0x2029) {
            terminated = true;
            break;
        }
        line_.push_back(unit);
    }
    if (line_.empty() && !terminated)
        return nullptr;
    line_.push_back(0);
    return line_.data();
}

MultibyteReader::MultibyteReader(ByteSource source) : DictionaryReader(std::move(source))
{
    bytes_.reserve(kInitialLineCapacity);
}

const char16_t* MultibyteReader::ReadLine()
{
    line_.clear();
    bytes_.clear();
    uint8_t byte = 0;
    bool terminated = false;
    while (source_.Get(byte)) {
        if (byte == '\n' || byte == '\r') {
            terminated = true;
            break;
        }
        if (byte == 0)
            break;
        bytes_.push_back(static_cast<char>(byte));
    }
    if (bytes_.empty() && !terminated)
        return nullptr;

    const ConversionFunctions& f = StringImpl::GetConversionFunctions();
    const EncodingSelector encoding = StringImpl::GetDefaultEncoding();
    const auto count = static_cast<uint32_t>(bytes_.size());
    uint32_t units = 0;
    if (count) {
        // The first call measures, the second converts into a buffer of that size. The line's
        // bytes are already consumed when either one throws.
        if (uint32_t code = f.multibyteLength(bytes_.data(), count, &units, encoding))
            throw HSErrException(code);
        line_.resize(units);
        if (uint32_t code = f.multibyteToUnicode(bytes_.data(), count, line_.data(), units, encoding))
            throw HSErrException(code);
    }
    line_.push_back(0);
    return line_.data();
}

std::unique_ptr<DictionaryReader> CreateDictionaryReader(std::istream& stream)
{
    unsigned char mark[2] = {0, 0};
    stream.read(reinterpret_cast<char*>(mark), 2);
    if (stream.gcount() == 2 && mark[0] == 0xFF && mark[1] == 0xFE)
        return std::make_unique<UnicodeReader>(ByteSource(stream));
    if (stream.gcount() == 2 && mark[0] == 0xFE && mark[1] == 0xFF)
        return std::make_unique<ByteSwapUnicodeReader>(ByteSource(stream));
    // Reading fewer than two bytes leaves the stream failed, and seekg does not move a failed
    // stream, so the state is cleared first.
    stream.clear();
    stream.seekg(0);
    return std::make_unique<MultibyteReader>(ByteSource(stream));
}

std::unique_ptr<DictionaryReader> CreateDictionaryReader(const uint8_t* begin, const uint8_t* end)
{
    if (!begin || !end || end - begin < 2)
        return nullptr;
    if (begin[0] == 0xFF && begin[1] == 0xFE)
        return std::make_unique<UnicodeReader>(ByteSource(begin + 2, end));
    if (begin[0] == 0xFE && begin[1] == 0xFF)
        return std::make_unique<ByteSwapUnicodeReader>(ByteSource(begin + 2, end));
    return std::make_unique<MultibyteReader>(ByteSource(begin, end));
}

} // namespace dorvix_private

#include "Localization/Dictionary/private/BinaryInput.h"

#include <bit>
#include <cstring>
#include <istream>

namespace dorvix_private {

namespace {

constexpr size_t kSlurpBlock = 64 * 1024;

uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

uint32_t Swap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

} // namespace

BinaryInput::BinaryInput(const uint8_t* data, size_t length) : data_(data), remaining_(data ? length : 0) {}

BinaryInput::BinaryInput(std::istream& stream)
{
    const std::istream::pos_type start = stream.tellg();
    if (start != std::istream::pos_type(-1) && stream.seekg(0, std::ios::end)) {
        const std::istream::pos_type end = stream.tellg();
        stream.seekg(start);
        if (end != std::istream::pos_type(-1) && end >= start && stream) {
            stream_ = &stream;
            remaining_ = static_cast<uint64_t>(end - start);
            return;
        }
    }
    // No size to check against: take what the stream holds, block by block.
    stream.clear();
    for (;;) {
        const size_t old = buffer_.size();
        buffer_.resize(old + kSlurpBlock);
        stream.read(reinterpret_cast<char*>(buffer_.data() + old), kSlurpBlock);
        buffer_.resize(old + static_cast<size_t>(stream.gcount()));
        if (!stream)
            break;
    }
    data_ = buffer_.data();
    remaining_ = buffer_.size();
}

void BinaryInput::SetBigEndian(bool bigEndian) { bigEndian_ = bigEndian; }

bool BinaryInput::SwapArrays() const { return bigEndian_ != (std::endian::native == std::endian::big); }

bool BinaryInput::Read(void* out, size_t bytes)
{
    if (!Has(bytes))
        return false;
    if (bytes == 0)
        return true;
    if (stream_) {
        stream_->read(static_cast<char*>(out), static_cast<std::streamsize>(bytes));
        if (static_cast<size_t>(stream_->gcount()) != bytes) {
            remaining_ = 0;
            return false;
        }
    } else {
        std::memcpy(out, data_, bytes);
        data_ += bytes;
    }
    remaining_ -= bytes;
    return true;
}

bool BinaryInput::U8(uint8_t& value) { return Read(&value, 1); }

bool BinaryInput::U16(uint16_t& value)
{
    uint8_t b[2];
    if (!Read(b, 2))
        return false;
    value = bigEndian_ ? static_cast<uint16_t>(b[0] << 8 | b[1]) : static_cast<uint16_t>(b[1] << 8 | b[0]);
    return true;
}

bool BinaryInput::U32(uint32_t& value)
{
    uint8_t b[4];
    if (!Read(b, 4))
        return false;
    value = bigEndian_ ? (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3])
                       : (uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0]);
    return true;
}

bool BinaryInput::U32s(std::vector<uint32_t>& out, uint32_t count)
{
    if (!Has(uint64_t(count) * 4))
        return false;
    out.resize(count);
    if (!Read(out.data(), size_t(count) * 4))
        return false;
    if (SwapArrays())
        for (uint32_t& v : out)
            v = Swap32(v);
    return true;
}

bool BinaryInput::U16s(std::vector<uint32_t>& out, uint32_t count)
{
    if (!Has(uint64_t(count) * 2))
        return false;
    std::vector<uint16_t> raw(count);
    if (!Read(raw.data(), size_t(count) * 2))
        return false;
    const bool swap = SwapArrays();
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = swap ? Swap16(raw[i]) : raw[i];
    return true;
}

bool BinaryInput::Bytes(std::vector<uint8_t>& out, uint32_t count)
{
    if (!Has(count))
        return false;
    out.resize(count);
    return Read(out.data(), count);
}

bool BinaryInput::Units(std::vector<char16_t>& out, uint32_t bytes)
{
    if (bytes % 2 != 0 || !Has(bytes))
        return false;
    out.resize(bytes / 2);
    if (!Read(out.data(), bytes))
        return false;
    if (SwapArrays())
        for (char16_t& u : out)
            u = static_cast<char16_t>(Swap16(u));
    return true;
}

} // namespace dorvix_private

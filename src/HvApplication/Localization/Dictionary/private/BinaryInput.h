#pragma once
// Bounded reading of a binary dictionary. Every read is checked against the bytes that are left,
// so a count or length taken from the data can neither read past its end nor size an allocation
// beyond it: a damaged or hostile file fails its load instead.

#include <cstdint>
#include <iosfwd>
#include <vector>

namespace dorvix_private {

class BinaryInput {
public:
    /// The block itself; it must outlive the input.
    BinaryInput(const uint8_t* data, size_t length);
    /// From the stream's position to its end. A stream that cannot tell its size is read whole
    /// first (still no more than it holds).
    explicit BinaryInput(std::istream& stream);

    /// Whether 16- and 32-bit fields and UTF-16 units are stored big-endian (little by default).
    void SetBigEndian(bool bigEndian);

    uint64_t Remaining() const { return remaining_; }
    bool Has(uint64_t bytes) const { return bytes <= remaining_; }

    bool Read(void* out, size_t bytes);
    bool U8(uint8_t& value);
    bool U16(uint16_t& value);
    bool U32(uint32_t& value);
    // Arrays, in machine order. Each fails before allocating when the data is too short.
    bool U32s(std::vector<uint32_t>& out, uint32_t count);
    /// 16-bit fields widened to 32 bits.
    bool U16s(std::vector<uint32_t>& out, uint32_t count);
    bool Bytes(std::vector<uint8_t>& out, uint32_t count);
    /// `bytes` of UTF-16 text; an odd byte count fails.
    bool Units(std::vector<char16_t>& out, uint32_t bytes);

private:
    bool SwapArrays() const;

    const uint8_t* data_ = nullptr;
    std::istream* stream_ = nullptr;
    std::vector<uint8_t> buffer_;
    uint64_t remaining_ = 0;
    bool bigEndian_ = false;
};

} // namespace dorvix_private

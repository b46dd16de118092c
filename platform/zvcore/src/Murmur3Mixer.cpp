/*
 * Computes the 128-bit x64 form of MurmurHash3 over data that arrives in pieces. Full 16-byte
 * blocks are mixed into the running state at once and the remainder waits in pending_, so the way
 * the input is split does not change the hash. Result() finishes on copies, so more data may
 * follow it.
 */
#include "zvcore/utility/Murmur3Mixer.h"

#include <algorithm>
#include <cstring>

namespace zvcore::utility {

namespace {

constexpr uint64_t kC1 = 0x87c37b91114253d5ull;
constexpr uint64_t kC2 = 0x4cf5ad432745937full;

constexpr uint64_t Rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

constexpr uint64_t FinalMix(uint64_t k)
{
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdull;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ull;
    k ^= k >> 33;
    return k;
}

/// The 64-bit word of 8 bytes, least significant first, whatever the machine's order.
uint64_t Word(const uint8_t* bytes, size_t count = 8)
{
    // Runs from the last byte down, so bytes 01 02 give 0x0201; a count below 8 leaves the upper
    // bytes zero.
    uint64_t word = 0;
    for (size_t i = count; i-- > 0;)
        word = (word << 8) | bytes[i];
    return word;
}

uint64_t MixK1(uint64_t k1) { return Rotl(k1 * kC1, 31) * kC2; }
uint64_t MixK2(uint64_t k2) { return Rotl(k2 * kC2, 33) * kC1; }

void MixBlock(const uint8_t* block, uint64_t& h1, uint64_t& h2)
{
    h1 ^= MixK1(Word(block));
    h1 = Rotl(h1, 27) + h2;
    h1 = h1 * 5 + 0x52dce729;
    h2 ^= MixK2(Word(block + 8));
    h2 = Rotl(h2, 31) + h1;
    h2 = h2 * 5 + 0x38495ab5;
}

} // namespace

Murmur3Mixer::Murmur3Mixer(uint32_t seed) : h1_(seed), h2_(seed) {}

void Murmur3Mixer::MixInData(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    length_ += size;
    if (pendingSize_ > 0) {
        // With 10 bytes pending and 20 arriving, 6 complete the block and the other 14 become the
        // new remainder.
        const size_t taken = std::min(size, pending_.size() - pendingSize_);
        std::memcpy(pending_.data() + pendingSize_, bytes, taken);
        pendingSize_ += taken;
        bytes += taken;
        size -= taken;
        // Leaving here matters: the copy at the end writes to the start of pending_ and would
        // reset its size.
        if (pendingSize_ < pending_.size())
            return;
        MixBlock(pending_.data(), h1_, h2_);
        pendingSize_ = 0;
    }
    for (; size >= 16; bytes += 16, size -= 16)
        MixBlock(bytes, h1_, h2_);
    std::memcpy(pending_.data(), bytes, size);
    pendingSize_ = size;
}

std::array<uint64_t, 2> Murmur3Mixer::Result() const
{
    uint64_t h1 = h1_, h2 = h2_;
    // The tail: up to 15 bytes, the first 8 into k1 and the rest into k2.
    if (pendingSize_ > 8)
        h2 ^= MixK2(Word(pending_.data() + 8, pendingSize_ - 8));
    if (pendingSize_ > 0)
        h1 ^= MixK1(Word(pending_.data(), std::min<size_t>(pendingSize_, 8)));
    // The tail is zero-extended, so a final zero byte leaves its word unchanged; mixing in the
    // length tells such inputs apart.
    h1 ^= length_;
    h2 ^= length_;
    h1 += h2;
    h2 += h1;
    h1 = FinalMix(h1);
    h2 = FinalMix(h2);
    h1 += h2;
    h2 += h1;
    return {h1, h2};
}

Guid Murmur3Mixer::ToGuid() const
{
    const std::array<uint64_t, 2> result = Result();
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < 8; ++i) {
        bytes[i] = uint8_t(result[0] >> (8 * i));
        bytes[8 + i] = uint8_t(result[1] >> (8 * i));
    }
    return Guid(bytes);
}

} // namespace zvcore::utility

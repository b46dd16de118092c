#include "Localization/Dictionary/private/KeyHash.h"

#include <cstdint>
#include <cstring>
#include <random>

namespace dorvix_private {

uint32_t HashKeyBytes(const uint8_t* bytes, uint32_t length, uint32_t modulus)
{
    if (length == 0 || modulus == 0)
        return 0;
    const uint32_t step = length / 5 ? length / 5 : 1;
    if (modulus > (UINT32_MAX - 255) / 32) {
        // Here the 32-bit running value may wrap, which the result must reproduce.
        uint32_t h = 0;
        for (uint32_t i = 0; i < length; i += step)
            h = (h * 32 + bytes[i]) % modulus;
        return h;
    }
    // Below, nothing wraps, so taking the modulus once at the end gives what taking it after every
    // byte gives. At most nine bytes are sampled (a 9-byte key): the sum stays below 2^48.
    uint64_t h = 0;
    for (uint32_t i = 0; i < length; i += step)
        h = h * 32 + bytes[i];
    // The stores' own modulus, a constant, divides by a multiplication.
    return static_cast<uint32_t>(modulus == kBucketCount ? h % kBucketCount : h % modulus);
}

namespace {

// Multilinear hashing (after Lemire and Kaser): over 32-bit words w[i] (the key's length, then its
// bytes, little-endian, the last word zero-padded) h = m[0] + sum of m[i + 1] * w[i] modulo 2^64,
// and its top 32 bits. With the m drawn at random, the family is strongly universal for words of
// 32 bits.
constexpr size_t kMultilinearBytes = 248; // longer keys take SipHash

struct HashKeys {
    uint64_t sip0, sip1;
    uint64_t multilinear[2 + kMultilinearBytes / 4]; // m[0], the length's and one a word
};

const HashKeys& ProcessKeys()
{
    static const HashKeys keys = [] {
        std::random_device device;
        auto draw = [&] { return (uint64_t(device()) << 32) ^ device(); };
        HashKeys k{};
        k.sip0 = draw();
        k.sip1 = draw();
        for (uint64_t& m : k.multilinear)
            m = draw();
        return k;
    }();
    return keys;
}

inline uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

inline void SipRound(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3)
{
    v0 += v1; v1 = Rotl(v1, 13); v1 ^= v0; v0 = Rotl(v0, 32);
    v2 += v3; v3 = Rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = Rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = Rotl(v1, 17); v1 ^= v2; v2 = Rotl(v2, 32);
}

// Eight bytes as a little-endian number.
inline uint64_t LoadLE64(const uint8_t* p)
{
    uint64_t m;
    std::memcpy(&m, p, sizeof m);
    if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
        m = __builtin_bswap64(m);
    return m;
}

} // namespace

namespace {

uint64_t SipHash13(const HashKeys& key, const uint8_t* bytes, size_t length)
{
    uint64_t v0 = 0x736f6d6570736575ull ^ key.sip0;
    uint64_t v1 = 0x646f72616e646f6dull ^ key.sip1;
    uint64_t v2 = 0x6c7967656e657261ull ^ key.sip0;
    uint64_t v3 = 0x7465646279746573ull ^ key.sip1;
    const size_t whole = length - length % 8;
    for (size_t i = 0; i < whole; i += 8) {
        const uint64_t m = LoadLE64(bytes + i);
        v3 ^= m;
        SipRound(v0, v1, v2, v3);
        v0 ^= m;
    }
    uint64_t last = uint64_t(length & 0xFF) << 56;
    for (size_t i = whole; i < length; ++i)
        last |= uint64_t(bytes[i]) << (8 * (i - whole));
    v3 ^= last;
    SipRound(v0, v1, v2, v3);
    v0 ^= last;
    v2 ^= 0xFF;
    for (int i = 0; i < 3; ++i)
        SipRound(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

} // namespace

uint64_t KeyIdentityHash(const uint8_t* bytes, size_t length)
{
    const HashKeys& keys = ProcessKeys();
    if (length > kMultilinearBytes)
        return SipHash13(keys, bytes, length) >> 32;
    const uint64_t* m = keys.multilinear;
    uint64_t h = m[0] + m[1] * length;
    // Two words at a time: each product stands alone, so they overlap in the processor.
    size_t i = 0, k = 2;
    for (; i + 8 <= length; i += 8, k += 2) {
        const uint64_t pair = LoadLE64(bytes + i);
        h += m[k] * (pair & 0xFFFFFFFFu) + m[k + 1] * (pair >> 32);
    }
    if (i < length) {
        uint64_t pair = 0;
        for (size_t b = 0; i + b < length; ++b)
            pair |= uint64_t(bytes[i + b]) << (8 * b);
        h += m[k] * (pair & 0xFFFFFFFFu) + m[k + 1] * (pair >> 32);
    }
    return h >> 32;
}

} // namespace dorvix_private

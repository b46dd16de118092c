#include "Localization/Dictionary/private/KeyHash.h"

#include <random>

namespace dorvix_private {

uint32_t HashKeyBytes(const uint8_t* bytes, uint32_t length, uint32_t modulus)
{
    if (length == 0 || modulus == 0)
        return 0;
    uint32_t step = length / 5;
    if (step == 0)
        step = 1;
    uint32_t h = 0;
    for (uint32_t i = 0; i < length; i += step)
        h = (h * 32 + bytes[i]) % modulus;
    return h;
}

namespace {

struct SipKey {
    uint64_t k0, k1;
};

const SipKey& ProcessKey()
{
    static const SipKey key = [] {
        std::random_device device;
        auto draw = [&] { return (uint64_t(device()) << 32) ^ device(); };
        return SipKey{draw(), draw()};
    }();
    return key;
}

inline uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

inline void SipRound(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3)
{
    v0 += v1; v1 = Rotl(v1, 13); v1 ^= v0; v0 = Rotl(v0, 32);
    v2 += v3; v3 = Rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = Rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = Rotl(v1, 17); v1 ^= v2; v2 = Rotl(v2, 32);
}

} // namespace

uint64_t KeyIdentityHash(const uint8_t* bytes, size_t length)
{
    const SipKey& key = ProcessKey();
    uint64_t v0 = 0x736f6d6570736575ull ^ key.k0;
    uint64_t v1 = 0x646f72616e646f6dull ^ key.k1;
    uint64_t v2 = 0x6c7967656e657261ull ^ key.k0;
    uint64_t v3 = 0x7465646279746573ull ^ key.k1;
    const size_t whole = length - length % 8;
    for (size_t i = 0; i < whole; i += 8) {
        uint64_t m = 0;
        for (int b = 7; b >= 0; --b)
            m = (m << 8) | bytes[i + b];
        v3 ^= m;
        SipRound(v0, v1, v2, v3);
        SipRound(v0, v1, v2, v3);
        v0 ^= m;
    }
    uint64_t last = uint64_t(length & 0xFF) << 56;
    for (size_t i = whole; i < length; ++i)
        last |= uint64_t(bytes[i]) << (8 * (i - whole));
    v3 ^= last;
    SipRound(v0, v1, v2, v3);
    SipRound(v0, v1, v2, v3);
    v0 ^= last;
    v2 ^= 0xFF;
    for (int i = 0; i < 4; ++i)
        SipRound(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

} // namespace dorvix_private

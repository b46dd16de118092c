#pragma once
// The key hash shared by every store and file form of the dictionary.

#include <cstddef>
#include <cstdint>

namespace dorvix_private {

/// Buckets of every store and file form.
constexpr uint32_t kBucketCount = 1021;

/// Hashes every (n / 5)-th byte of the key (every byte of keys up to 9 bytes): h = h * 32 + b
/// modulo `modulus`. Stored files hold bucket numbers made with it, so it must not change.
uint32_t HashKeyBytes(const uint8_t* bytes, uint32_t length, uint32_t modulus = kBucketCount);

/// A hash of every byte of the key, kept beside entry-table chains so that a search compares keys
/// only when it matches (the bucket hash above samples too few bytes to tell similar keys apart).
inline uint32_t KeyFingerprint(const uint8_t* bytes, uint32_t length)
{
    uint32_t h = 2166136261u;
    for (uint32_t i = 0; i < length; ++i)
        h = (h ^ bytes[i]) * 16777619u;
    return h;
}

/// A keyed hash (SipHash-2-4) of every byte of the key, with a key drawn once per process: keys
/// crafted to share a bucket, or to share any fixed hash, still spread here, so an index over it
/// keeps look-ups in a crafted dictionary near constant time. Never stored.
uint64_t KeyIdentityHash(const uint8_t* bytes, size_t length);

} // namespace dorvix_private

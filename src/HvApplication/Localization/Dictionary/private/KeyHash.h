#pragma once
// The key hashes of the dictionary: the bucket hash that file forms store, and the keyed hash that
// look-ups go by in memory.

#include <cstddef>
#include <cstdint>

namespace dorvix_private {

/// Buckets of every store and file form.
constexpr uint32_t kBucketCount = 1021;

/// Hashes every (n / 5)-th byte of the key (every byte of keys up to 9 bytes): h = h * 32 + b
/// modulo `modulus`. Stored files hold bucket numbers made with it, so it must not change.
uint32_t HashKeyBytes(const uint8_t* bytes, uint32_t length, uint32_t modulus = kBucketCount);

/// A keyed hash of every byte of the key, with keys drawn once per process, so that keys crafted to
/// share a bucket, or to share any fixed hash, still spread here, and look-ups by it stay near
/// constant time in a crafted dictionary. Keys up to 248 bytes (all that dictionaries hold) take a
/// strongly universal multilinear hash: any two of them collide with probability 2^-32 whatever
/// they are; longer ones take SipHash-1-3. The value has 32 bits. Never stored.
uint64_t KeyIdentityHash(const uint8_t* bytes, size_t length);

} // namespace dorvix_private

#pragma once
// MD5 message digest (RFC 1321): bytes in, 16 digest bytes out. Callers make their own text form.
// Calling order: Init (or construction), any number of Update calls, Final. Final leaves the
// context ready for the next message.

#include <cstdint>

namespace app {

class Md5 {
public:
    static constexpr unsigned kDigestSize = 16;
    static constexpr unsigned kBlockSize = 64;

    Md5() { Init(); }

    /// Initial state, no bits hashed.
    void Init();
    void Update(const void* data, uint64_t length);
    /// Writes the digest (A first, each word little-endian), then returns to the initial state.
    void Final(uint8_t digest[kDigestSize]);
    /// Back to the initial state; always 0.
    int Reset();

    /// The block transform: four rounds of 16 steps over one 64-byte block.
    static void Transform(uint32_t state[4], const uint8_t block[kBlockSize]);
    /// Writes `length` bytes of little-endian words.
    /// @pre `length` is a multiple of 4 and at most 65535.
    static void Encode(uint8_t* output, const uint32_t* input, uint32_t length);

private:
    uint32_t state_[4];
    uint32_t count_[2]; // bits hashed, modulo 2^64, low word first
    uint8_t buffer_[kBlockSize];
};

} // namespace app

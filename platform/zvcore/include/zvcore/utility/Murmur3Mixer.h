#pragma once
// An incremental 128-bit MurmurHash3 (the x64 variant): bytes mixed in pieces give the same result
// as the same bytes mixed at once. Fast and stable across runs and machines, not for secrets:
// it names work (a kind of job and what it applies to) so that equal requests find each other.

#include <array>
#include <cstddef>
#include <cstdint>

#include "zvcore/utility/Guid.h"

namespace zvcore::utility {

class Murmur3Mixer {
public:
    explicit Murmur3Mixer(uint32_t seed = 0);

    /// Mixes in `size` bytes from `data`.
    void MixInData(const void* data, size_t size);
    /// Mixes in the bytes of a value as they lie in memory.
    template <typename T>
    void MixIn(const T& value)
    {
        MixInData(&value, sizeof value);
    }

    /// The hash of everything mixed in so far (the state may go on being mixed into): the two
    /// 64-bit halves, the first one first.
    std::array<uint64_t, 2> Result() const;
    /// The result as 16 bytes, each half least significant byte first, as an identifier.
    Guid ToGuid() const;

private:
    uint64_t h1_;
    uint64_t h2_;
    uint64_t length_ = 0;
    std::array<uint8_t, 16> pending_{};
    size_t pendingSize_ = 0;
};

} // namespace zvcore::utility

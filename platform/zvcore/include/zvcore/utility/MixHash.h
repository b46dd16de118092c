#pragma once
// A deterministic one-way hash for anonymising values: SHA-256 underneath. The same bytes mixed in
// the same order give the same digest on every machine and in every run.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace zvcore::utility {

class MixHash {
public:
    MixHash();
    ~MixHash();
    MixHash(const MixHash&) = delete;
    MixHash& operator=(const MixHash&) = delete;

    void MixInData(const void* data, size_t size);
    /// The digest of everything mixed in so far; the state may go on being mixed into.
    std::array<uint8_t, 32> Digest() const;
    /// The first 16 bytes of the digest.
    std::array<uint8_t, 16> Digest128() const;
    void Reset();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zvcore::utility

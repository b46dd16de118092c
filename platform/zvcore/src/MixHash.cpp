#include "zvcore/utility/MixHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <stdexcept>

namespace zvcore::utility {

namespace {

/// The library's one-time set-up (its configuration read) runs as the program loads, on the main
/// thread: run first on a worker, it leaves state with that thread that nothing gives back.
const bool kCryptoReady = OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr) == 1;

} // namespace

struct MixHash::Impl {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Impl() { EVP_MD_CTX_free(ctx); }
};

MixHash::MixHash() : impl_(std::make_unique<Impl>())
{
    if (!impl_->ctx)
        throw std::bad_alloc();
    Reset();
}

MixHash::~MixHash() = default;

void MixHash::Reset()
{
    if (EVP_DigestInit_ex(impl_->ctx, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

void MixHash::MixInData(const void* data, size_t size)
{
    if (size)
        EVP_DigestUpdate(impl_->ctx, data, size);
}

std::array<uint8_t, 32> MixHash::Digest() const
{
    std::array<uint8_t, 32> out{};
    EVP_MD_CTX* copy = EVP_MD_CTX_new();
    unsigned len = 0;
    if (copy && EVP_MD_CTX_copy_ex(copy, impl_->ctx) == 1)
        EVP_DigestFinal_ex(copy, out.data(), &len);
    EVP_MD_CTX_free(copy);
    return out;
}

std::array<uint8_t, 16> MixHash::Digest128() const
{
    const auto full = Digest();
    std::array<uint8_t, 16> out{};
    std::copy(full.begin(), full.begin() + 16, out.begin());
    return out;
}

} // namespace zvcore::utility

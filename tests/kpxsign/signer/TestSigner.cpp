/*
 * Makes short-lived P-256 certificates and signs folders with them. MakeRoot and MakeIssued both
 * fill an Identity through MakeCertificate, which signs with the issuer's key or, for a root, with
 * the key it has just made. SignFolder hashes the folder into manifest text and hands that to
 * WriteSignature, which stores the text and a detached CMS signature over the same bytes. As the
 * two steps are separate, a caller can change files or text between them. Failed checks throw
 * std::runtime_error.
 */
#include "TestSigner.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace hvtest::signing {

namespace fs = std::filesystem;

namespace {

const char kManifestName[] = "kpxsign.manifest";
const char kSignatureName[] = "kpxsign.p7s";

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test signer: ") + what);
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Computed values such as "hash" and "keyid" take their input from these two certificates, so
    // the subject's public key has to be set before extensions are added.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    Check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    // X509_add_ext stores a copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

std::string Sha256Hex(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    Check(EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr) == 1, "digest");
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first: byte 0xA7 becomes "a7".
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 15];
    }
    return hex;
}

} // namespace

struct Identity::Impl {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    ~Impl()
    {
        // Both calls accept null, so an Impl left half filled by a throwing Check is still
        // released properly.
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

// The special members are defined here because unique_ptr needs the complete Impl to destroy it.
Identity::Identity() : impl_(std::make_unique<Impl>()) {}
Identity::Identity(Identity&&) noexcept = default;
Identity& Identity::operator=(Identity&&) noexcept = default;
Identity::~Identity() = default;

namespace {

void MakeCertificate(Identity::Impl& made, const Identity::Impl* issuer, const Subject& subject, bool isCA)
{
    made.key = EVP_EC_gen("P-256");
    Check(made.key != nullptr, "key");
    made.cert = X509_new();
    X509* cert = made.cert;
    // Versions count from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(cert, 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // With the top bit clear, the DER integer needs no leading zero byte: 0x9C becomes 0x1C.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
    // Valid from an hour ago until a day from now, which leaves room for a verifier whose clock
    // runs slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, made.key);

    X509_NAME* name = X509_get_subject_name(cert);
    // Attributes are appended in the caller's order; the explicit length carries a value past an
    // embedded NUL.
    for (const auto& [field, value] : subject)
        Check(X509_NAME_add_entry_by_txt(name, field.c_str(), MBSTRING_UTF8,
                                         reinterpret_cast<const unsigned char*>(value.data()),
                                         static_cast<int>(value.size()), -1, 0) == 1,
              ("subject attribute " + field + "=" + value).c_str());
    // A root is its own issuer, so its subject must be complete before being copied as the issuer
    // name.
    X509* issuerCert = issuer ? issuer->cert : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(issuerCert));

    AddExtension(cert, issuerCert, NID_basic_constraints, isCA ? "critical,CA:TRUE" : "critical,CA:FALSE");
    AddExtension(cert, issuerCert, NID_key_usage,
                 isCA ? "critical,keyCertSign,cRLSign,digitalSignature" : "critical,digitalSignature");
    AddExtension(cert, issuerCert, NID_subject_key_identifier, "hash");
    // Refers to the issuer's subject key identifier; in a root that is the extension added just
    // above, so the order matters.
    AddExtension(cert, issuerCert, NID_authority_key_identifier, "keyid:always");
    // Signing comes last because the signature covers all the fields set before. X509_sign returns
    // the signature's size, hence the test for more than zero.
    Check(X509_sign(cert, issuer ? issuer->key : made.key, EVP_sha256()) > 0, "certificate signature");
}

} // namespace

Identity Identity::MakeRoot(const Subject& subject)
{
    Identity id;
    MakeCertificate(*id.impl_, nullptr, subject, true);
    return id;
}

Identity Identity::MakeIssued(const Identity& issuer, const Subject& subject, bool isCA)
{
    Identity id;
    MakeCertificate(*id.impl_, issuer.impl_.get(), subject, isCA);
    return id;
}

std::string Identity::CertificatePem() const
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, impl_->cert);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    // The memory BIO owns these bytes and does not terminate them, so they are copied by length
    // before it is freed.
    std::string pem(data, static_cast<size_t>(n));
    BIO_free(bio);
    return pem;
}

void Identity::WritePem(const fs::path& file, const std::vector<const Identity*>& identities)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const Identity* id : identities)
        out << id->CertificatePem();
    Check(static_cast<bool>(out), "writing the PEM file");
}

std::string MakeManifest(const fs::path& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        const std::string relative = entry.path().lexically_relative(folder).generic_string();
        // Compares whole relative paths, so only the top-level pair is left out; a file of the
        // same name in a subfolder is listed.
        if (relative != kManifestName && relative != kSignatureName)
            files.push_back(relative);
    }
    // Directory iteration has no defined order; sorting gives the same text for the same files.
    std::sort(files.begin(), files.end());
    std::string manifest = "KPXSign-Manifest 1\n";
    for (const std::string& file : files)
        manifest += Sha256Hex(folder / file) + " " + file + "\n";
    return manifest;
}

void WriteSignature(const fs::path& folder, const std::string& manifest, const Identity& signer,
                    const std::vector<const Identity*>& chain)
{
    {
        std::ofstream out(folder / kManifestName, std::ios::binary | std::ios::trunc);
        out << manifest;
        Check(static_cast<bool>(out), "writing the manifest");
    }
    STACK_OF(X509)* extra = sk_X509_new_null();
    for (const Identity* id : chain)
        sk_X509_push(extra, id->impl().cert);
    BIO* content = BIO_new_mem_buf(manifest.data(), static_cast<int>(manifest.size()));
    // CMS_BINARY signs the bytes without line-ending translation, matching the binary write above;
    // CMS_DETACHED keeps the manifest out of the signature file.
    CMS_ContentInfo* cms =
        CMS_sign(signer.impl().cert, signer.impl().key, extra, content, CMS_BINARY | CMS_DETACHED);
    Check(cms != nullptr, "CMS signature");
    BIO* out = BIO_new_file((folder / kSignatureName).c_str(), "wb");
    Check(out != nullptr && i2d_CMS_bio(out, cms) == 1, "writing the signature");
    BIO_free(out);
    CMS_ContentInfo_free(cms);
    BIO_free(content);
    // Frees only the stack; the certificates still belong to the identities in the chain.
    sk_X509_free(extra);
}

void SignFolder(const fs::path& folder, const Identity& signer, const std::vector<const Identity*>& chain)
{
    WriteSignature(folder, MakeManifest(folder), signer, chain);
}

} // namespace hvtest::signing

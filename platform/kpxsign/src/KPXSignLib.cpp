/*
 * Verifies a signed folder in two stages and reports the outcome through a KPXSignResult. The
 * entry point reads the manifest and signature files into memory, checks the signature over those
 * manifest bytes against the trust anchors, and then compares the folder's files with the same
 * bytes. Helpers report a failure through Fail, which fills the record and returns the code to
 * pass on. The record's text pointers lead into thread-local strings, so a later call on the same
 * thread invalidates them. The signer's name is read last, from the CMS object the entry point
 * keeps alive.
 */
#include "kpxsign/KPXSignLib.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Manifest.h"
#include "zvcore/filesupport/RegularFileReader.h"

#ifndef KPXSIGN_DEFAULT_TRUST_ANCHORS
#define KPXSIGN_DEFAULT_TRUST_ANCHORS ""
#endif

namespace {

namespace fs = std::filesystem;
using namespace kpxsign::detail;

// A manifest lists one line of about a hundred bytes per file; signatures hold a few
// certificates. Anything far beyond is not a signed content folder.
constexpr size_t kManifestLimit = size_t(16) << 20;
// Both limits also keep the later casts in range: the manifest size becomes an int for
// BIO_new_mem_buf (at most 16,777,216) and the signature size a long for d2i_CMS_ContentInfo.
constexpr size_t kSignatureLimit = size_t(1) << 20;

// The texts the record points to, kept until the thread's next call.
struct ResultTexts {
    std::string subject, organization, country, failure;
    // Presence is kept apart from the text, so an attribute that exists but is empty yields an
    // empty string and an absent one yields null.
    bool hasOrganization = false, hasCountry = false;
};
thread_local ResultTexts tTexts;

// The free function is a template argument, so the deleter holds no state. It must return void,
// which is why BIO uses BIO_free_all rather than BIO_free, which returns an int.
template <typename T, void (*Free)(T*)>
struct OpenSslDeleter {
    void operator()(T* p) const { Free(p); }
};
using BioPtr = std::unique_ptr<BIO, OpenSslDeleter<BIO, BIO_free_all>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, OpenSslDeleter<CMS_ContentInfo, CMS_ContentInfo_free>>;
using StorePtr = std::unique_ptr<X509_STORE, OpenSslDeleter<X509_STORE, X509_STORE_free>>;

// Frees the stack but not its certificates: CMS_get0_signers hands out a new stack whose elements
// still belong to the CMS object.
void FreeCertStack(STACK_OF(X509) * certs) { sk_X509_free(certs); }
using CertStackPtr = std::unique_ptr<STACK_OF(X509), OpenSslDeleter<STACK_OF(X509), FreeCertStack>>;

// The last queued error with its detail text (certificate errors come as "Verify error:...").
std::string OpenSslReason()
{
    const char* data = nullptr;
    int flags = 0;
    unsigned long code = 0, next = 0;
    std::string detail;
    // Errors come out oldest first, so the loop ends with the newest and leaves the queue empty.
    // The detail is copied at once because its memory belongs to the queue.
    while ((next = ERR_get_error_all(nullptr, nullptr, nullptr, &data, &flags)) != 0) {
        code = next;
        detail = (data && (flags & ERR_TXT_STRING)) ? data : "";
    }
    // A failure outside OpenSSL, such as a file that cannot be opened, queues nothing and ends
    // here.
    if (code == 0)
        return "unknown reason";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return detail.empty() ? std::string(text) : std::string(text) + " (" + detail + ")";
}

int32_t Fail(KPXSignResult* result, KPXSignError code, std::string reason)
{
    // The text is stored before its pointer is taken; pointing at the parameter would leave the
    // record dangling on return.
    tTexts.failure = std::move(reason);
    result->failure = tTexts.failure.c_str();
    result->error = code;
    result->status = 0;
    return code;
}

std::string TrustAnchorFile(const char* overrideFile)
{
    // The first source that is set wins: the caller's argument, then the environment variable,
    // then the built-in default. A set but empty argument or variable still counts, and
    // VerifySignature then refuses the empty name.
    if (overrideFile)
        return overrideFile;
    if (const char* setting = std::getenv(KPXSIGN_TRUST_ANCHORS_VARIABLE))
        return setting;
    return KPXSIGN_DEFAULT_TRUST_ANCHORS;
}

// The value of the name's last attribute of the given type as UTF-8; false when there is none or
// it is not plain text (an embedded NUL would let "Maker\0Other" pass for "Maker").
bool LastAttribute(X509_NAME* name, int nid, std::string& value)
{
    int last = -1;
    // Each search resumes after the previous hit. With matches at positions 1 and 3, i runs 1, 3,
    // -1 and last ends as 3.
    for (int i = X509_NAME_get_index_by_NID(name, nid, -1); i >= 0; i = X509_NAME_get_index_by_NID(name, nid, i))
        last = i;
    if (last < 0)
        return false;
    ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, last));
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, data);
    if (length < 0)
        return false;
    // A zero-length value passes as plain text, so the attribute counts as present with an empty
    // value.
    const bool plain = std::memchr(utf8, 0, static_cast<size_t>(length)) == nullptr;
    if (plain)
        value.assign(reinterpret_cast<char*>(utf8), static_cast<size_t>(length));
    OPENSSL_free(utf8);
    return plain;
}

// The certificates (and revocation lists) of a PEM file, read the way every outside file is: a
// regular file only, opened without waiting on whatever else may sit at its name.
bool LoadTrustAnchors(X509_STORE* store, const std::string& file)
{
    // The limit keeps the size cast to int below in range.
    constexpr size_t kAnchorsLimit = 16u << 20;
    zvcore::filesupport::RegularFileReader reader(file);
    std::string pem;
    if (!reader.IsOpen() || !reader.ReadAll(pem, kAnchorsLimit))
        return false;
    // The memory BIO reads from pem without copying it, so pem must outlive bio.
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio)
        return false;
    STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(bio.get(), nullptr, nullptr, nullptr);
    if (!infos)
        return false;
    int added = 0;
    bool ok = true;
    for (int i = 0; i < sk_X509_INFO_num(infos); ++i) {
        X509_INFO* info = sk_X509_INFO_value(infos, i);
        if (info->x509) {
            // After a first failure nothing more is added, but the loop runs on and the result is
            // false.
            ok = ok && X509_STORE_add_cert(store, info->x509) == 1;
            ++added;
        }
        if (info->crl) {
            ok = ok && X509_STORE_add_crl(store, info->crl) == 1;
            ++added;
        }
    }
    // The store holds its own references to what was added, so the whole list can be freed here.
    sk_X509_INFO_pop_free(infos, X509_INFO_free);
    // A readable file that holds neither a certificate nor a revocation list is a failure too.
    return ok && added > 0;
}

// On success signerName points into a certificate owned by cmsHolder, so the caller must keep the
// holder for as long as it uses the name.
int32_t VerifySignature(const std::string& manifest, const std::string& signature, const std::string& anchors,
                        KPXSignResult* result, X509_NAME** signerName, CmsPtr& cmsHolder)
{
    if (anchors.empty())
        return Fail(result, KPXSIGN_ERROR_TRUST_ANCHORS, "no trust anchors are configured");
    StorePtr store(X509_STORE_new());
    if (!store || !LoadTrustAnchors(store.get(), anchors))
        return Fail(result, KPXSIGN_ERROR_TRUST_ANCHORS, "the trust anchors cannot be read: " + OpenSslReason());
    // Content signing has no purpose of its own among the standard ones; the chain, its validity
    // dates and the issuers' CA constraints are checked all the same.
    X509_STORE_set_purpose(store.get(), X509_PURPOSE_ANY);

    const unsigned char* p = reinterpret_cast<const unsigned char*>(signature.data());
    cmsHolder.reset(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(signature.size())));
    CMS_ContentInfo* cms = cmsHolder.get();
    // The decoder moves p past what it parsed, and p must land exactly at the end. If a 2000-byte
    // file decodes in 1999 bytes, the one left over makes it damaged.
    if (!cms || p != reinterpret_cast<const unsigned char*>(signature.data()) + signature.size())
        return Fail(result, KPXSIGN_ERROR_SIGNATURE, "the signature file is damaged");
    // A detached signature carries no content of its own; what gets verified is the manifest
    // handed in below.
    if (OBJ_obj2nid(CMS_get0_type(cms)) != NID_pkcs7_signed || CMS_is_detached(cms) != 1)
        return Fail(result, KPXSIGN_ERROR_SIGNATURE, "the signature is not a detached signature");
    // The record describes a single subject, so a second signer would leave it unclear whose name
    // to report.
    if (sk_CMS_SignerInfo_num(CMS_get0_SignerInfos(cms)) != 1)
        return Fail(result, KPXSIGN_ERROR_SIGNATURE, "the signature must have exactly one signer");

    BioPtr content(BIO_new_mem_buf(manifest.data(), static_cast<int>(manifest.size())));
    // No extra certificates are passed, so the signer's has to come with the signature. CMS_BINARY
    // has the manifest taken as plain bytes, without line-end translation.
    if (!content || CMS_verify(cms, nullptr, store.get(), content.get(), nullptr, CMS_BINARY) != 1)
        return Fail(result, KPXSIGN_ERROR_SIGNATURE, "the signature does not verify: " + OpenSslReason());

    // The signers are known only after CMS_verify has matched certificates to them, so this call
    // has to follow it.
    CertStackPtr signers(CMS_get0_signers(cms));
    if (!signers || sk_X509_num(signers.get()) != 1)
        return Fail(result, KPXSIGN_ERROR_SIGNATURE, "the signer's certificate is missing");
    *signerName = X509_get_subject_name(sk_X509_value(signers.get(), 0));
    return KPXSIGN_OK;
}

// Relies on ParseManifest returning unique paths in ascending order. Once every entry is found in
// the folder, equal counts then mean equal sets. Without requireComplete, unlisted files are
// accepted.
int32_t VerifyContent(const fs::path& folder, const std::string& manifest, bool requireComplete, KPXSignResult* result)
{
    std::vector<ManifestEntry> entries;
    std::string error;
    if (!ParseManifest(manifest, entries, error))
        return Fail(result, KPXSIGN_ERROR_MANIFEST, error);

    std::vector<std::string> files;
    if (!ListFolderFiles(folder, files, error))
        return Fail(result, KPXSIGN_ERROR_CONTENT, error);
    // Directory iteration has no defined order; the binary search and the comparison further down
    // both need this one, which matches the manifest's.
    std::sort(files.begin(), files.end());

    for (const ManifestEntry& entry : entries) {
        if (!std::binary_search(files.begin(), files.end(), entry.path))
            return Fail(result, KPXSIGN_ERROR_CONTENT, "a listed file is missing: " + entry.path);
        std::string hash;
        if (!HashFile(folder / entry.path, hash))
            return Fail(result, KPXSIGN_ERROR_IO, "a listed file cannot be read: " + entry.path);
        // Plain string comparison is enough, as both sides are 64 lowercase hex digits.
        if (hash != entry.hash)
            return Fail(result, KPXSIGN_ERROR_CONTENT, "a file was changed: " + entry.path);
    }
    if (requireComplete && files.size() != entries.size()) {
        // Both lists are sorted and every entry is in `files`: the first difference is unlisted.
        size_t i = 0;
        // With entries a, c and files a, b, c the loop stops at i = 1 and names b. With entries a,
        // b it runs to i = 2 and names c; files is the longer list, so files[i] exists.
        while (i < entries.size() && files[i] == entries[i].path)
            ++i;
        return Fail(result, KPXSIGN_ERROR_CONTENT, "a file is not listed in the manifest: " + files[i]);
    }
    result->fileCount = entries.size();
    return KPXSIGN_OK;
}

} // namespace

extern "C" int32_t KPXSign_verify(const char* folderPath, const char* trustAnchorFile, uint32_t flags,
                                  KPXSignResult* result, bool requireCompleteManifest)
{
    if (!result)
        return KPXSIGN_ERROR_ARGUMENT;
    // Texts from this thread's previous call end here. A call with a null result returns earlier
    // and leaves them intact.
    tTexts = ResultTexts();
    *result = KPXSignResult{};
    if (!folderPath || flags != 0)
        return Fail(result, KPXSIGN_ERROR_ARGUMENT, "invalid arguments");
    // The queue is per thread and may hold errors from unrelated OpenSSL calls, which
    // OpenSslReason would otherwise report as the cause.
    ERR_clear_error();

    const fs::path folder(folderPath);
    std::error_code ec;
    // The error_code overload returns false instead of throwing, so a missing or inaccessible path
    // ends here as well.
    if (!fs::is_directory(folder, ec))
        return Fail(result, KPXSIGN_ERROR_NO_FOLDER, "the path is not a folder");

    std::string manifest, signature;
    switch (ReadSmallFile(folder / KPXSIGN_MANIFEST_NAME, kManifestLimit, manifest)) {
    case ReadResult::Ok: break;
    case ReadResult::Missing: return Fail(result, KPXSIGN_ERROR_NOT_SIGNED, "the folder has no manifest");
    case ReadResult::TooLarge: return Fail(result, KPXSIGN_ERROR_MANIFEST, "the manifest is too large");
    case ReadResult::Failed: return Fail(result, KPXSIGN_ERROR_IO, "the manifest cannot be read");
    }
    switch (ReadSmallFile(folder / KPXSIGN_SIGNATURE_NAME, kSignatureLimit, signature)) {
    case ReadResult::Ok: break;
    case ReadResult::Missing: return Fail(result, KPXSIGN_ERROR_NOT_SIGNED, "the folder has no signature");
    case ReadResult::TooLarge: return Fail(result, KPXSIGN_ERROR_SIGNATURE, "the signature file is too large");
    case ReadResult::Failed: return Fail(result, KPXSIGN_ERROR_IO, "the signature file cannot be read");
    }

    // The signature first: the manifest is only worth reading once it is known to be the signer's.
    CmsPtr cms(nullptr);
    X509_NAME* signer = nullptr;
    // The test relies on KPXSIGN_OK being zero. Fail has already filled the record, so the code is
    // just passed on.
    if (int32_t code = VerifySignature(manifest, signature, TrustAnchorFile(trustAnchorFile), result, &signer, cms))
        return code;
    if (int32_t code = VerifyContent(folder, manifest, requireCompleteManifest, result))
        return code;

    // With a null buffer OpenSSL allocates the string, which must go back through OPENSSL_free. If
    // that fails, the subject stays empty and the verification still succeeds.
    if (char* oneLine = X509_NAME_oneline(signer, nullptr, 0)) {
        tTexts.subject = oneLine;
        OPENSSL_free(oneLine);
    }
    tTexts.hasOrganization = LastAttribute(signer, NID_organizationName, tTexts.organization);
    tTexts.hasCountry = LastAttribute(signer, NID_countryName, tTexts.country);
    result->subject = tTexts.subject.c_str();
    result->organization = tTexts.hasOrganization ? tTexts.organization.c_str() : nullptr;
    result->country = tTexts.hasCountry ? tTexts.country.c_str() : nullptr;
    // Set only here, after both stages have passed; until then the record says not verified.
    result->status = 1;
    result->error = KPXSIGN_OK;
    return KPXSIGN_OK;
}

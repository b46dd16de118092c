#pragma once
// Package signatures of content folders.
//
// A signed folder holds, beside its content, two files:
//   "kpxsign.manifest"  the SHA-256 of every other file of the folder (sub-folders included):
//                       the line "KPXSign-Manifest 1", then one line per file, "<64 lowercase hex
//                       digits> <path>", the path relative to the folder with "/" between its
//                       components, the lines in ascending byte order of the path, each ending
//                       with a line feed;
//   "kpxsign.p7s"       a detached CMS signature (DER) over the exact bytes of the manifest, made
//                       by one signer.
// A folder verifies when the signature is valid, the signer's certificate chains to one of the
// trust anchors, and every listed file exists as a regular file with the listed hash. Symbolic
// links and other special files in the folder make it fail.
//
// Trust anchors. There is no built-in key: the anchors are the certificates (PEM) in the file
// named by the environment variable HV_KPXSIGN_TRUST_ANCHORS, or, when that is unset, by the
// build setting of the same name. With neither, nothing verifies.

#include <cstddef>
#include <cstdint>

extern "C" {

#define KPXSIGN_MANIFEST_NAME "kpxsign.manifest"
#define KPXSIGN_SIGNATURE_NAME "kpxsign.p7s"
#define KPXSIGN_TRUST_ANCHORS_VARIABLE "HV_KPXSIGN_TRUST_ANCHORS"

/// What KPXSign_verify returns.
enum KPXSignError : int32_t {
    KPXSIGN_OK = 0,
    KPXSIGN_ERROR_ARGUMENT = 1,       ///< null path or record, or unknown flags
    KPXSIGN_ERROR_NO_FOLDER = 2,      ///< the path is not a folder
    KPXSIGN_ERROR_NOT_SIGNED = 3,     ///< the manifest or the signature file is missing
    KPXSIGN_ERROR_TRUST_ANCHORS = 4,  ///< no trust anchors configured, or they cannot be read
    KPXSIGN_ERROR_SIGNATURE = 5,      ///< the signature is damaged, invalid or not by a trusted signer
    KPXSIGN_ERROR_MANIFEST = 6,       ///< the manifest is damaged
    KPXSIGN_ERROR_CONTENT = 7,        ///< a file is missing, changed, unlisted or not a regular file
    KPXSIGN_ERROR_IO = 8,             ///< a file could not be read
};

/// The result record (56 bytes). The caller clears it before the call. The texts belong to the
/// library: they stay valid until the next KPXSign_verify call on the same thread.
struct KPXSignResult {
    /// The signer certificate's subject in the one-line form ("/C=…/O=…/CN=…"), for display. The
    /// form does not escape "/" inside values: read the fields below to identify the signer.
    const char* subject;
    /// The subject's organisation (its last organizationName attribute), UTF-8; null when there is
    /// none or when its value cannot be represented as text (an embedded NUL).
    const char* organization;
    /// The subject's country (its last countryName attribute), likewise.
    const char* country;
    /// Why the folder did not verify; null on success.
    const char* failure;
    /// Non-zero when the folder verified.
    uint32_t status;
    /// The same code as the return value.
    int32_t error;
    /// Files checked against the manifest.
    uint64_t fileCount;
    uint64_t reserved;
};

/// Verifies the folder at `folderPath` (UTF-8). `trustAnchorFile` overrides the trust anchor
/// setting when not null; `flags` must be 0. With `requireCompleteManifest`, a file of the folder
/// that the manifest does not list also makes the check fail. Returns KPXSIGN_OK and fills the
/// record (status non-zero, subject set) when the folder verifies.
int32_t KPXSign_verify(const char* folderPath, const char* trustAnchorFile, uint32_t flags, KPXSignResult* result,
                       bool requireCompleteManifest);

} // extern "C"

static_assert(sizeof(KPXSignResult) == 56, "the result record is 56 bytes");
static_assert(offsetof(KPXSignResult, subject) == 0 && offsetof(KPXSignResult, status) == 32,
              "callers read the subject at 0 and the status at 32");

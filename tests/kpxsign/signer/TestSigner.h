#pragma once
// A signing tool for tests: makes certificates on the spot and signs folders the way the maker's
// packaging does (a manifest of SHA-256 hashes, a detached CMS signature over it). Nothing here is
// a fixed key: every test makes its own.

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace hvtest::signing {

/// Subject attributes in order, by their short names ("C", "O", "OU", "CN"). Values are UTF-8 and
/// may hold any byte, a NUL included.
using Subject = std::vector<std::pair<std::string, std::string>>;

/// A key pair with its certificate.
class Identity {
public:
    /// A self-signed certificate authority.
    static Identity MakeRoot(const Subject& subject);
    /// A certificate issued by `issuer`; `isCA` lets it issue further certificates.
    static Identity MakeIssued(const Identity& issuer, const Subject& subject, bool isCA = false);

    Identity(Identity&&) noexcept;
    Identity& operator=(Identity&&) noexcept;
    ~Identity();

    /// The certificate in PEM form.
    std::string CertificatePem() const;
    /// Writes the certificates of all `identities`, PEM, into one file (a trust anchor file).
    static void WritePem(const std::filesystem::path& file, const std::vector<const Identity*>& identities);

    struct Impl;
    const Impl& impl() const { return *impl_; }

private:
    Identity();
    std::unique_ptr<Impl> impl_;
};

/// The manifest text of the folder as it is now (every regular file but the manifest and the
/// signature file).
std::string MakeManifest(const std::filesystem::path& folder);
/// Signs `manifest` as the folder's manifest: writes it and the detached signature by `signer`,
/// with the certificates of `chain` included for the verifier.
void WriteSignature(const std::filesystem::path& folder, const std::string& manifest, const Identity& signer,
                    const std::vector<const Identity*>& chain = {});
/// MakeManifest and WriteSignature together.
void SignFolder(const std::filesystem::path& folder, const Identity& signer,
                const std::vector<const Identity*>& chain = {});

} // namespace hvtest::signing

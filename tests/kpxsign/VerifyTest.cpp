/*
 * Signs a small temporary folder, alters the content, manifest, signature, signer or trust
 * anchors, and checks which result code and which result fields KPXSign_verify gives back. The
 * fixture builds the signed folder before each test and keeps one root and one signer for that
 * test, so the folder can be rebuilt or signed again under the same anchors. Verify fills the
 * shared result, which the checks then read along with the returned code. The last test works
 * without the fixture and covers arguments and folders that are refused early.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "TempFolders.h"
#include "TestSigner.h"
#include "WatchedFifo.h"
#include "kpxsign/KPXSignLib.h"

namespace fs = std::filesystem;
using hvtest::signing::Identity;
using hvtest::signing::Subject;

namespace {

// The order of the attributes matters: the one-line subject expected below lists them in this same
// order.
const Subject kMaker = {{"C", "US"}, {"O", "Example Makers"}, {"CN", "Content Signing"}};

class SignedFolder : public ::testing::Test {
protected:
    // The framework runs this before each test, and some tests call it again to get a fresh signed
    // folder. The identities are members and stay the same across such calls, so the anchors file
    // is rewritten with the same root.
    void SetUp() override
    {
        content = temp.Path() / "content";
        hvtest::WriteFile(content / "vdictionary_HV_fr_FR.dat", "bonjour");
        hvtest::WriteFile(content / "help" / "index.txt", "aide");
        hvtest::WriteFile(content / "empty.txt", "");
        anchors = temp.Path() / "anchors.pem";
        Identity::WritePem(anchors, {&root});
        hvtest::signing::SignFolder(content, signer, {});
    }

    // Clears the result first, so that a check cannot pass on fields left by an earlier call.
    // Without an anchor file it uses the one written by SetUp.
    int32_t Verify(bool requireComplete = true, const fs::path* anchorFile = nullptr)
    {
        result = KPXSignResult{};
        const fs::path& file = anchorFile ? *anchorFile : anchors;
        return KPXSign_verify(content.c_str(), file.c_str(), 0, &result, requireComplete);
    }
    // The failure text is null after a success, and a std::string must not be built from a null
    // pointer.
    std::string Failure() const { return result.failure ? result.failure : ""; }

    hvtest::TempDir temp;
    fs::path content, anchors;
    // Must stay declared before signer, whose initializer issues a certificate from it; members
    // are initialized in the order of declaration.
    Identity root = Identity::MakeRoot({{"C", "US"}, {"O", "Example Makers"}, {"CN", "Root"}});
    Identity signer = Identity::MakeIssued(root, kMaker);
    KPXSignResult result{};
};

} // namespace

TEST_F(SignedFolder, VerifiesAndGivesTheSigner)
{
    ASSERT_EQ(Verify(), KPXSIGN_OK) << Failure();
    EXPECT_NE(result.status, 0u);
    ASSERT_NE(result.subject, nullptr);
    EXPECT_STREQ(result.subject, "/C=US/O=Example Makers/CN=Content Signing");
    EXPECT_STREQ(result.organization, "Example Makers");
    EXPECT_STREQ(result.country, "US");
    EXPECT_EQ(result.failure, nullptr);
    // Counts the three content files; the manifest and the signature are not included.
    EXPECT_EQ(result.fileCount, 3u);
}

TEST_F(SignedFolder, ChangedAddedOrRemovedFilesFail)
{
    struct Case {
        const char* what;
        void (*change)(const fs::path& content);
        const char* reason;
    };
    // The last column is a piece of the failure text, which tells apart cases that would all fail
    // anyway.
    const Case cases[] = {
        {"changed", [](const fs::path& c) { hvtest::WriteFile(c / "help" / "index.txt", "aidE"); }, "changed"},
        {"emptied", [](const fs::path& c) { hvtest::WriteFile(c / "vdictionary_HV_fr_FR.dat", ""); }, "changed"},
        {"removed", [](const fs::path& c) { fs::remove(c / "empty.txt"); }, "missing"},
        {"added", [](const fs::path& c) { hvtest::WriteFile(c / "extra.dat", "x"); }, "not listed"},
        {"added deep", [](const fs::path& c) { hvtest::WriteFile(c / "help" / "more" / "x.txt", "x"); }, "not listed"},
        {"symlink", [](const fs::path& c) { fs::create_symlink("empty.txt", c / "link"); }, "symbolic link"},
        {"manifest gone", [](const fs::path& c) { fs::remove(c / KPXSIGN_MANIFEST_NAME); }, "no manifest"},
        {"signature gone", [](const fs::path& c) { fs::remove(c / KPXSIGN_SIGNATURE_NAME); }, "no signature"},
    };
    for (const Case& c : cases) {
        // Repeats the framework's own call on the first pass. On later passes it is needed,
        // because the previous one ended by deleting the folder.
        SetUp();
        c.change(content);
        EXPECT_NE(Verify(), KPXSIGN_OK) << c.what;
        EXPECT_EQ(result.status, 0u) << c.what;
        EXPECT_EQ(result.subject, nullptr) << c.what;
        EXPECT_NE(Failure().find(c.reason), std::string::npos) << c.what << ": " << Failure();
        // Without this, a file or link added by one case would still be there when the next case
        // signs the folder.
        fs::remove_all(content);
    }
}

// A FIFO where the manifest, the signature, a file of the folder or the trust anchors are
// expected would block an ordinary open for ever: it is refused without waiting on it.
TEST_F(SignedFolder, SpecialFilesAreRefusedWithoutWaiting)
{
    for (const char* name : {KPXSIGN_MANIFEST_NAME, KPXSIGN_SIGNATURE_NAME, "empty.txt"}) {
        // The regular file has to go first, since the FIFO takes over its name.
        fs::remove(content / name);
        {
            // The inner scope destroys the FIFO object before the folder is deleted and built
            // again.
            hvtest::WatchedFifo fifo(content / name);
            EXPECT_NE(Verify(), KPXSIGN_OK) << name;
            EXPECT_EQ(result.status, 0u) << name;
            EXPECT_FALSE(fifo.WasOpened()) << name;
        }
        fs::remove_all(content);
        SetUp();
    }
    hvtest::WatchedFifo anchorFifo(temp.Path() / "fifo.pem");
    // The folder was rebuilt at the end of the loop, so only the anchors can cause this failure;
    // the plain Verify below confirms it.
    EXPECT_EQ(Verify(true, &anchorFifo.Path()), KPXSIGN_ERROR_TRUST_ANCHORS);
    EXPECT_FALSE(anchorFifo.WasOpened());
    EXPECT_EQ(Verify(), KPXSIGN_OK);
}

TEST_F(SignedFolder, UnlistedFilesPassOnlyWhenTheManifestNeedNotBeComplete)
{
    hvtest::WriteFile(content / "notes.txt", "added later");
    // The same folder is judged twice, so the flag alone decides between a content error and
    // success.
    EXPECT_EQ(Verify(true), KPXSIGN_ERROR_CONTENT);
    EXPECT_EQ(Verify(false), KPXSIGN_OK) << Failure();
}

TEST_F(SignedFolder, EditedManifestBreaksTheSignature)
{
    std::string manifest = hvtest::ReadFile(content / KPXSIGN_MANIFEST_NAME);
    // The new line has a hash of the right length, but it names a file that does not exist and
    // sorts before the vdictionary entry. Expecting a signature error, and not a manifest or
    // content error, pins down that the signature is judged first.
    manifest += std::string(64, '0') + " planted.txt\n";
    hvtest::WriteFile(content / KPXSIGN_MANIFEST_NAME, manifest);
    EXPECT_EQ(Verify(), KPXSIGN_ERROR_SIGNATURE);
}

TEST_F(SignedFolder, UntrustedSignersFail)
{
    // A stranger's self-made authority, with the maker's name copied into every field.
    Identity strangerRoot = Identity::MakeRoot({{"C", "US"}, {"O", "Example Makers"}, {"CN", "Root"}});
    Identity stranger = Identity::MakeIssued(strangerRoot, kMaker);
    // The stranger's root travels with the signature. Its subject equals that of the trusted root
    // but its key differs, so the match must not rest on names.
    hvtest::signing::SignFolder(content, stranger, {&strangerRoot});
    EXPECT_EQ(Verify(), KPXSIGN_ERROR_SIGNATURE);
    EXPECT_NE(Failure().find("Verify error: self-signed certificate in certificate chain"), std::string::npos) << Failure();

    // A signer certified by an ordinary (non-authority) certificate of the trusted root.
    Identity leaf = Identity::MakeIssued(root, {{"O", "Example Makers"}, {"CN", "leaf"}});
    // The leaf was issued without the final true that the intermediate below gets, so it may not
    // certify others even though the trusted root issued it.
    Identity underLeaf = Identity::MakeIssued(leaf, kMaker);
    hvtest::signing::SignFolder(content, underLeaf, {&leaf});
    EXPECT_EQ(Verify(), KPXSIGN_ERROR_SIGNATURE);
    EXPECT_NE(Failure().find("invalid CA certificate"), std::string::npos) << Failure();

    // A chain through a real intermediate authority is fine.
    Identity intermediate = Identity::MakeIssued(root, {{"O", "Example Makers"}, {"CN", "Intermediate"}}, true);
    Identity signed2 = Identity::MakeIssued(intermediate, kMaker);
    hvtest::signing::SignFolder(content, signed2, {&intermediate});
    EXPECT_EQ(Verify(), KPXSIGN_OK) << Failure();
}

TEST_F(SignedFolder, TrustAnchorsComeFromTheSetting)
{
    const char* old = std::getenv(KPXSIGN_TRUST_ANCHORS_VARIABLE);
    // Copies the value, because changing the environment may invalidate the pointer from getenv.
    // The optional keeps an unset variable apart from one set to an empty string.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::unsetenv(KPXSIGN_TRUST_ANCHORS_VARIABLE);
    result = KPXSignResult{};
    // A null anchor file makes the call fall back on the environment variable, which is unset
    // here.
    EXPECT_EQ(KPXSign_verify(content.c_str(), nullptr, 0, &result, true), KPXSIGN_ERROR_TRUST_ANCHORS);

    ::setenv(KPXSIGN_TRUST_ANCHORS_VARIABLE, anchors.c_str(), 1);
    result = KPXSignResult{};
    EXPECT_EQ(KPXSign_verify(content.c_str(), nullptr, 0, &result, true), KPXSIGN_OK) << Failure();

    const fs::path other = temp.Path() / "other.pem";
    Identity otherRoot = Identity::MakeRoot({{"CN", "Other"}});
    Identity::WritePem(other, {&otherRoot});
    ::setenv(KPXSIGN_TRUST_ANCHORS_VARIABLE, other.c_str(), 1);
    result = KPXSignResult{};
    // The anchors file itself is readable this time, but the signer does not chain to its root, so
    // the error is about the signature and not the anchors.
    EXPECT_EQ(KPXSign_verify(content.c_str(), nullptr, 0, &result, true), KPXSIGN_ERROR_SIGNATURE);
    // Puts the environment back for later tests. The checks above are EXPECTs, which do not leave
    // the test, so a failed one still gets here.
    if (saved)
        ::setenv(KPXSIGN_TRUST_ANCHORS_VARIABLE, saved->c_str(), 1);
    else
        ::unsetenv(KPXSIGN_TRUST_ANCHORS_VARIABLE);

    const fs::path missing = temp.Path() / "missing.pem";
    EXPECT_EQ(Verify(true, &missing), KPXSIGN_ERROR_TRUST_ANCHORS);
    const fs::path garbage = hvtest::WriteFile(temp.Path() / "garbage.pem", "not a certificate");
    EXPECT_EQ(Verify(true, &garbage), KPXSIGN_ERROR_TRUST_ANCHORS);
}

TEST_F(SignedFolder, DamagedSignedManifestsAreRejected)
{
    // 64 lower-case hex digits make a well-formed hash, so each line built from it is wrong only
    // in the way its case names; substr(1) leaves 63.
    const std::string hash = std::string(64, 'a');
    struct Case {
        const char* what;
        std::string manifest;
    };
    const Case cases[] = {
        {"no header", hash + " a.txt\n"},
        {"wrong version", "KPXSign-Manifest 2\n"},
        {"upper-case hex", "KPXSign-Manifest 1\n" + std::string(64, 'A') + " a.txt\n"},
        {"short hash", "KPXSign-Manifest 1\n" + hash.substr(1) + " a.txt\n"},
        {"no line end", "KPXSign-Manifest 1\n" + hash + " a.txt"},
        {"parent folder", "KPXSign-Manifest 1\n" + hash + " ../outside.txt\n"},
        {"absolute path", "KPXSign-Manifest 1\n" + hash + " /etc/passwd\n"},
        {"doubled slash", "KPXSign-Manifest 1\n" + hash + " help//index.txt\n"},
        {"carriage return", "KPXSign-Manifest 1\n" + hash + " a.txt\r\n"},
        {"unsorted", "KPXSign-Manifest 1\n" + hash + " b.txt\n" + hash + " a.txt\n"},
        {"repeated", "KPXSign-Manifest 1\n" + hash + " a.txt\n" + hash + " a.txt\n"},
        {"lists itself", "KPXSign-Manifest 1\n" + hash + " kpxsign.manifest\n"},
    };
    for (const Case& c : cases) {
        // Signs the damaged text itself, so the signature holds and the manifest parser is
        // reached. Editing the manifest alone would end in a signature error, as in
        // EditedManifestBreaksTheSignature.
        hvtest::signing::WriteSignature(content, c.manifest, signer);
        EXPECT_EQ(Verify(), KPXSIGN_ERROR_MANIFEST) << c.what << ": " << Failure();
    }
}

TEST_F(SignedFolder, DamagedSignatureFileIsRejected)
{
    // Kept in memory so that the second case starts from the whole signature and not from the
    // halved file.
    std::string signature = hvtest::ReadFile(content / KPXSIGN_SIGNATURE_NAME);
    hvtest::WriteFile(content / KPXSIGN_SIGNATURE_NAME, signature.substr(0, signature.size() / 2));
    EXPECT_EQ(Verify(), KPXSIGN_ERROR_SIGNATURE);
    // The complete signature is still at the front, so this checks that bytes after its end are
    // refused too.
    hvtest::WriteFile(content / KPXSIGN_SIGNATURE_NAME, signature + "trailing");
    EXPECT_EQ(Verify(), KPXSIGN_ERROR_SIGNATURE);
    // An empty file counts as a bad signature, unlike a removed one, which is reported as "no
    // signature".
    hvtest::WriteFile(content / KPXSIGN_SIGNATURE_NAME, "");
    EXPECT_EQ(Verify(), KPXSIGN_ERROR_SIGNATURE);
}

TEST_F(SignedFolder, SubjectAttributesAreReadByType)
{
    struct Case {
        const char* what;
        Subject subject;
        const char* organization; // null: none readable
        const char* country;
    };
    // The embedded NUL needs the explicit length: 14 characters, the NUL and 4 more make 19, while
    // a plain literal would stop at 14 and give an ordinary name. Such a value is reported as null
    // and not cut short.
    const Case cases[] = {
        // The one-line text of this subject reads "/O=Evil/CN=x/O=Example Makers", but no
        // organisation attribute holds "Example Makers".
        {"slash inside a value", {{"O", "Evil"}, {"CN", "x/O=Example Makers"}}, "Evil", nullptr},
        {"last attribute wins", {{"O", "First"}, {"C", "GB"}, {"O", "Second"}, {"C", "US"}}, "Second", "US"},
        {"embedded NUL", {{"O", std::string("Example Makers\0Fake", 19)}, {"C", "US"}}, nullptr, "US"},
        {"unit is not the organisation", {{"OU", "Example Makers"}, {"C", "US"}}, nullptr, "US"},
    };
    for (const Case& c : cases) {
        Identity s = Identity::MakeIssued(root, c.subject);
        hvtest::signing::SignFolder(content, s);
        // Stops at a failure, because the subject fields checked below are only filled in by a
        // successful call.
        ASSERT_EQ(Verify(), KPXSIGN_OK) << c.what << ": " << Failure();
        if (c.organization)
            EXPECT_STREQ(result.organization, c.organization) << c.what;
        else
            EXPECT_EQ(result.organization, nullptr) << c.what;
        if (c.country)
            EXPECT_STREQ(result.country, c.country) << c.what;
        else
            EXPECT_EQ(result.country, nullptr) << c.what;
    }
}

// The anchors argument is null throughout and the environment variable is left as it is, so the
// folder errors expected here must be found before any anchors are loaded.
TEST(KPXSignVerify, BadArguments)
{
    hvtest::TempDir temp;
    KPXSignResult result{};
    EXPECT_EQ(KPXSign_verify(temp.Path().c_str(), nullptr, 0, nullptr, true), KPXSIGN_ERROR_ARGUMENT);
    EXPECT_EQ(KPXSign_verify(nullptr, nullptr, 0, &result, true), KPXSIGN_ERROR_ARGUMENT);
    // The third argument has to be zero; another value is refused before the folder is looked at.
    EXPECT_EQ(KPXSign_verify(temp.Path().c_str(), nullptr, 1, &result, true), KPXSIGN_ERROR_ARGUMENT);
    EXPECT_EQ(KPXSign_verify((temp.Path() / "nowhere").c_str(), nullptr, 0, &result, true), KPXSIGN_ERROR_NO_FOLDER);
    // A path that exists but is a regular file gives the same error as a missing folder.
    const std::string file = hvtest::WriteFile(temp.Path() / "file", "x");
    EXPECT_EQ(KPXSign_verify(file.c_str(), nullptr, 0, &result, true), KPXSIGN_ERROR_NO_FOLDER);
    // The folder exists but holds only the file written above, with neither manifest nor
    // signature.
    EXPECT_EQ(KPXSign_verify(temp.Path().c_str(), nullptr, 0, &result, true), KPXSIGN_ERROR_NOT_SIGNED);
    EXPECT_EQ(result.status, 0u);
}

// The input is written as "kpxsign.manifest" of a folder holding "a.txt" and "sub/b.txt", with a
// signature over it by a signer whose root is the only trust anchor; the folder is then verified
// with every file required to be listed.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "TestSigner.h"
#include "kpxsign/KPXSignLib.h"

namespace {

namespace fs = std::filesystem;
using hvtest::signing::Identity;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void Write(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

struct SignedFolder {
    SignedFolder()
        : root(Identity::MakeRoot({{"C", "US"}, {"O", "Fuzz Makers"}, {"CN", "Root"}})),
          signer(Identity::MakeIssued(root, {{"C", "US"}, {"O", "Fuzz Makers"}, {"CN", "Content Signing"}}))
    {
        std::string pattern = "/tmp/hv-fuzz-kpxsign-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        content = folder / "content";
        Write(content / "a.txt", "a\n");
        Write(content / "sub" / "b.txt", "bb\n");
        anchors = folder / "anchors.pem";
        Identity::WritePem(anchors, {&root});
        own = hvtest::signing::MakeManifest(content);
    }
    ~SignedFolder()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    Identity root, signer;
    fs::path folder, content, anchors;
    std::string own;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SignedFolder signedFolder;
    const std::string manifest(reinterpret_cast<const char*>(data), size);
    hvtest::signing::WriteSignature(signedFolder.content, manifest, signedFolder.signer);
    KPXSignResult result{};
    const int32_t error =
        KPXSign_verify(signedFolder.content.c_str(), signedFolder.anchors.c_str(), 0, &result, true);
    Check(error == result.error);
    if (error == KPXSIGN_OK) {
        Check(result.status != 0 && result.subject && !result.failure && result.fileCount == 2);
        Check(manifest == signedFolder.own);
    } else {
        Check(result.status == 0 && result.failure && std::strlen(result.failure) > 0);
        // The signature holds whatever the manifest says: only the manifest or the files fail.
        Check(error == KPXSIGN_ERROR_MANIFEST || error == KPXSIGN_ERROR_CONTENT);
    }
    return 0;
}

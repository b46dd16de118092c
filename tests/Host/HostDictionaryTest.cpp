// hvhost loads the dictionary of the user's language only when its folder carries the maker's
// signature; otherwise it says so and stays in English.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Diagnostics/FolderSignature.h"
#include "TempFolders.h"
#include "TestSigner.h"
#include "kpxsign/KPXSignLib.h"
#include "zvcore/UTF16String.h"
#include "zvcore/config/ProductCode.h"

namespace fs = std::filesystem;
using hvtest::signing::Identity;

namespace {

// A German dictionary installed, the user's locale German, trust anchors of the test's own.
class HostDictionary : public hvtest::IsolatedFolders {
protected:
    // Everything the host needs has to be in place before it starts: the locale, the dictionary
    // and the environment variable, which the child process inherits.
    void SetUp() override
    {
        hvtest::IsolatedFolders::SetUp();
        hvtest::WriteFile(PrefsDir() / "locale.txt", "de_DE");
        folder = AppDir() / "Resources" / "dict" / "de_DE";
        fs::create_directories(folder);
        // The product code is part of the file name and is asked for at run time, so the copy
        // keeps to the name the code gives. It is UTF-16 and has to be converted for the path.
        fs::copy_file(hvtest::DataDir() / "dictionaries" / "startup_de_DE.dat",
                      folder / ("vdictionary_" + zvcore::UTF16to8(zvcore::config::GetProductCode()) + "_de_DE.dat"));
        // Copied into a string because the pointer from getenv may not survive the setenv below.
        // An empty optional means the variable was not set, which differs from set to an empty
        // text.
        if (const char* old = std::getenv(KPXSIGN_TRUST_ANCHORS_VARIABLE))
            savedAnchors = old;
        Identity::WritePem(TempFolder() / "anchors.pem", {&root});
        ::setenv(KPXSIGN_TRUST_ANCHORS_VARIABLE, (TempFolder() / "anchors.pem").c_str(), 1);
    }
    void TearDown() override
    {
        // The variable belongs to the whole test process, so a value left behind would reach the
        // tests that run later.
        if (savedAnchors)
            ::setenv(KPXSIGN_TRUST_ANCHORS_VARIABLE, savedAnchors->c_str(), 1);
        else
            ::unsetenv(KPXSIGN_TRUST_ANCHORS_VARIABLE);
        hvtest::IsolatedFolders::TearDown();
    }

    // What hvhost wrote to standard error, start-up progress and its trace lines included.
    std::string RunForErrors(int& status) const
    {
        // The order of the redirections matters: standard error first goes to the pipe, then
        // standard output is thrown away. The other way round both would be lost.
        const std::string command = std::string("'") + HVHOST_PATH + "' --prefs '" + PrefsDir().string() +
                                    "' --trace HvLog.Startup 2>&1 >/dev/null";
        std::string errors;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe)
            return errors;
        char buffer[4096];
        // Reads until the host closes its end, so it cannot get stuck on a full pipe, and pclose
        // then collects the exit status.
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            errors.append(buffer, n);
        const int raw = ::pclose(pipe);
        // An exit code lies between 0 and 255, so -1 stands clearly for a host that was ended by a
        // signal.
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return errors;
    }

    // Made anew for each test, before SetUp writes it to the anchors file.
    Identity root = Identity::MakeRoot({{"CN", "Test Root"}});
    fs::path folder;
    std::optional<std::string> savedAnchors;
};

} // namespace

TEST_F(HostDictionary, ASignedDictionaryGivesTheStartUpInTheUsersLanguage)
{
    // The certificate is issued by the root in the anchors file and carries the maker's own
    // country and company.
    const Identity maker = Identity::MakeIssued(
        root, {{"C", std::string(kpxsign::MakerCountryCode2())}, {"O", std::string(kpxsign::MakerCompanyName())}});
    // Signed after SetUp has put the dictionary in the folder, so that the signature covers it.
    hvtest::signing::SignFolder(folder, maker);
    int status = -1;
    const std::string errors = RunForErrors(status);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_NE(errors.find("Loading localized Hv dictionary completed."), std::string::npos) << errors;
    // The escaped bytes are the UTF-8 form of the a with two dots, so this also checks that the
    // German text arrives in the right encoding.
    EXPECT_NE(errors.find("hvhost: starting Audioger\xc3\xa4t"), std::string::npos) << errors;
    EXPECT_NE(errors.find("hvhost: starting XMP-System"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Unable to load"), std::string::npos) << errors;
}

// Unsigned, signed by somebody else, or changed after signing: English, and a line that says why.
TEST_F(HostDictionary, AnUntrustedDictionaryLeavesTheTextsInEnglishAndSaysSo)
{
    // Issued by the same root as the maker's certificate in the test above, so the refusal has to
    // rest on the name in it and not on an unknown root.
    const Identity stranger = Identity::MakeIssued(root, {{"C", "XX"}, {"O", "Somebody Else"}});
    // Step 0 runs with the folder unsigned, step 1 after the stranger has signed it. Both must
    // give the same message.
    for (int step = 0; step < 2; ++step) {
        if (step == 1)
            hvtest::signing::SignFolder(folder, stranger);
        int status = -1;
        const std::string errors = RunForErrors(status);
        // A refused dictionary does not stop the host: it still starts and ends with 0.
        EXPECT_EQ(status, 0) << errors;
        EXPECT_NE(errors.find("hvhost: the de_DE dictionary does not carry the maker's valid signature; the texts "
                              "stay in English"),
                  std::string::npos)
            << errors;
        EXPECT_NE(errors.find("hvhost: starting Audio Device"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("Audioger"), std::string::npos) << errors;
    }
}

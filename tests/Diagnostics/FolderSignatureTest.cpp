/*
 * Signs a small content folder with certificates made on the spot and compares the answers of the
 * folder verifier, the maker identity test and two console commands with what is expected. The
 * fixture writes a root certificate to a PEM file and points the trust anchor environment variable
 * at it, so a signer issued by that root leads back to an accepted anchor. SignedBy then issues a
 * signer for a given subject, signs the folder and returns the verdict. A derived fixture starts
 * the console on top of this and reads the same verdicts as text.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "Diagnostics/FolderSignature.h"
#include "Diagnostics/SigningConsoleCommands.h"
#include "TempFolders.h"
#include "TestSigner.h"
#include "kpxsign/KPXSignLib.h"
#include "zvcore/UTF16Streams.h"
#include "zvcore/console/Console.h"

namespace fs = std::filesystem;
using hvtest::signing::Identity;
using hvtest::signing::Subject;
using kpxsign::VerifyFolderSignature;

namespace {

std::string Company() { return std::string(kpxsign::MakerCompanyName()); }
std::string Country() { return std::string(kpxsign::MakerCountryCode2()); }

std::string Upper(std::string s)
{
    // toupper takes an int and is undefined for negative values other than EOF, so a byte above
    // 127 has to pass through unsigned char first.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

zvcore::filesupport::Dir AsDir(const fs::path& p) { return zvcore::filesupport::Dir(zvcore::UTF8to16(p.string())); }

// A content folder and a trust anchor setting that names this test's own root.
class MakerSignedFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Read before the variable is overwritten. A null result leaves saved_ empty, which lets
        // TearDown tell a variable that was not set from one set to an empty text.
        if (const char* old = std::getenv(KPXSIGN_TRUST_ANCHORS_VARIABLE))
            saved_ = old;
        content = temp.Path() / "fr_FR";
        hvtest::WriteFile(content / "vdictionary_HV_fr_FR.dat", "bonjour");
        const fs::path anchors = temp.Path() / "anchors.pem";
        // The file names the fixture's root and no other, so a signer from a different root finds
        // no anchor. setenv copies its arguments, so the local path may go when SetUp returns.
        Identity::WritePem(anchors, {&root});
        ::setenv(KPXSIGN_TRUST_ANCHORS_VARIABLE, anchors.c_str(), 1);
    }
    void TearDown() override
    {
        // The environment belongs to the whole process; without this step the tests that run later
        // would still look for this test's anchor file.
        if (saved_)
            ::setenv(KPXSIGN_TRUST_ANCHORS_VARIABLE, saved_->c_str(), 1);
        else
            ::unsetenv(KPXSIGN_TRUST_ANCHORS_VARIABLE);
    }

    // Issues a new signer for each call and signs the folder as it is at that moment. The
    // signature stays in place afterwards, so a test can change the content and verify again
    // without signing.
    bool SignedBy(const Subject& subject)
    {
        Identity signer = Identity::MakeIssued(root, subject);
        hvtest::signing::SignFolder(content, signer);
        return VerifyFolderSignature(AsDir(content));
    }

    hvtest::TempDir temp;
    fs::path content;
    Identity root = Identity::MakeRoot({{"CN", "Test Root"}});

private:
    // Empty when the variable was not set before the test.
    std::optional<std::string> saved_;
};

} // namespace

TEST_F(MakerSignedFolder, SignedByTheMakerPasses)
{
    EXPECT_TRUE(SignedBy({{"C", Country()}, {"O", Company()}, {"CN", "Content"}}));
}

TEST_F(MakerSignedFolder, SubjectsThatOnlyLookLikeTheMakerFail)
{
    struct Case {
        const char* what;
        Subject subject;
        bool passes;
    };
    // The first row shows that the company is compared without regard to case; the rest come close
    // in one respect each. The CN with "/O=" and "/C=" inside would look like real fields if the
    // subject were flattened to one line and searched. The NUL row builds its zero byte with
    // std::string(1, '\0'), so a comparison that stops at the zero would see just the company.
    const Case cases[] = {
        {"company in capitals", {{"O", Upper(Company())}, {"C", Country()}}, true},
        {"company followed by more words", {{"O", Company() + " Fake Ltd"}, {"C", Country()}}, false},
        {"quote and more words around it", {{"O", "\"" + Upper(Company()) + "\" Holdings"}, {"C", Country()}}, false},
        {"letter before the company", {{"O", "X" + Company()}, {"C", Country()}}, false},
        {"maker named inside another field",
         {{"O", "Evil Corp"}, {"CN", "x/O=" + Company() + "/C=" + Country()}, {"C", Country()}},
         false},
        {"maker as unit only", {{"OU", Company()}, {"O", "Evil Corp"}, {"C", Country()}}, false},
        {"embedded NUL", {{"O", Company() + std::string(1, '\0') + " Fake"}, {"C", Country()}}, false},
        {"no country", {{"O", Company()}}, false},
        {"other country", {{"O", Company()}, {"C", "ZZ"}}, false},
        {"no organisation", {{"CN", Company()}, {"C", Country()}}, false},
    };
    // Each round signs the same folder anew. EXPECT_EQ lets the remaining rows run after a
    // mismatch, and the trace tells which row it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SignedBy(c.subject), c.passes);
    }
}

// Certificates made here can only carry two-letter countries (X.509 limits the attribute), so
// the other accepted forms are checked on the identity test itself.
TEST(MakerIdentity, CountryMayHaveBlanksAround)
{
    const std::string company = Company();
    const std::string two = Country(), three(kpxsign::MakerCountryCode3());
    struct Case {
        std::string country;
        bool passes;
    };
    // Blanks and tabs around the code are ignored, but what remains has to match one of the two
    // codes as a whole. If the short code were QQ, then QQ with two blanks behind it would pass,
    // while Q, XQQ and QQ with a dot would fail.
    const Case cases[] = {
        {two, true},           {two + "  ", true},      {"\t" + two + " ", true}, {three, true},
        {Upper(three), true},  {" " + three, true},     {two + three, false},     {two.substr(0, 1), false},
        {"", false},           {"X" + two, false},      {two + ".", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kpxsign::IsMakerIdentity(company.c_str(), c.country.c_str()), c.passes) << '"' << c.country << '"';
    // A null on either side answers false, even though the other argument is the right one.
    EXPECT_FALSE(kpxsign::IsMakerIdentity(nullptr, two.c_str()));
    EXPECT_FALSE(kpxsign::IsMakerIdentity(company.c_str(), nullptr));
}

TEST_F(MakerSignedFolder, ChangedContentOrAStrangerFails)
{
    const Subject maker = {{"C", Country()}, {"O", Company()}};
    // An assertion, because the refusal below proves something only if the folder was accepted
    // before the change.
    ASSERT_TRUE(SignedBy(maker));
    // Both words have seven letters, so the file keeps its size and the change shows in its bytes
    // alone.
    hvtest::WriteFile(content / "vdictionary_HV_fr_FR.dat", "bonsoir");
    EXPECT_FALSE(VerifyFolderSignature(AsDir(content)));

    // Signing again covers the changed text, which gives the added file its own accepted starting
    // point.
    ASSERT_TRUE(SignedBy(maker));
    hvtest::WriteFile(content / "extra.dat", "slipped in");
    EXPECT_FALSE(VerifyFolderSignature(AsDir(content)));

    // Has the same common name as the trusted root, and the signer below has the maker's full
    // subject, so neither name may be enough for acceptance.
    Identity strangerRoot = Identity::MakeRoot({{"CN", "Test Root"}});
    Identity stranger = Identity::MakeIssued(strangerRoot, maker);
    hvtest::signing::SignFolder(content, stranger, {&strangerRoot});
    EXPECT_FALSE(VerifyFolderSignature(AsDir(content)));
}

TEST_F(MakerSignedFolder, MissingFolderAndEmptyFolderFail)
{
    EXPECT_FALSE(VerifyFolderSignature(AsDir(temp.Path() / "nowhere")));
    EXPECT_FALSE(VerifyFolderSignature(zvcore::filesupport::Dir()));
    EXPECT_FALSE(VerifyFolderSignature(AsDir(content))); // not signed
}

namespace {

class SigningCommands : public MakerSignedFolder {
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the console, then the commands. TearDown runs the
        // other way round and ends the console before the environment is restored.
        MakerSignedFolder::SetUp();
        zvcore::console::Initialize();
        kpxsign::ConsoleCommands::RegisterCommands();
    }
    void TearDown() override
    {
        zvcore::console::Terminate();
        MakerSignedFolder::TearDown();
    }
    /// What the line writes; the registry reports a usage line as a failed command.
    static std::u16string Run(const std::u16string& line, bool done = true)
    {
        // The text is returned whether or not the command succeeded, so a caller that passes done
        // as false can still check the usage line.
        zvcore::oUTF16StringStream out;
        EXPECT_EQ(zvcore::console::CommandRegistry::ExecuteLine(line, out), done) << zvcore::UTF16to8(line);
        return out.Str();
    }
};

} // namespace

TEST_F(SigningCommands, AreRegisteredWithTheirHelpTexts)
{
    using zvcore::console::CommandRegistry;
    EXPECT_EQ(CommandRegistry::GetHelp(u"kpxsign.Verify"), u"kpxsign.Verify - Verifies if a path is signed");
    EXPECT_EQ(CommandRegistry::GetHelp(u"kpxsign.LanguageRequiresSigning"),
              u"kpxsign.LanguageRequiresSigning - Verifies if an ISO language code (e.g. \"en_US\" requires a "
              u"signature)");
}

TEST_F(SigningCommands, VerifyAnswers)
{
    EXPECT_EQ(Run(u"kpxsign.Verify", false), u"Usage: kpxsign.Verify /path/to/folder\r\n");
    const std::u16string path = zvcore::UTF8to16(content.string());
    // A folder without a signature is a valid question with the answer False, so the command
    // itself succeeds; leaving out the path is what makes it fail.
    EXPECT_EQ(Run(u"kpxsign.Verify " + path), u"False\r\n");
    ASSERT_TRUE(SignedBy({{"C", Country()}, {"O", Company()}}));
    EXPECT_EQ(Run(u"kpxsign.Verify " + path), u"True\r\n");
    EXPECT_EQ(Run(u"kpxsign.Verify " + path + u"/missing"), u"False\r\n");
}

TEST_F(SigningCommands, LanguageRequiresSigningAnswers)
{
    EXPECT_EQ(Run(u"kpxsign.LanguageRequiresSigning", false), u"Usage: kpxsign.LanguageRequiresSigning en_US\r\n");
    EXPECT_EQ(Run(u"kpxsign.LanguageRequiresSigning en_US"), u"False\r\n");
    EXPECT_EQ(Run(u"kpxsign.LanguageRequiresSigning fr_FR"), u"True\r\n");
    // A bare code without a region is answered like fr_FR and is not reported as an error.
    EXPECT_EQ(Run(u"kpxsign.LanguageRequiresSigning xx"), u"True\r\n");
}

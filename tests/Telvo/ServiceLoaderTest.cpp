/*
 * Drives the exported WrapperOrvaneVexli functions against a test service library and checks when
 * that library is loaded, what it is told and when it is stopped. The recorder travels to the
 * service as the host pointer, and the service writes its starts and stops back into it, so a test
 * can compare the wrapper's return code with what really arrived. The wrapper's functions take no
 * object, so a started service stays in place after the call; tests that start repeatedly stop it
 * and clear the recorded starts between rounds. The policy is a file below CommonDir that can
 * forbid a start.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ServiceFolders.h"
#include "WatchedFifo.h"

namespace fs = std::filesystem;
using namespace app::telvo;

namespace {

// All 32 bits set, which is -1 converted to unsigned. A start with mode 0 is bound by the policy
// too, as PolicyIsConsultedWhateverTheMode checks.
constexpr uint32_t kModeConsultPolicy = 0xFFFFFFFFu;

// Start supplies the fixed arguments, so a test names just the ones it varies.
// StartHandsTheServiceItsArgumentsInOrder repeats these constants as expected values, so both
// places have to change together.
class ServiceLoader : public hvtest::ServiceFolders {
protected:
    int32_t Start(const char* folder, uint32_t mode = kModeConsultPolicy, const char* family = "Fam",
                  const char* override = nullptr, const char* product = "HALVERN")
    {
        // Neighbouring arguments of one type differ in value (person and person2, 4 and 1), so two
        // that were swapped on the way would show in the recorder.
        return WrapperOrvaneVexliInitialize(family, product, "1.2", "345", "en_US", mode, &recorder,
                                            folder, override, 2, "person", "person2", &marker, 4, 1);
    }
    int32_t Start()
    {
        const std::string app = AppDir().string();
        return Start(app.c_str());
    }

    // Its address is what counts: it passes through as an opaque pointer and has to come back
    // unchanged in ServiceStart::p.
    int marker = 0;
};

TEST_F(ServiceLoader, StartHandsTheServiceItsArgumentsInOrder)
{
    InstallService();
    // Called ahead of the start, so the setting has to be kept and handed over before the service
    // initializes; the service copies it into the start record, where 1 is expected.
    WrapperOrvaneVexliEnableCrashDetection(true);
    // Two separators instead of one, to show that all of them go: a folder given as /x/app// has
    // to arrive as /x/app.
    const std::string folder = AppDir().string() + "//";
    ASSERT_EQ(Start(folder.c_str(), 7, "Fam", "Override"), kStartOk);

    ASSERT_EQ(recorder.starts.size(), 1u);
    const hvtest::ServiceStart& s = recorder.starts[0];
    EXPECT_EQ(s.family, "Fam");
    EXPECT_EQ(s.product, "HALVERN");
    EXPECT_EQ(s.version, "1.2");
    EXPECT_EQ(s.build, "345");
    EXPECT_EQ(s.language, "en_US");
    EXPECT_EQ(s.mode, 7u);
    EXPECT_EQ(s.host, &recorder);
    EXPECT_EQ(s.folder, zvcore::UTF8to16(AppDir().string())) << "trailing separators are dropped";
    EXPECT_EQ(s.familyText, "Override");
    EXPECT_EQ(s.a, 2);
    EXPECT_EQ(s.person, "person");
    EXPECT_EQ(s.secondPerson, "person2");
    EXPECT_EQ(s.p, &marker);
    EXPECT_EQ(s.b, 4);
    EXPECT_EQ(s.c, 1);
    // The test service begins with -1, 0 and false here, so 5, 0 and true prove that the
    // display-name call came before the start, with a null list.
    EXPECT_EQ(s.displayNameMode, 5);
    EXPECT_EQ(s.displayNameCount, 0u);
    EXPECT_TRUE(s.displayNamesNull);
    EXPECT_EQ(s.crashDetection, 1);
    EXPECT_NE(WrapperOrvaneVexliGetLogHandle(), nullptr);
}

// The override wins over the family, and the replacement is applied to whichever was chosen. With
// family Fam and override HalvernSuite25 the text becomes HalvernSuite26, while the family
// argument stays Fam.
TEST_F(ServiceLoader, FamilyTextIsTheOverrideOrTheFamilyWithTheEarlierOneReplaced)
{
    struct Case {
        const char* family;
        const char* override;
        const char* familyText;
    } cases[] = {
        {"Fam", nullptr, "Fam"},
        {"Fam", "Over", "Over"},
        {"HalvernSuite25", nullptr, "HalvernSuite26"},
        {"Fam", "HalvernSuite25", "HalvernSuite26"},
        {"HalvernSuite25x", nullptr, "HalvernSuite25x"}, // only the exact text is replaced
    };
    InstallService();
    const std::string app = AppDir().string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family + std::string(" / ") + (c.override ? c.override : "(none)"));
        // Starts pile up in the fixture's recorder, so the check for exactly one start needs an
        // empty list each round.
        recorder.starts.clear();
        ASSERT_EQ(Start(app.c_str(), kModeConsultPolicy, c.family, c.override), kStartOk);
        ASSERT_EQ(recorder.starts.size(), 1u);
        EXPECT_EQ(recorder.starts[0].family, c.family) << "the family given goes first, unchanged";
        EXPECT_EQ(recorder.starts[0].familyText, c.familyText);
        // Stops the service so that the next round is a fresh start and not a second one over a
        // running service.
        WrapperOrvaneVexliTerminate();
    }
}

TEST_F(ServiceLoader, MissingTextsAreReportedBeforeAnythingElse)
{
    InstallService();
    // Several arguments are wrong at once, the folder included, and the missing family is the one
    // reported. The next call has a family but no product, which shows that the product is checked
    // before the folder as well.
    EXPECT_EQ(WrapperOrvaneVexliInitialize(nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                           "\xff", nullptr, 0, nullptr, nullptr, nullptr, 0, 0),
              kStartNoFamily);
    EXPECT_EQ(Start("\xff", kModeConsultPolicy, "Fam", nullptr, nullptr), kStartNoProductName);
    // The byte 0xFF never occurs in UTF-8, so this folder cannot be converted to the UTF-16 text
    // the service takes.
    EXPECT_EQ(Start("/not/\xff/utf8"), kStartBadFolder);
    EXPECT_TRUE(recorder.starts.empty());
    EXPECT_EQ(WrapperOrvaneVexliGetLogHandle(), nullptr);
}

TEST_F(ServiceLoader, NoLibraryMeansTheLibraryCannotBeLoaded)
{
    EXPECT_EQ(Start(), kStartLibraryNotLoaded);
    EXPECT_EQ(WrapperOrvaneVexliGetLogHandle(), nullptr);
}

// All nine entry points are required, the four in kUncalledEntryPoints included, so a library that
// lacks just one of those is still refused.
TEST_F(ServiceLoader, ALibraryLackingAnyEntryPointIsNotUsed)
{
    const char* entryPoints[] = {kInitializeEntryPoint, kSetProductDisplayNameEntryPoint,
                                 kEnableCrashDetectionEntryPoint, kGetLogHandleEntryPoint,
                                 kTerminateEntryPoint, kUncalledEntryPoints[0], kUncalledEntryPoints[1],
                                 kUncalledEntryPoints[2], kUncalledEntryPoints[3]};
    for (const char* missing : entryPoints) {
        SCOPED_TRACE(missing);
        // The variant's name is built from the entry point's name, so each entry in the list needs
        // a library built to match.
        InstallService(std::string("without_") + missing);
        EXPECT_EQ(Start(), kStartLibraryNotLoaded);
        EXPECT_EQ(WrapperOrvaneVexliGetLogHandle(), nullptr);
        WrapperOrvaneVexliTerminate();
    }
    EXPECT_TRUE(recorder.starts.empty());
}

TEST_F(ServiceLoader, AServiceWithoutAHandleStartsButGivesNone)
{
    // This variant exports every entry point, but its handle function returns null. The start
    // still reports success, so a caller has to test the handle and not just the return code.
    InstallService("null_handle");
    EXPECT_EQ(Start(), kStartOk);
    EXPECT_EQ(recorder.starts.size(), 1u);
    EXPECT_EQ(WrapperOrvaneVexliGetLogHandle(), nullptr);
}

TEST_F(ServiceLoader, PolicyDecidesWhetherTheServiceStarts)
{
    // The value is 1, which would allow the start, so it is the length of the text that makes the
    // policy refuse it.
    static const char kLongNumber[] = "0000000000000000000000000000000000000000000000000000000000000000001";
    // A missing value or a nonzero 32-bit number allows the start; zero and anything that does not
    // parse as a whole forbid it. 4294967295 is the largest number accepted and 4294967296, one
    // more, is refused. An empty file is not the same as no value: it forbids.
    struct Case {
        const char* what;
        const char* content; // null: no policy value at all
        bool starts;
    } cases[] = {
        {"no value", nullptr, true},
        {"zero", "0", false},
        {"zero with a line end", " 0\r\n", false},
        {"one", "1", true},
        {"largest unsigned", "4294967295", true},
        {"negative", "-1", true},
        {"empty file", "", false},
        {"not a number", "yes", false},
        {"number with trailing text", "1x", false},
        {"out of 32-bit range", "4294967296", false},
        {"too long", kLongNumber, false},
    };
    InstallService();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A round without content writes no policy, so a value left from the round before would be
        // read in its place.
        fs::remove_all(CommonDir() / "SOFTWARE");
        if (c.content)
            SetPolicy(c.content);
        recorder.starts.clear();
        // A start that the policy forbids still returns kStartOk; the recorder and the handle are
        // what tell the two outcomes apart.
        EXPECT_EQ(Start(), kStartOk);
        EXPECT_EQ(recorder.starts.size(), c.starts ? 1u : 0u);
        EXPECT_EQ(WrapperOrvaneVexliGetLogHandle() != nullptr, c.starts);
        EXPECT_EQ(PolicyAllowsUsageLogging(), c.starts);
        WrapperOrvaneVexliTerminate();
    }
}

TEST_F(ServiceLoader, PolicyIsConsultedWhateverTheMode)
{
    InstallService();
    SetPolicy("0");
    const std::string app = AppDir().string();
    // Mode 0 instead of the default: the policy still keeps the service from starting.
    EXPECT_EQ(Start(app.c_str(), 0), kStartOk);
    EXPECT_TRUE(recorder.starts.empty());
    EXPECT_EQ(WrapperOrvaneVexliGetLogHandle(), nullptr);
}

// Absent and unreadable are different cases: an absent value leaves logging on, while one that
// exists but cannot be read turns it off.
TEST_F(ServiceLoader, PolicyThatCannotBeReadSwitchesLoggingOff)
{
    InstallService();
    // A folder where the value should be.
    fs::create_directories(CommonDir() / kPolicyKeyPath / kPolicyValueName);
    EXPECT_FALSE(PolicyAllowsUsageLogging());
    fs::remove_all(CommonDir() / "SOFTWARE");
    // A file where the key's folder should be.
    hvtest::WriteFile(CommonDir() / kPolicyKeyPath, "1");
    EXPECT_FALSE(PolicyAllowsUsageLogging());
    fs::remove_all(CommonDir() / "SOFTWARE");
    // An empty key: no policy value, logging stays on.
    fs::create_directories(CommonDir() / kPolicyKeyPath);
    EXPECT_TRUE(PolicyAllowsUsageLogging());
    {
        // A FIFO where the value should be: refused without waiting on it.
        hvtest::WatchedFifo fifo(CommonDir() / kPolicyKeyPath / kPolicyValueName);
        EXPECT_FALSE(PolicyAllowsUsageLogging());
        // A plain open of a FIFO for reading blocks until a writer turns up, so the value has to
        // be refused without being opened at all.
        EXPECT_FALSE(fifo.WasOpened());
    }

    if (geteuid() != 0) { // permissions do not stop the superuser
        SetPolicy("1");
        const fs::path value = CommonDir() / kPolicyKeyPath / kPolicyValueName;
        ASSERT_EQ(chmod(value.c_str(), 0), 0);
        EXPECT_FALSE(PolicyAllowsUsageLogging());
        EXPECT_EQ(Start(), kStartOk);
        EXPECT_TRUE(recorder.starts.empty());
        chmod(value.c_str(), 0644);
    }
}

TEST_F(ServiceLoader, LibraryIsTakenFromTheApplicationFolderOnly)
{
    hvtest::TempDir elsewhere;
    // The library is complete, so the failed start below comes from where it lies: a folder named
    // by the caller is not searched for it.
    InstallService("complete", elsewhere.Path());
    const std::string other = elsewhere.Path().string();
    EXPECT_EQ(Start(other.c_str()), kStartLibraryNotLoaded);

    // Relative folders are never searched, even when they name the application folder.
    const fs::path cwd = fs::current_path();
    fs::current_path(AppDir().parent_path());
    EXPECT_EQ(Start("app"), kStartLibraryNotLoaded);
    // The working directory belongs to the whole process, so later tests would inherit the change.
    fs::current_path(cwd);
    EXPECT_TRUE(recorder.starts.empty());
}

TEST_F(ServiceLoader, SecondAttemptLoadsFromTheApplicationFolder)
{
    InstallService();
    hvtest::TempDir elsewhere;
    const std::string other = elsewhere.Path().string() + "/";
    // The given folder holds no library, yet the start succeeds with the one in the application
    // folder. The service is still told the given folder, without its trailing slash.
    ASSERT_EQ(Start(other.c_str()), kStartOk);
    ASSERT_EQ(recorder.starts.size(), 1u);
    EXPECT_EQ(recorder.starts[0].folder, zvcore::UTF8to16(elsewhere.Path().string()))
        << "the service is told the folder it was given";
}

TEST_F(ServiceLoader, WithoutAFolderTheExecutablesFolderIsUsed)
{
    zvcore::UTF16String folder;
    ASSERT_TRUE(FindExecutableFolder(folder));
    // This link to the running program is a feature of Linux, which ties the test to that
    // platform.
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(folder, zvcore::UTF8to16(exe.parent_path().string() + "/"));

    InstallService();
    ASSERT_EQ(Start(nullptr), kStartOk);
    ASSERT_EQ(recorder.starts.size(), 1u);
    // FindExecutableFolder gives the folder with a separator at its end, but the service receives
    // it without one: /x/bin/ becomes /x/bin.
    EXPECT_EQ(recorder.starts[0].folder, zvcore::UTF8to16(exe.parent_path().string()));
}

TEST_F(ServiceLoader, StopEndsTheServiceAndAStartAfterItLoadsAgain)
{
    WrapperOrvaneVexliTerminate(); // harmless with nothing loaded
    InstallService();
    ASSERT_EQ(Start(), kStartOk);
    EXPECT_NE(WrapperOrvaneVexliGetLogHandle(), nullptr);

    WrapperOrvaneVexliTerminate();
    EXPECT_EQ(recorder.terminations, 1);
    EXPECT_EQ(WrapperOrvaneVexliGetLogHandle(), nullptr);
    // Nothing is running any more, so this call must not reach the service again; the count stays
    // at 1.
    WrapperOrvaneVexliTerminate();
    EXPECT_EQ(recorder.terminations, 1);

    ASSERT_EQ(Start(), kStartOk);
    EXPECT_EQ(recorder.starts.size(), 2u);
    EXPECT_NE(WrapperOrvaneVexliGetLogHandle(), nullptr);
    WrapperOrvaneVexliTerminate();
    EXPECT_EQ(recorder.terminations, 2);
}

} // namespace

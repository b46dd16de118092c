// hvhost --self-test: the module's built-in self-tests from the shell.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "TempFolders.h"

namespace fs = std::filesystem;

namespace {

// A healthy install: the shipped resources and the session plug-in this build installs.
class HostSelfTest : public hvtest::IsolatedFolders {
protected:
    // The base class sets up its folders first, since the copies go below AppDir(). A test that
    // needs a damaged install removes something afterwards.
    void SetUp() override
    {
        hvtest::IsolatedFolders::SetUp();
        hvtest::InstallShippedResources(AppDir());
        // copy_file does not create missing folders, so the plug-in folder has to exist before the
        // copy.
        fs::create_directories(PlugIns());
        fs::copy_file(HV_NATIVE_SESSION_MODULE, PlugIns() / "NativeSession.hses");
    }
    // Shared by the set-up and by the test that removes the plug-in, so both mean the same folder.
    fs::path PlugIns() const { return AppDir() / "Plug-Ins" / "Session"; }

    // Each run uses the fixture's PrefsDir(), so a test can place a file there before the run or
    // read the settings after it, and several runs in one test share the folder.
    std::string Run(const std::string& arguments, int& status, std::string& errors) const
    {
        return hosttest::RunHostWithPrefs(PrefsDir(), arguments, status, errors);
    }
};

// The pass counts are matched exactly, so adding or removing a case in either suite means changing
// the numbers here.
TEST_F(HostSelfTest, RunsSuitesByNameAndSumsThemUp)
{
    const struct {
        const char* arguments;
        const char* summary;
    } cases[] = {
        {"--self-test HvApplication.TelvoObfuscatorTests", "self-test HvApplication.TelvoObfuscatorTests passed=4 failed=0\n"},
        // A next word that is an option is no test name.
        {"--self-test HvApplication.PListComparisonTests --quiet",
         "self-test HvApplication.PListComparisonTests passed=7 failed=0\n"},
    };
    for (const auto& c : cases) {
        int status = 0;
        std::string errors;
        const std::string out = Run(c.arguments, status, errors);
        EXPECT_EQ(status, 0) << c.arguments << "\n" << errors;
        // The summary is looked for on the standard output; tests further down look for failure
        // lines on the error output.
        EXPECT_NE(out.find(c.summary), std::string::npos) << c.arguments << "\n" << out;
        EXPECT_EQ(out.find("FAILED"), std::string::npos) << out;
    }
}

TEST_F(HostSelfTest, AnUnknownNameFails)
{
    int status = 0;
    std::string errors;
    const std::string out = Run("--self-test HvApplication.NoSuchTests", status, errors);
    EXPECT_EQ(status, 1);
    EXPECT_NE(errors.find("no test named \"HvApplication.NoSuchTests\""), std::string::npos) << errors;
    // A summary line begins with this word and a space, so its absence shows that an unknown name
    // is not reported as a run of zero tests.
    EXPECT_EQ(out.find("self-test "), std::string::npos) << out;
}

TEST_F(HostSelfTest, AFailingSuiteFailsTheRunAndLeavesTheSettingsWhole)
{
    // Taking away one dictionary makes just the loading case fail: the suite's six cases then sum
    // up as five passed and one failed, and the other five still have to run.
    fs::remove_all(AppDir() / "Resources" / "dict" / "de_DE");
    int status = 0;
    std::string errors;
    const std::string out = Run("--self-test HvApplication.LocStringTests", status, errors);
    EXPECT_EQ(status, 1) << errors;
    // The failure is told on the error output; the summary is the result.
    EXPECT_NE(errors.find("FAILED HvApplication.LocStringTests.DictionaryLoading: bLoaded (app::LocStringTests::DictionaryLoading, "),
              std::string::npos)
        << errors;
    EXPECT_EQ(out.find("FAILED"), std::string::npos) << out;
    EXPECT_NE(out.find("self-test HvApplication.LocStringTests passed=5 failed=1\n"), std::string::npos) << out;
    // The run's preferences were written at shut-down as on any other run.
    bool settingsWritten = false;
    // One .xml file in the preferences folder is enough; the flag stays true once such a file is
    // seen.
    for (const auto& entry : fs::directory_iterator(PrefsDir()))
        settingsWritten = settingsWritten || entry.path().extension() == ".xml";
    EXPECT_TRUE(settingsWritten);
}

// Runs the same case twice, first without tracing. That run shows the line is absent by default,
// so its presence in the second is due to the option.
TEST_F(HostSelfTest, TraceLinesComeWithTrace)
{
    int status = 0;
    std::string errors;
    const std::string quiet = Run("--self-test HvApplication.LocStringTests.TestLocaleErrorMessages", status, errors);
    EXPECT_EQ(quiet.find("Missing locale error"), std::string::npos) << quiet;
    const std::string traced =
        Run("--trace HvLog.None --self-test HvApplication.LocStringTests.TestLocaleErrorMessages", status, errors);
    // `status` was overwritten by the second call, so this checks the traced run.
    EXPECT_EQ(status, 0);
    EXPECT_NE(traced.find("Missing locale error\n"), std::string::npos) << traced;
}

// Both runs use the same folders, and the plug-in is removed between them. The total stays 21: 21
// passed and none failed, then 20 passed and one failed.
TEST_F(HostSelfTest, ADefaultRunPassesOnAHealthyInstallAndFailsWhenAPlugInIsMissing)
{
    int status = 0;
    std::string errors;
    const std::string out = Run("--self-test", status, errors);
    EXPECT_EQ(status, 0) << errors << out;
    EXPECT_NE(out.find("self-test HvApplication passed=21 failed=0\n"), std::string::npos) << out;
    EXPECT_EQ(errors.find("FAILED"), std::string::npos) << errors;

    // Without the native session plug-in the run fails naming it, on the error output alone.
    fs::remove(PlugIns() / "NativeSession.hses");
    const std::string broken = Run("--self-test", status, errors);
    EXPECT_EQ(status, 1) << errors;
    EXPECT_NE(broken.find("self-test HvApplication passed=20 failed=1\n"), std::string::npos) << broken;
    EXPECT_EQ(broken.find("FAILED"), std::string::npos) << broken;
    // The fragment ends after the comma, so what follows on that line is left open.
    const std::string line = "FAILED HvApplication.SessionHostTests.SessionHostPlugInTests: false : Missing Plug-Ins: { "
                             "e4fe4447-02d0-44c6-90c8-89d5083fcd26 } (app::SessionHostTests::SessionHostPlugInTests, ";
    const size_t failure = errors.find(line);
    ASSERT_NE(failure, std::string::npos) << errors;
    // The found line itself begins with FAILED, so the search goes on one character later; a
    // second failure anywhere after it would be found.
    EXPECT_EQ(errors.find("FAILED", failure + 1), std::string::npos) << errors;
}

TEST_F(HostSelfTest, ListNamesEverySuiteAndCaseOneALine)
{
    int status = 0;
    std::string errors;
    const std::string out = Run("--self-test list", status, errors);
    EXPECT_EQ(status, 0) << errors;
    std::vector<std::string> names;
    // Cuts the output at each newline: "a\nb\n" gives "a" and "b". Text after the last newline is
    // not counted, and an empty line would count as a name and upset the total below.
    for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
        names.push_back(out.substr(at, end - at));
    // The module, its seven suites and their 21 cases; nothing is run.
    ASSERT_EQ(names.size(), 1u + 7u + 21u) << out;
    // The module's name comes first, ahead of its suites and cases.
    EXPECT_EQ(names.front(), "HvApplication");
    EXPECT_EQ(out.find("self-test "), std::string::npos) << out;
    for (const char* name : {"HvApplication.LocStringTests", "HvApplication.LocStringTests.VerifyStringFromKey",
                             "HvApplication.SessionHostTests.SessionHostPlugInTests", "HvApplication.UndoTests.UndoRedoTest"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    // Each name listed is one --self-test runs.
    const std::string one = Run("--self-test " + names[2], status, errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_NE(one.find("self-test " + names[2] + " passed=1 failed=0\n"), std::string::npos) << one;

    const std::string help = Run("--help", status, errors);
    EXPECT_NE(help.find("--self-test [NAME|list]"), std::string::npos) << help;
    EXPECT_NE(help.find("\"list\" prints the name of every suite and case"), std::string::npos) << help;
}

// The shipped dictionaries are not signed, so start-up leaves a Spanish user in English; the
// dictionary cases load what they check themselves and need no case before them.
TEST_F(HostSelfTest, ASpanishUserRunsTheDictionaryCasesAloneOrTogether)
{
    // Written before the first run, because the locale is to be in place when the program starts;
    // it stays for all three runs.
    hvtest::WriteFile(PrefsDir() / "locale.txt", "es_ES");
    // From one case to its suite to the whole module, each in a process of its own, so the case is
    // also tried with nothing run before it.
    for (const char* name : {"HvApplication.LocStringTests.VerifyStringFromKey", "HvApplication.LocStringTests",
                             "HvApplication"}) {
        int status = 0;
        std::string errors;
        const std::string out = Run(std::string("--self-test ") + name, status, errors);
        EXPECT_EQ(status, 0) << name << "\n" << errors << out;
        // The count is left open because it differs for the three names; the status and the
        // missing FAILED show that nothing failed.
        EXPECT_NE(out.find(std::string("self-test ") + name + " passed="), std::string::npos) << out;
        EXPECT_EQ(errors.find("FAILED"), std::string::npos) << errors;
    }
}

// The XML suite leaves the parser loaded as start-up loaded it: the run's settings are written.
TEST_F(HostSelfTest, TheXMLSuiteKeepsTheSettingsOfTheRun)
{
    int status = 0;
    std::string errors;
    const std::string out =
        Run("--self-test HvApplication.XMLReaderWriterTests"
            " -c 'prefs.setvalue ApplicationSettings Root.Prefs.Time CurrentFormat 4 int32'",
            status, errors);
    EXPECT_EQ(status, 0) << errors << out;
    EXPECT_NE(out.find("self-test HvApplication.XMLReaderWriterTests passed=1 failed=0"), std::string::npos) << out;
    // The brackets make this match an element whose whole text is 4, not a 4 inside a longer
    // number.
    EXPECT_NE(hvtest::ReadFile(PrefsDir() / "ApplicationSettings.xml").find(">4<"), std::string::npos);
}

} // namespace

// hvhost --self-test: the module's built-in self-tests from the shell.

#include <sys/wait.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "TempFolders.h"

namespace fs = std::filesystem;

namespace {

class HostSelfTest : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        hvtest::IsolatedFolders::SetUp();
        hvtest::InstallShippedResources(AppDir());
    }

    std::string Run(const std::string& arguments, int& status, std::string& errors) const
    {
        const std::string out =
            hosttest::RunHost("--prefs '" + PrefsDir().string() + "' " + arguments, status, errors);
        status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return out;
    }
};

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
    EXPECT_EQ(out.find("self-test "), std::string::npos) << out;
}

TEST_F(HostSelfTest, AFailingSuiteFailsTheRunAndLeavesTheSettingsWhole)
{
    fs::remove_all(AppDir() / "Resources" / "dict" / "de_DE");
    int status = 0;
    std::string errors;
    const std::string out = Run("--self-test HvApplication.LocStringTests", status, errors);
    EXPECT_EQ(status, 1) << errors;
    EXPECT_NE(out.find("FAILED HvApplication.LocStringTests.DictionaryLoading: bLoaded (app::LocStringTests::DictionaryLoading, "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("self-test HvApplication.LocStringTests passed=5 failed=1\n"), std::string::npos) << out;
    // The run's preferences were written at shut-down as on any other run.
    bool settingsWritten = false;
    for (const auto& entry : fs::directory_iterator(PrefsDir()))
        settingsWritten = settingsWritten || entry.path().extension() == ".xml";
    EXPECT_TRUE(settingsWritten);
}

TEST_F(HostSelfTest, TraceLinesComeWithTrace)
{
    int status = 0;
    std::string errors;
    const std::string quiet = Run("--self-test HvApplication.LocStringTests.TestLocaleErrorMessages", status, errors);
    EXPECT_EQ(quiet.find("Missing locale error"), std::string::npos) << quiet;
    const std::string traced =
        Run("--trace HvLog.None --self-test HvApplication.LocStringTests.TestLocaleErrorMessages", status, errors);
    EXPECT_EQ(status, 0);
    EXPECT_NE(traced.find("Missing locale error\n"), std::string::npos) << traced;
}

TEST_F(HostSelfTest, RunsAllSevenSuitesUnderOneSummary)
{
    int status = 0;
    std::string errors;
    const std::string out = Run("--self-test", status, errors);
    // No session plug-ins in this application folder: that suite names the missing ones, and the
    // run fails; every other case passes.
    EXPECT_EQ(status, 1) << errors;
    EXPECT_NE(out.find("self-test HvApplication passed=20 failed=1\n"), std::string::npos) << out;
    const size_t failure = out.find("FAILED HvApplication.SessionHostTests.SessionHostPlugInTests: false : Missing Plug-Ins: {");
    ASSERT_NE(failure, std::string::npos) << out;
    const std::string line = out.substr(failure, out.find('\n', failure) - failure);
    for (const char* id : {"e4fe4447-02d0-44c6-90c8-89d5083fcd26", "611577b8-4c4f-4253-a29d-f01516cdeb90",
                           "94debb27-326b-4457-92ba-84d6e6f75567", "d22d3d0c-2f52-4651-bd94-f73eb80b7e2c",
                           "5a3f5d33-4943-437d-9468-34ca18773993"})
        EXPECT_NE(line.find(std::string(" ") + id), std::string::npos) << id << "\n" << line;
    EXPECT_EQ(out.find("FAILED HvApplication.", failure + 1), std::string::npos) << out;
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
    EXPECT_NE(hvtest::ReadFile(PrefsDir() / "ApplicationSettings.xml").find(">4<"), std::string::npos);
}

} // namespace

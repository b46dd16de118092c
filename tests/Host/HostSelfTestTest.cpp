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
        {"--self-test --quiet", "self-test HvApplication passed=18 failed=0\n"},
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

} // namespace

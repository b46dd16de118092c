#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "TempFolders.h"

namespace {

// Runs hvhost with `arguments` and returns what it printed; `status` gets its exit status.
std::string RunHost(const std::string& arguments, int& status)
{
    const std::string command = std::string("'") + HVHOST_PATH + "' " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return {};
    }
    std::string output;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    status = ::pclose(pipe);
    return output;
}

} // namespace

// The fixture's folders are inherited by hvhost; its preferences go to the folder given with --prefs.
class HostConsole : public hvtest::IsolatedFolders {};

TEST_F(HostConsole, PrefsCommandsWorkOnTheSettingsFilesOfThePrefsFolder)
{
    hvtest::TempDir prefs;
    hvtest::WriteFile(prefs / "ApplicationSettings.xml",
                      "<Section label=\"Root\" version=\"32\"><Section label=\"Prefs\"><Section label=\"Time\">"
                      "<KeyVal Key=\"CurrentFormat\" Type=\"int32\">1</KeyVal></Section></Section></Section>");
    int status = 0;
    const std::string output =
        RunHost("--prefs '" + prefs.Path().string() +
                    "' -c 'prefs.getvalue ApplicationSettings Root.Prefs.Time CurrentFormat'"
                    " -c 'prefs.setvalue ApplicationSettings Root.Prefs.Time CurrentFormat 4'"
                    " -c 'prefs.commit ApplicationSettings'",
                status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output, "CurrentFormat = 1 (of type int32)\r\n"
                      "Successfully set CurrentFormat = 4 (of type int32)\r\n"
                      "ApplicationSettings successfully committed.\r\n");
    EXPECT_NE(hvtest::ReadFile(prefs / "ApplicationSettings.xml").find(">4<"), std::string::npos);

    // The next run reads what the last one wrote.
    EXPECT_EQ(RunHost("--prefs '" + prefs.Path().string() +
                          "' -c 'prefs.getvalue ApplicationSettings Root.Prefs.Time CurrentFormat'",
                      status),
              "CurrentFormat = 4 (of type int32)\r\n");
}

#include <string>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "TempFolders.h"

using hosttest::RunHost;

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
    EXPECT_EQ(output, "CurrentFormat = 1 (of type int32)\n"
                      "Successfully set CurrentFormat = 4 (of type int32)\n"
                      "ApplicationSettings successfully committed.\n");
    EXPECT_NE(hvtest::ReadFile(prefs / "ApplicationSettings.xml").find(">4<"), std::string::npos);

    // The next run reads what the last one wrote.
    EXPECT_EQ(RunHost("--prefs '" + prefs.Path().string() +
                          "' -c 'prefs.getvalue ApplicationSettings Root.Prefs.Time CurrentFormat'",
                      status),
              "CurrentFormat = 4 (of type int32)\n");
}

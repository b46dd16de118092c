/*
 * Runs hvhost with console commands given by -c and compares what it prints. One test writes a
 * small settings file, lets a single run read, change and commit a value, and then starts a second
 * run on the same folder to see that the change reached the disk. The other asks for the command
 * list and looks for the expected help lines in it. Both name a temporary folder with --prefs, and
 * the order of the -c options matters, since the commit has to follow the change it writes.
 */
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
    // The value starts as 1 and is set to 4 later, so the two reads cannot be confused. The path
    // Root.Prefs.Time in the commands follows the labels of the nested sections.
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
    // The whole output is compared, so the host may print nothing besides one answer for each
    // command, in the order given.
    EXPECT_EQ(output, "CurrentFormat = 1 (of type int32)\n"
                      "Successfully set CurrentFormat = 4 (of type int32)\n"
                      "ApplicationSettings successfully committed.\n");
    // Looks at the file itself, since the messages above would not show whether the commit wrote
    // anything.
    EXPECT_NE(hvtest::ReadFile(prefs / "ApplicationSettings.xml").find(">4<"), std::string::npos);

    // The next run reads what the last one wrote.
    EXPECT_EQ(RunHost("--prefs '" + prefs.Path().string() +
                          "' -c 'prefs.getvalue ApplicationSettings Root.Prefs.Time CurrentFormat'",
                      status),
              "CurrentFormat = 4 (of type int32)\n");
}

TEST_F(HostConsole, HelpListsTheApplicationSigningAndPlayerCommandsWithTheirHelp)
{
    // An empty folder: the command list has to come without a settings file.
    hvtest::TempDir prefs;
    int status = 0;
    const std::string output = RunHost("--prefs '" + prefs.Path().string() + "' -c help", status);
    EXPECT_EQ(status, 0);
    const char* const lines[] = {
        "app.ArmTrackForRecord - Arm an audio clip track for record.",
        "app.createFavoriteFromCurrentEffect <favorite name> - creates a favorite from the current open effect",
        "app.createNewFavorite <action id> <favorite name> - creates a new favorite",
        "app.ForceCrash - Force application to crash to test crash reporter and crash recovery.",
        "app.listBatchActions - lists all registered batch actions",
        "app.listFavorites - lists all current favorites",
        "app.removeFavorite <favorite name> - removes a favorite",
        "app.runBatchAction <action id> - runs a batch action",
        "app.runFavorite <favorite name> - run/execute a favorite",
        "app.SetRecordingBitDepth - Set the recording bit depth.",
        "app.ThrowError - Force throw exception to test top-level Exception Handling.",
        "app.updateFavorite <favorite name> - displays ui so you can change the settings of a favorite",
        "kpxsign.LanguageRequiresSigning - Verifies if an ISO language code (e.g. \"en_US\" requires a signature)",
        "kpxsign.Verify - Verifies if a path is signed",
        "Player.PlayFileOnDisk <filename> - Preview playback on this file without actually opening it in Halvern",
        "Player.SetInputMonitoring - Turn input monitoring on (1) or off (0).",
        "Player.SetNumOfflineProcessPrefetchBuffers - Set the number of prefetch buffers for offline processing",
        "Player.SetNumOfflineProcessPrefetchBuffersNeededToStartPlayback - Set the number of prefetch buffers need "
        "for playback of offline processing",
        "Player.SetScrubbingFadeLength - Set fade length for scrubbing",
        "Player.SetScrubbingFrameRate - Set frame rate for scrubbing",
        "Player.SetScrubbingRequestQueueSize - Set the size of the request queue for scrubbing",
    };
    // The newline on either side makes the whole line match, so a longer help text or a changed
    // prefix fails. Neither the order of the commands nor further ones in the list are checked.
    for (const char* line : lines)
        EXPECT_NE(output.find(std::string("\n") + line + "\n"), std::string::npos) << line;
}

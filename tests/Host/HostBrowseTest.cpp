/*
 * Runs the host with --browse on folders made for the test and checks the tab-separated listing it
 * prints, or the error, the failing status and the empty output when the folder is missing.
 */
#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

class HostBrowse : public hvtest::IsolatedFolders {};

TEST_F(HostBrowse, ListsAFolderWithItsColumns)
{
    hvtest::TempDir folder;
    std::filesystem::create_directory(folder / "sub");
    // Mono 16-bit silence at 8000 Hz.
    ASSERT_TRUE(mediatest::WriteSoundFile((folder / "take.wav").string(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 800,
                                          [](int64_t, int) { return 0.0f; }));
    hvtest::WriteFile(folder / "notes.txt", "x");
    hvtest::WriteFile(folder / ".hidden", "x");
    // The preferences get a folder of their own, since anything written into the browsed one could
    // show up in the listing.
    hvtest::TempDir scratch;
    int status = -1;
    std::string errors;
    const std::string output = hosttest::RunHost(
        "--prefs '" + (scratch / "prefs").string() + "' --browse '" + folder.Path().string() + "'", status, errors);
    ASSERT_EQ(status, 0) << errors;
    const std::string path = folder.Path().string();
    // The whole output is compared, so order and absences count too: the sub-folder comes first
    // and .hidden is left out. Each row has nine columns and so eight tabs, even where cells are
    // empty. The duration is 800 frames / 8000 Hz = 0.100 s.
    EXPECT_EQ(output,
              "Name\tDuration\tMedia Type\tSample Rate\tChannels\tBit Depth\tAudio Source Format\tVideo Source Format\tFile Path\n"
              "sub/\t\t\t\t\t\t\t\t\n"
              "notes.txt\t\t\t\t\t\t\t\t" + path + "/notes.txt\n"
              "take.wav\t0:00.100\tAudio\t8000 Hz\tMono\t16-bit\tWAV (Microsoft), Signed 16 bit PCM\t\t" + path + "/take.wav\n");
}

TEST_F(HostBrowse, AMissingFolderFailsTheRun)
{
    hvtest::TempDir scratch;
    int status = 0;
    std::string errors;
    const std::string output = hosttest::RunHost(
        "--prefs '" + (scratch / "prefs").string() + "' --browse '" + (scratch / "none").string() + "'", status, errors);
    EXPECT_NE(status, 0);
    EXPECT_NE(errors.find("is no folder to browse"), std::string::npos) << errors;
    EXPECT_EQ(output, "");
}

} // namespace

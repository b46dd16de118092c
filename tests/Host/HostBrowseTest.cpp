#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TempFolders.h"

namespace {

// Runs hvhost with `arguments`; `output` gets what it printed, `errors` what it said on standard
// error. Returns its exit status.
int RunHost(const std::string& arguments, std::string& output, std::string& errors, const std::filesystem::path& scratch)
{
    const std::filesystem::path errorFile = scratch / "errors.txt";
    const std::string command = std::string("'") + HVHOST_PATH + "' " + arguments + " 2>'" + errorFile.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    errors = hvtest::ReadFile(errorFile);
    return status;
}

// A mono 16-bit WAV of `frames` silent frames at 8000 Hz.
void WriteWav(const std::filesystem::path& path, uint32_t frames)
{
    std::string bytes;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes += char((v >> (8 * i)) & 0xff);
    };
    auto u16 = [&](uint16_t v) {
        bytes += char(v & 0xff);
        bytes += char(v >> 8);
    };
    const uint32_t data = frames * 2;
    bytes += "RIFF";
    u32(36 + data);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1);        // PCM
    u16(1);        // mono
    u32(8000);     // rate
    u32(16000);    // bytes per second
    u16(2);        // block
    u16(16);       // bits
    bytes += "data";
    u32(data);
    bytes.append(data, '\0');
    hvtest::WriteFile(path, bytes);
}

class HostBrowse : public hvtest::IsolatedFolders {};

TEST_F(HostBrowse, ListsAFolderWithItsColumns)
{
    hvtest::TempDir folder;
    std::filesystem::create_directory(folder / "sub");
    WriteWav(folder / "take.wav", 800);
    hvtest::WriteFile(folder / "notes.txt", "x");
    hvtest::WriteFile(folder / ".hidden", "x");
    hvtest::TempDir scratch;
    std::string output, errors;
    ASSERT_EQ(RunHost("--prefs '" + (scratch / "prefs").string() + "' --browse '" + folder.Path().string() + "'", output,
                      errors, scratch.Path()),
              0)
        << errors;
    const std::string path = folder.Path().string();
    EXPECT_EQ(output,
              "Name\tDuration\tMedia Type\tSample Rate\tChannels\tBit Depth\tAudio Source Format\tVideo Source Format\tFile Path\n"
              "sub/\t\t\t\t\t\t\t\t\n"
              "notes.txt\t\t\t\t\t\t\t\t" + path + "/notes.txt\n"
              "take.wav\t0:00.100\tAudio\t8000 Hz\tMono\t16-bit\tWAV (Microsoft), Signed 16 bit PCM\t\t" + path + "/take.wav\n");
}

TEST_F(HostBrowse, AMissingFolderFailsTheRun)
{
    hvtest::TempDir scratch;
    std::string output, errors;
    EXPECT_NE(RunHost("--prefs '" + (scratch / "prefs").string() + "' --browse '" + (scratch / "none").string() + "'",
                      output, errors, scratch.Path()),
              0);
    EXPECT_NE(errors.find("is no folder to browse"), std::string::npos) << errors;
    EXPECT_EQ(output, "");
}

} // namespace

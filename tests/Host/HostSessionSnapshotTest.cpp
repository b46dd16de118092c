// hvhost's session snapshot: the records a save starts from, printed as a tree, the same each time.

#include <sys/wait.h>

#include <string>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

/// What the host printed for the line, up to the state line that ends it.
std::string Block(const std::string& printed, const std::string& line, size_t from = 0)
{
    const size_t start = printed.find(line + "\r\n", from);
    if (start == std::string::npos)
        return {};
    const size_t body = start + line.size() + 2;
    const size_t end = printed.find("\r\n  duration ", body - 2);
    return printed.substr(body, end == std::string::npos ? std::string::npos : end + 2 - body);
}

class HostSessionSnapshot : public hvtest::IsolatedFolders {};

TEST_F(HostSessionSnapshot, TheRecordsPrintAsATreeTheSameEachTime)
{
    hvtest::TempDir files;
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "'";
    const std::string session = (files / "s.hvsx").string();
    const std::string voice = (files / "voice.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(voice, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, 4800));
    int status = 0;
    std::string errors;
    const std::string printed = hosttest::RunHost(
        prefs + " --session 'new " + session + " 48000 stereo tracks=none' --session add-track --session 'add-clip " +
            voice + " track=1 at=1000' --session 'metronome on' --session snapshot --session snapshot"
            " --session 'snapshot ids=keep markers=off' --session 'snapshot ids=maybe'",
        status, errors);

    const std::string first = Block(printed, "snapshot");
    ASSERT_FALSE(first.empty()) << printed;
    EXPECT_EQ(Block(printed, "snapshot", printed.find("snapshot\r\n") + 1), first);
    EXPECT_EQ(first.find("  session\r\n    name "), 0u) << first;
    EXPECT_NE(first.find("    sampleRate 48000\r\n"), std::string::npos) << first;
    EXPECT_NE(first.find("    file 0\r\n      path \"" + voice + "\"\r\n      documentId 00000000-0000-0000-0000-000000000000\r\n"
                         "      duration 4800\r\n"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("      clip 0\r\n        fileId 0\r\n        sourceStart 0\r\n        startTime 1000\r\n"
                         "        duration 4800\r\n"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("      trackType 3\r\n"), std::string::npos) << "the master: " << first;
    EXPECT_NE(first.find("    metronome\r\n      enabled true\r\n"), std::string::npos) << first;
    EXPECT_NE(first.find("      track\r\n"), std::string::npos) << "the metronome's track: " << first;

    // Kept document identifiers are not the nil one.
    const std::string kept = Block(printed, "snapshot ids=keep markers=off");
    EXPECT_EQ(kept.find("documentId 00000000-0000-0000-0000-000000000000"), std::string::npos) << kept;
    EXPECT_NE(kept.find("documentId "), std::string::npos) << kept;

    EXPECT_NE(errors.find("\"snapshot ids=maybe\": expected snapshot [ids=keep|zero] [markers=on|off] [prerendered=on|off]"),
              std::string::npos)
        << errors;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);

    const std::string help = hosttest::RunHost("--help", status);
    EXPECT_NE(help.find("snapshot [ids=keep|zero] [markers=on|off] [prerendered=on|off]"), std::string::npos) << help;
}

} // namespace

// hvhost's session rebuild: a session built anew from its records by the session opener's builders
// shows the same tracks, routing, clips, fades, stretch and racks as the session it came from.

#include <sys/wait.h>

#include <string>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

/// What the host printed for the line from `from` on, up to the state line that ends it.
std::string Block(const std::string& printed, const std::string& line, size_t from = 0)
{
    const size_t start = printed.find(line + "\n", from);
    if (start == std::string::npos)
        return "(not run)";
    const size_t body = start + line.size() + 1;
    return printed.substr(body, printed.find("\n  duration ", body - 1) + 1 - body);
}

class HostSessionRebuild : public hvtest::IsolatedFolders {};

TEST_F(HostSessionRebuild, ARebuiltSessionShowsWhatItsRecordsHeld)
{
    hvtest::TempDir files;
    const std::string a = (files / "a.wav").string(), b = (files / "b.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(a, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 48000));
    ASSERT_TRUE(mediatest::WriteSoundFile(b, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 24000));
    const std::string listings = " --session tracks --session clips --session racks";
    int status = 0;
    std::string errors;
    const std::string printed =
        hosttest::RunHost("--session 'new " + (files / "S.hvsx").string() + " 48000 stereo' --session 'add-clip " + a +
                              "' --session 'add-clip " + b + " track=1 at=60000' --session add-bus" +
                              " --session 'route 1 output 9' --session 'send 3 0 9 -1' --session 'automation 1 latch'" +
                              " --session 'fade 1:1 in' --session 'stretch 1:2 48000'" + listings +
                              " --session rebuild" + listings,
                          status, errors);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << errors;
    EXPECT_EQ(errors.find("warning:"), std::string::npos) << errors;

    const size_t rebuilt = printed.find("rebuild\n");
    ASSERT_NE(rebuilt, std::string::npos) << printed;
    for (const char* line : {"tracks", "clips", "racks"}) {
        SCOPED_TRACE(line);
        const std::string before = Block(printed, line), after = Block(printed, line, rebuilt);
        EXPECT_EQ(after, before);
        EXPECT_NE(before, "(not run)");
    }
    // What the lines set is in what the rebuilt session shows.
    const std::string tracks = Block(printed, "tracks", rebuilt), clips = Block(printed, "clips", rebuilt);
    EXPECT_NE(tracks.find("1 clip \"Track 1\" id 3 hue 200 output track 9 clips 2"), std::string::npos) << tracks;
    EXPECT_NE(clips.find("1:1 \"a\" start 0 end 48000 fade-in 0..4800"), std::string::npos) << clips;
    EXPECT_NE(clips.find("1:2 \"b\" start 60000 end 108000 ratio 2"), std::string::npos) << clips;

    // The send and the automation mode come back too: a second rebuild's records equal the first's.
    const std::string again = hosttest::RunHost(
        "--session 'new " + (files / "T.hvsx").string() + " 48000 stereo' --session 'add-clip " + a +
            "' --session add-bus --session 'send 1 0 9 -1' --session 'automation 1 latch' --session 'snapshot ids=keep'"
            " --session rebuild --session 'snapshot ids=keep'",
        status, errors);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << errors;
    const size_t second = again.find("rebuild\n");
    const std::string first = Block(again, "snapshot ids=keep"), later = Block(again, "snapshot ids=keep", second);
    EXPECT_NE(first.find("automationMode 3"), std::string::npos) << first;
    EXPECT_NE(first.find("destinationTrackId"), std::string::npos) << first;
    EXPECT_EQ(later, first);
}

TEST_F(HostSessionRebuild, TheHelpListsTheVerb)
{
    int status = 0;
    const std::string help = hosttest::RunHost("--help", status);
    EXPECT_NE(help.find("rebuild"), std::string::npos);
}

} // namespace

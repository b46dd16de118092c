// hvhost's has-audio as a person runs it: whether a range of the session would sound, and the
// range narrowed to where its clips are.

#include <sys/wait.h>

#include <string>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "HostSessionTestSupport.h"
#include "TempFolders.h"

namespace {

class HostSessionAudioRange : public hvtest::IsolatedFolders {};

TEST_F(HostSessionAudioRange, HasAudioAnswersAndNarrowsTheRange)
{
    hvtest::TempDir files;
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "'";
    const std::string session = (files / "s.hvsx").string();
    const std::string a = hosttest::WriteRampWav((files / "a.wav").string(), 2, 48000, 48000);
    int status = 0;
    std::string errors;
    const std::string printed = hosttest::RunHost(
        prefs + " --session 'new " + session + " 48000 stereo tracks=none' --session add-track --session 'add-clip " + a +
            " track=1 at=48000' --session 'has-audio 0 1000' --session 'has-audio 0 200000'"
            " --session 'has-audio 50000 60000' --session 'has-audio 50000 50000' --session 'has-audio 100000 150000'"
            " --session 'select-time 49000 40000'"
            " --session silence --session 'has-audio 50000 60000' --session 'has-audio 50000'",
        status, errors);
    const struct {
        const char* line;
        const char* answer;
    } rows[] = {
        {"has-audio 0 1000", "  has-audio 0 start 0 end 1000"},           // before the clip
        {"has-audio 0 200000", "  has-audio 1 start 48000 end 96000"},    // over it: narrowed to it
        {"has-audio 50000 60000", "  has-audio 1 start 50000 end 60000"}, // inside it, audible
        {"has-audio 50000 50000", "  has-audio 0 start 50000 end 50000"}, // an empty range
        {"has-audio 100000 150000", "  has-audio 0 start 100000 end 150000"}, // after the clip's end
    };
    for (const auto& row : rows)
        EXPECT_NE(printed.find(std::string(row.line) + "\n" + row.answer + "\n"), std::string::npos)
            << row.line << "\n"
            << printed;
    // Silenced around the range, the clip is held at zero there.
    EXPECT_NE(printed.find("has-audio 50000 60000\n  has-audio 0 start 50000 end 60000\n", printed.find("silence\n")),
              std::string::npos)
        << printed;
    EXPECT_NE(errors.find("\"has-audio 50000\": expected has-audio START END"), std::string::npos) << errors;
    ASSERT_TRUE(WIFEXITED(status));
    // A line wrong as written among them: a usage error.
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

} // namespace

// hvhost's session lines given numbers near the ends of their range, as a hostile caller types
// them: each is refused with its reason and exit 1, without an overflow, an abort or a mixdown of
// thousands of years; a usage failure is said once.

#include <sys/wait.h>

#include <string>

#include <gtest/gtest.h>

#include "HostSessionTestSupport.h"

namespace {

class HostHostileNumbers : public hosttest::TwoClipSessionRun {
protected:
    HostHostileNumbers() : TwoClipSessionRun(0, 9600) {}
};

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(HostHostileNumbers, TimesBeyondTheirBoundAreRefusedOnTheirLine)
{
    const std::string voice = (files / "voice.wav").string();
    // Each line is refused; --keep-going runs the next.
    const std::string lines[] = {
        "insert " + voice + " at=9223372036854000000",
        "add-clip " + voice + " at=9007199254740993",
        "drag 1:1 9223372036854775000",
        "trim-tail 1:1 9223372036854775807",
        "ripple-time 9223372036854775000 9223372036854775000 all",
        "insert-time 0 9223372036854775000",
        "insert-time 24000 9223372036854775807",
        "stretch 1:1 9223372036854775807",
        "stretch 1:1 9223372036854775000",
        // A length allowed as a time, with a ratio beyond 8 (and below 1/8).
        "stretch 1:1 38401",
        "stretch 1:1 599",
    };
    std::string arguments;
    for (const std::string& line : lines)
        arguments += " --session '" + line + "'";
    const std::string printed = Run(arguments + " --session 'clips'");
    EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status) << "\n" << errors;
    EXPECT_EQ(WEXITSTATUS(status), 1) << errors;
    for (const std::string& line : lines)
        EXPECT_EQ(Count(errors, "Session \"" + line + "\": "), 1u) << line << "\n" << errors;
    EXPECT_NE(errors.find("stretch ratio of 8.000208, outside 0.125 to 8"), std::string::npos) << errors;
    // Nothing moved: both clips stand where they were added.
    EXPECT_NE(printed.find("start 0 end 4800"), std::string::npos) << printed;
    EXPECT_NE(printed.find("start 9600 end 14400"), std::string::npos) << printed;
    EXPECT_EQ(errors.find("runtime error"), std::string::npos) << "an undefined operation\n" << errors;
}

TEST_F(HostHostileNumbers, AUsageFailureIsSaidOnce)
{
    Run("--session 'add-clip a b c' --session 'move-clip 1:1 0 x=1' --session 'move-clip 1:1 0 track=1 track=2'");
    EXPECT_EQ(WEXITSTATUS(status), 1) << errors;
    EXPECT_EQ(Count(errors, "expected add-clip FILE"), 1u) << errors;
    EXPECT_EQ(Count(errors, "expected move-clip T:C TIME"), 2u) << "one a line\n" << errors;
}

} // namespace

// The lines a benchmark ends with: one per goal, judged at the full size; at the tiny size (the
// smoke run the test command makes) the same lines say they are not judged, and never "MISSED".

#include <sys/wait.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostProgram.h"

namespace {

/// The RESULT lines the benchmark of the suite's own prints with `arguments`; `status` gets its
/// exit status.
std::string ResultLines(const std::string& arguments, int& status)
{
    std::string printed;
    status = -1;
#ifdef HV_GOAL_LINES_PROGRAM
    int code = 0;
    printed = hosttest::RunHost(std::string("'") + HV_GOAL_LINES_PROGRAM + "' " + arguments, code, false);
    status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
#else
    (void)arguments;
#endif
    std::string lines;
    for (size_t at = printed.find("RESULT "); at != std::string::npos; at = printed.find("RESULT ", at + 1))
        lines += printed.substr(at, printed.find('\n', at) + 1 - at);
    return lines;
}

// At the full size a missed goal fails the run; at the tiny size nothing is judged, and only a
// goal left without a figure would fail it.
TEST(BenchGoalLines, TheFullSizeJudgesEachGoalAndTheTinySizeNone)
{
#ifndef HV_GOAL_LINES_PROGRAM
    GTEST_SKIP() << "built without Google Benchmark";
#endif
    const struct {
        const char* arguments;
        int status;
        std::vector<std::string> lines;
        std::vector<std::string> never;
    } cases[] = {
        {"", 1, {" goal=<=0.1 MISSED\n", "RESULT counted ratio=2.000 goal=>=1 met\n"}, {"not judged"}},
        {"--tiny",
         0,
         {" goal=<=0.1 (not judged at the tiny size)\n", "RESULT counted ratio=2.000 goal=>=1 (not judged at the tiny size)\n"},
         {"MISSED", " met\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        int status = 0;
        const std::string lines = ResultLines(c.arguments, status);
        EXPECT_EQ(status, c.status) << lines;
        EXPECT_NE(lines.find("RESULT alike_sides ratio="), std::string::npos) << lines;
        for (const std::string& line : c.lines)
            EXPECT_NE(lines.find(line), std::string::npos) << line << "\n" << lines;
        for (const std::string& part : c.never)
            EXPECT_EQ(lines.find(part), std::string::npos) << part << "\n" << lines;
    }
}

} // namespace

// The lines a benchmark ends with: one per goal, judged at the full size; at the tiny size (the
// smoke run the test command makes) the same lines say they are not judged, and never "MISSED".

#include <sys/wait.h>

#include <string>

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

TEST(BenchGoalLines, TheFullSizeJudgesEachGoal)
{
#ifndef HV_GOAL_LINES_PROGRAM
    GTEST_SKIP() << "built without Google Benchmark";
#endif
    int status = 0;
    const std::string lines = ResultLines("", status);
    EXPECT_EQ(status, 1) << "a missed goal fails the run\n" << lines;
    EXPECT_NE(lines.find("RESULT alike_sides ratio="), std::string::npos) << lines;
    EXPECT_NE(lines.find(" goal=<=0.1 MISSED\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("RESULT counted ratio=2.000 goal=>=1 met\n"), std::string::npos) << lines;
}

TEST(BenchGoalLines, TheTinySizeSaysItJudgesNothing)
{
#ifndef HV_GOAL_LINES_PROGRAM
    GTEST_SKIP() << "built without Google Benchmark";
#endif
    int status = 0;
    const std::string lines = ResultLines("--tiny", status);
    EXPECT_EQ(status, 0) << lines;
    EXPECT_NE(lines.find(" goal=<=0.1 (not judged at the tiny size)\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("RESULT counted ratio=2.000 goal=>=1 (not judged at the tiny size)\n"), std::string::npos)
        << lines;
    EXPECT_EQ(lines.find("MISSED"), std::string::npos) << lines;
    EXPECT_EQ(lines.find(" met\n"), std::string::npos) << lines;
}

} // namespace

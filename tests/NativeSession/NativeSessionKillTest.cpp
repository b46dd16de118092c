// A save killed at any moment leaves the old file or the new one: a child process rewrites a large
// session over an older one in a loop and is killed with SIGKILL at seeded random moments.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "NativeSessionFixture.h"

namespace {

namespace fs = std::filesystem;
using hvtest::NativeSessionTest;

TEST_F(NativeSessionTest, AKilledSaveLeavesTheOldFileOrTheNew)
{
    const auto oldRecord = hvtest::MakeGridSession(100, 100, 0, false);
    const auto newRecord = hvtest::MakeGridSession(100, 100, 1, false);
    const fs::path oldFile = TempFolder() / "old.hvsx", newFile = TempFolder() / "new.hvsx";
    const fs::path destination = TempFolder() / "session.hvsx";
    ASSERT_TRUE(Write(oldRecord, oldFile));
    // How long one save takes here bounds the moments the kills are spread over.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(Write(newRecord, newFile));
    const auto saveMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    const std::string oldBytes = hvtest::ReadFile(oldFile), newBytes = hvtest::ReadFile(newFile);
    ASSERT_NE(oldBytes, newBytes);

    std::mt19937 random(117);
    std::uniform_int_distribution<int> moment(0, int(saveMs * 3 / 2) + 1);
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        fs::copy_file(oldFile, destination, fs::copy_options::overwrite_existing);
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            for (;;) {
                if (!Write(newRecord, destination))
                    _exit(3);
                const char done = 1;
                if (write(pipeEnds[1], &done, 1) != 1)
                    _exit(4);
            }
        }
        close(pipeEnds[1]);
        // The kill comes when the bound passes or a save has just ended, whichever is first.
        pollfd ready{pipeEnds[0], POLLIN, 0};
        poll(&ready, 1, moment(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(pipeEnds[0]);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
        const std::string left = hvtest::ReadFile(destination);
        EXPECT_TRUE(left == oldBytes || left == newBytes) << left.size() << " bytes";
        sawOld += left == oldBytes;
        sawNew += left == newBytes;
    }
    // The destination reads back as a record.
    const boost::intrusive_ptr<app::session::SessionInfo> read(new app::session::SessionInfo);
    hbe::ExtendedErrorInfo errors;
    EXPECT_EQ(Read(destination, read, errors), 0);
    RecordProperty("old", sawOld);
    RecordProperty("new", sawNew);
}

} // namespace

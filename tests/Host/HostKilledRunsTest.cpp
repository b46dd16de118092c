// hvhost killed as a crash ends it, in the middle of a mixdown, a bounce and a --play-to, a few
// times over: the next start removes what the killed runs left (the temporaries beside the
// destinations, the audio of their run folders), and --recover is clean on its second run.

#include <poll.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

namespace fs = std::filesystem;

/// How a killed run went.
struct Killed {
    bool wroteBeforeTheKill = false; // its temporary beside the destination was being written
    bool killedBySignal = false;     // it was still running when killed
};

/// Runs hvhost with `arguments` and kills it (SIGKILL) as soon as it writes a safe-save temporary
/// in `folder` whose name starts with `prefix`; bounded: a run that never writes one is killed after
/// `bound` milliseconds.
Killed RunUntilWriting(const std::string& arguments, const fs::path& folder, const std::string& prefix,
                       int bound = 60000)
{
    Killed result;
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_MODIFY) < 0)
        return result;
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string command = std::string("exec '") + HVHOST_PATH + "' " + arguments + " >/dev/null 2>&1";
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The child's end is seen too: a run that ends before it writes is not waited for.
    const int ended = int(::syscall(SYS_pidfd_open, child, 0));
    pollfd fds[2] = {{watch, POLLIN, 0}, {ended, POLLIN, 0}};
    while (!result.wroteBeforeTheKill && ::poll(fds, ended >= 0 ? 2 : 1, bound) > 0 && !(fds[1].revents & POLLIN)) {
        alignas(inotify_event) char buffer[4096];
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const std::string name = event->len > 0 ? event->name : "";
            if (name.rfind(prefix, 0) == 0 && name.find(".~hvsave") != std::string::npos)
                result.wroteBeforeTheKill = true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.killedBySignal = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (ended >= 0)
        ::close(ended);
    ::close(watch);
    return result;
}

/// Runs hvhost with `arguments` and kills it (SIGKILL) once a file whose name starts with `prefix`
/// and ends with `suffix` is put in place in `folder` (made or renamed there); killed after `bound`
/// milliseconds at the latest. True when such a file came before the kill.
bool RunUntilPlaced(const std::string& arguments, const fs::path& folder, const std::string& prefix,
                    const std::string& suffix, int bound = 60000)
{
    fs::create_directories(folder);
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string command = std::string("exec '") + HVHOST_PATH + "' " + arguments + " >/dev/null 2>&1";
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const int ended = int(::syscall(SYS_pidfd_open, child, 0));
    pollfd fds[2] = {{watch, POLLIN, 0}, {ended, POLLIN, 0}};
    bool placed = false;
    while (!placed && ::poll(fds, ended >= 0 ? 2 : 1, bound) > 0 && !(fds[1].revents & POLLIN)) {
        alignas(inotify_event) char buffer[4096];
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const std::string name = event->len > 0 ? event->name : "";
            placed = placed || (name.rfind(prefix, 0) == 0 && name.size() >= suffix.size() &&
                                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0);
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (ended >= 0)
        ::close(ended);
    ::close(watch);
    return placed;
}

/// The regular files under `folder` (recursively) whose name holds `part` or whose size exceeds
/// `bytes`.
std::vector<std::string> FilesMatching(const fs::path& folder, const std::string& part, uintmax_t bytes)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        const std::string name = it->path().filename().string();
        if ((!part.empty() && name.find(part) != std::string::npos) || it->file_size() > bytes)
            found.push_back(it->path().string() + " (" + std::to_string(it->file_size()) + " bytes)");
    }
    return found;
}

class HostKilledRuns : public hvtest::IsolatedFolders {};

TEST_F(HostKilledRuns, TheNextStartRemovesWhatKilledMixdownsBouncesAndPlaybacksLeft)
{
    const fs::path modules = AppDir() / "Plug-Ins" / "Session";
    fs::create_directories(modules);
    fs::copy_file(HV_NATIVE_SESSION_MODULE, modules / "NativeSession.hses");
    hvtest::TempDir files;
    // A minute of stereo on two tracks: each job writes for long enough to be killed in the middle.
    const std::string tone = (files / "tone.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 48000 * 60));
    const fs::path session = files / "s.hvsx";
    int status = 0;
    std::string errors;
    hosttest::RunHost("--session 'new " + session.string() + " 48000 stereo' --session 'add-clip " + tone +
                          "' --session 'add-clip " + tone + " track=2' --session save",
                      status, errors);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << errors;
    const fs::path bounced = files / "Bounced Files";
    fs::create_directories(bounced);

    const std::string open = "--open '" + session.string() + "' ";
    struct Job {
        const char* what;
        std::string arguments;
        fs::path folder;     // where it writes
        std::string prefix;  // the start of its temporary's name there
    } jobs[] = {
        {"mixdown", open + "--session 'mixdown-new all " + (files / "mix.wav").string() + "'", files.Path(), ".mix.wav"},
        {"bounce", open + "--session 'bounce track'", bounced, ".Bounce_"},
        {"play-to", open + "--play-to '" + (files / "played.wav").string() + "'", files.Path(), ".played.wav"},
    };
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        for (const Job& job : jobs) {
            SCOPED_TRACE(std::string(job.what) + ", round " + std::to_string(round + 1));
            const Killed killed = RunUntilWriting(job.arguments, job.folder, job.prefix);
            EXPECT_TRUE(killed.wroteBeforeTheKill);
            EXPECT_TRUE(killed.killedBySignal) << "it ended before the kill";
        }
    }
    // No destination holds a killed job's audio (a killed bounce leaves only the empty file that
    // kept its name).
    EXPECT_FALSE(fs::exists(files / "mix.wav"));
    EXPECT_FALSE(fs::exists(files / "played.wav"));
    for (const fs::directory_entry& entry : fs::directory_iterator(bounced)) {
        if (entry.path().filename().string().rfind(".", 0) != 0) {
            EXPECT_EQ(entry.file_size(), 0u) << entry.path();
        }
    }
    // The last kill left its temporary beside its destination: the start below has work to do.
    ASSERT_FALSE(FilesMatching(files.Path(), ".~hvsave", UINTMAX_MAX).empty());

    hosttest::RunHost("-c help", status, errors);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << errors;
    EXPECT_EQ(FilesMatching(files.Path(), ".~hvsave", UINTMAX_MAX), std::vector<std::string>{});
    EXPECT_EQ(FilesMatching(TempFolder(), "", 1u << 20), std::vector<std::string>{}) << "nothing over 1 MB";

    // The killed runs' recovery records are taken once; the next --recover finds nothing amiss.
    hosttest::RunHost("--recover", status, errors);
    EXPECT_TRUE(WIFEXITED(status)) << errors;
    hosttest::RunHost("--recover", status, errors);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << errors;
    EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
}

// A layout never saved has its recovery copy as a session has: killed once it is written, the
// next --recover brings the layout back, and the one after finds nothing left to trip over.
TEST_F(HostKilledRuns, AnUnsavedLayoutKilledComesBackFromItsRecoveryCopyAndLeavesNothingBehind)
{
    const fs::path recovery = TempFolder() / "Orvane" / "Halvern" / "1.0" / "Recovery";
    const std::string prefs = "--prefs '" + (TempFolder() / "prefs").string() + "'";
    ASSERT_TRUE(RunUntilPlaced(prefs + " --cd new --idle 60", recovery, "~", ".hvcd"))
        << "no recovery copy of the unsaved layout was written";
    int status = 0;
    std::string errors;
    std::string printed = hosttest::RunHost(prefs + " --recover", status, errors);
    EXPECT_EQ(WEXITSTATUS(status), 0) << printed << errors;
    // It comes back under the name it had, not an empty one.
    EXPECT_NE(printed.find("Recovered \"Untitled CD Layout 1\": CD layout document"), std::string::npos) << printed;
    printed = hosttest::RunHost(prefs + " --recover", status, errors);
    EXPECT_EQ(WEXITSTATUS(status), 0) << printed << errors;
    EXPECT_NE(printed.find("Recovered 0 documents from 0 recovery records"), std::string::npos) << printed;
}

} // namespace

namespace {

class HostKilledBatch : public hvtest::IsolatedFolders {};

// A batch killed while it writes leaves its claim on the output's name; the rerun takes that claim
// over (its lock died with the run) and writes the name itself, not "_2". A name whose file is
// there gets "_2" and the record says why, unless overwrite=1 is asked.
TEST_F(HostKilledBatch, TheRerunOfAKilledBatchWritesTheNamesItClaimed)
{
    const fs::path in = TempFolder() / "in", out = TempFolder() / "out";
    fs::create_directories(in);
    fs::create_directories(out);
    const std::string big = (in / "big.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(big, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 48000 * 240));
    {
        std::ofstream(TempFolder() / "list.txt") << big << "\n";
    }
    const std::string prefs = "--prefs '" + (TempFolder() / "prefs").string() + "' ";
    int status = 0;
    std::string errors;
    hosttest::RunHost(prefs + "--favorite 'add Loud SimpleAmplify GainAmmount=1'", status, errors);
    ASSERT_EQ(status, 0) << errors;
    const std::string run = prefs + "--batch 'run Loud list=" + (TempFolder() / "list.txt").string() + " out=" +
                            out.string() + " bits=24";
    const Killed killed = RunUntilWriting(run + "'", out, ".~$big");
    ASSERT_TRUE(killed.wroteBeforeTheKill && killed.killedBySignal);
    ASSERT_TRUE(fs::exists(out / "big.wav"));
    EXPECT_EQ(fs::file_size(out / "big.wav"), 0u) << "the killed run's claim";

    std::string printed = hosttest::RunHost(run + "'", status, errors);
    EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
    EXPECT_NE(printed.find("\tdone\t" + big + "\t" + (out / "big.wav").string() + "\t\n"), std::string::npos)
        << printed;
    EXPECT_GT(fs::file_size(out / "big.wav"), 0u);
    EXPECT_FALSE(fs::exists(out / "big_2.wav"));

    // The name's file is there now: the next run keeps it and says so; overwrite=1 replaces it.
    printed = hosttest::RunHost(run + "'", status, errors);
    EXPECT_NE(printed.find("\t" + (out / "big_2.wav").string() + "\tsaved as \"big_2.wav\": \"big.wav\" is taken and is kept"),
              std::string::npos)
        << printed;
    printed = hosttest::RunHost(run + " overwrite=1'", status, errors);
    EXPECT_NE(printed.find("\t" + (out / "big.wav").string() + "\t\n"), std::string::npos) << printed;
    EXPECT_FALSE(fs::exists(out / "big_3.wav"));
}

} // namespace

// Recovering a session through hvhost, as a user does after a crash: one run makes a session of
// one track of 10,000 clips of one short file (lines of 1,000 inserts) and saves it; a second run
// opens it, mutes a clip and is killed once auto-save has written the session's crash-recovery
// copy. Then, alternated pair by pair, "hvhost --recover" (the records restored before each run,
// untimed) beside "hvhost --open FILE" of the saved file, each side ending with "--session info"
// and checked to hold the 10,000 clips. Goal: recover_vs_open (recovery time over opening time, at
// most 1.25): recovering costs what opening the copy does. With --tiny, 20 clips.

#include "HostRecoverBench.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/BenchCommon.h"
#include "common/ExternalTool.h"
#include "common/RunFolder.h"
#include "common/SourceAudio.h"

namespace hostrecover {

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 48000;
constexpr int64_t kClipFrames = 4800;
constexpr size_t kPerLine = 1000;

fs::path gFolder;
size_t gClips = 0;

std::string Quoted(const std::string& word) { return "'" + word + "'"; }

/// The program's command; `quiet` leaves out its progress and status lines.
std::string Host(bool quiet = true)
{
    return "env HV_TEMP_DIR=" + Quoted((gFolder / "temp").string()) + " " + Quoted(HVHOST_PATH) +
           (quiet ? " --quiet" : "") + " --prefs " + Quoted((gFolder / "prefs").string());
}

fs::path SessionFile() { return gFolder / "long.hvsx"; }
fs::path RecoveryFolder() { return gFolder / "temp" / "Orvane" / "Halvern" / "1.0" / "Recovery"; }
fs::path SavedRecords() { return gFolder / "records"; }

/// Runs the shell line and kills it (SIGKILL) once it prints a line starting with `mark`; bounded
/// by two minutes. Whether the mark was seen.
bool RunUntilPrinted(const std::string& line, const std::string& mark)
{
    int out[2];
    if (::pipe(out) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ::execl("/bin/sh", "sh", "-c", ("exec " + line).c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    bool seen = false;
    std::string text;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!seen && std::chrono::steady_clock::now() < until) {
        pollfd fd{out[0], POLLIN, 0};
        if (::poll(&fd, 1, 1000) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
        for (size_t at = 0; !seen && (at = text.find(mark, at)) != std::string::npos; ++at)
            seen = at == 0 || text[at - 1] == '\n';
    }
    ::kill(child, SIGKILL);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return seen;
}

/// One side's command: the run, then its clip count checked.
std::vector<std::string> Checked(const std::string& run)
{
    return {"sh", "-c", run + " --session info | grep -q '^  clips " + std::to_string(gClips) + "'"};
}

} // namespace

bool SetUp()
{
    gFolder = hvbench::MakeRunFolder("hv-host-recover");
    if (gFolder.empty())
        return false;
    gClips = hvbench::Size(size_t(10000), size_t(20));
    const std::string clip = (gFolder / "c.wav").string();
    const hvbench::ChannelBuffers tone = hvbench::MakeTones(2, kClipFrames, kRate, {0.2, 0.1, 0.01});
    if (!hvbench::WriteFloatWav(clip, tone, kRate, kClipFrames))
        return false;
    // The words one by one: the insert lines are too long for one shell line. What the run prints
    // is not the benchmark's output.
    std::vector<std::string> make = {"sh", "-c", "exec \"$@\" >/dev/null", "sh", "env",
                                     "HV_TEMP_DIR=" + (gFolder / "temp").string(), HVHOST_PATH, "--quiet", "--prefs",
                                     (gFolder / "prefs").string(), "--session",
                                     "new " + SessionFile().string() + " 48000 stereo"};
    for (size_t done = 0; done < gClips; done += kPerLine) {
        std::string line = "insert";
        for (size_t i = done; i < std::min(gClips, done + kPerLine); ++i)
            line += " " + clip;
        make.insert(make.end(), {"--session", line + " sequential at=" + std::to_string(int64_t(done) * kClipFrames)});
    }
    make.insert(make.end(), {"--session", "save"});
    if (!hvbench::RunTool(make).ok) {
        std::fprintf(stderr, "hvhost could not make the session\n");
        return false;
    }
    // Auto-save every second or so, no backups: the killed run leaves the copy and its records.
    std::ofstream(gFolder / "prefs" / "ApplicationSettings.xml")
        << "<Section label=\"Root\" version=\"32\"><Section label=\"Prefs\"><Section label=\"Multitrack\">"
           "<KeyVal Key=\"MultitrackAutoSaveInterval\" Type=\"double\">0.02</KeyVal>"
           "<KeyVal Key=\"MultitrackBackupEnabled\" Type=\"bool\">false</KeyVal>"
           "</Section></Section></Section>";
    // Not quiet: the run is killed once it says the copy is written.
    if (!RunUntilPrinted(Host(false) + " --open " + Quoted(SessionFile().string()) +
                             " --session 'select-clips 1:1' --session 'mute on' --idle 120",
                         "status Recovery Data Auto Save completed")) {
        std::fprintf(stderr, "the killed run left no crash-recovery copy\n");
        return false;
    }
    std::error_code failed;
    fs::copy(RecoveryFolder(), SavedRecords(), fs::copy_options::recursive, failed);
    if (failed) {
        std::fprintf(stderr, "cannot keep the recovery records: %s\n", failed.message().c_str());
        return false;
    }
    return true;
}

void Run()
{
    hvbench::Expect("recover_vs_open", hvbench::AtMost(1.25));
    const std::vector<std::string> recover = Checked(Host() + " --recover");
    const std::vector<std::string> open = Checked(Host() + " --open " + Quoted(SessionFile().string()));
    std::vector<double> ratios;
    const int pairs = int(hvbench::Pairs(5));
    for (int pair = 0; pair < pairs; ++pair) {
        hvbench::Measured recovered, opened;
        const auto runRecover = [&] {
            std::error_code ignored;
            fs::remove_all(RecoveryFolder(), ignored);
            fs::copy(SavedRecords(), RecoveryFolder(), fs::copy_options::recursive, ignored);
            recovered = hvbench::RunTool(recover);
        };
        const auto runOpen = [&] { opened = hvbench::RunTool(open); };
        if (pair % 2) {
            runOpen();
            runRecover();
        } else {
            runRecover();
            runOpen();
        }
        if (!recovered.ok || !opened.ok) {
            std::fprintf(stderr, "the recovered or the opened session does not hold its %zu clips\n", gClips);
            return;
        }
        ratios.push_back(recovered.seconds / opened.seconds);
        std::printf("recover pair %d: recover %.3f s, open %.3f s\n", pair + 1, recovered.seconds, opened.seconds);
    }
    hvbench::Record("recover_vs_open", hvbench::Median(ratios), hvbench::AtMost(1.25));
}

void TearDown()
{
    if (gFolder.empty())
        return;
    std::error_code ignored;
    fs::remove_all(gFolder, ignored);
    gFolder.clear();
}

} // namespace hostrecover

/*
 * Forks a helper process and sends it command lines over a pair of pipes; the helper spawns each
 * command, waits for it and sends back one Reply. A request is an argument count, then a length
 * and the bytes of each argument. gRunner holds the helper's pid and this side's pipe ends:
 * StartToolRunner fills it, RunTool uses it and StopToolRunner ends it. MeasureOwn goes without
 * the helper and fills the same Measured figures from getrusage and /proc/self/status.
 */
#include "common/ExternalTool.h"

#include "common/BenchCommon.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

extern char** environ;

namespace hvbench {

namespace {

// A pid of -1 means that no helper is running; RunTool and StopToolRunner test the pid, not the
// descriptors.
struct Runner {
    pid_t pid = -1;
    int toHelper = -1, fromHelper = -1;
} gRunner;

// Crosses the pipe as raw bytes, which works because the helper is a fork of this program and
// shares the struct's layout. For a tool that failed, only `seconds` is filled in.
struct Reply {
    double seconds = 0;
    double peakMB = 0;
    double cpuSeconds = 0;
    double minorFaults = 0;
    int ok = 0;
};

// Adds user and system time: 1 s + 0 s and 600000 + 700000 microseconds give 1 + 1.3 = 2.3 s.
double CpuSeconds(const rusage& u)
{
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// `key` includes the colon. The kernel gives the number behind it in kB, so 204800 after "VmRSS:"
// returns 200. The result is 0 when the file or the line is absent.
double StatusMB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t keyLength = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, keyLength, key) == 0)
            return std::atof(line.c_str() + keyLength + 1) / 1024.0;
    return 0.0;
}

// A pipe may take fewer bytes than asked, so the loop goes on where the last write stopped. Zero
// bytes succeed at once, as an empty argument needs.
bool WriteAll(int fd, const void* data, size_t n)
{
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// End of file counts as failure, even part of the way through a message.
bool ReadAll(int fd, void* data, size_t n)
{
    char* p = static_cast<char*>(data);
    while (n > 0) {
        const ssize_t r = ::read(fd, p, n);
        if (r <= 0)
            return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

// The helper: reads argument lists, runs each (no shell), answers its time and peak.
[[noreturn]] void Helper(int in, int out)
{
    for (;;) {
        uint32_t count = 0;
        // End of file in place of a request is the normal way out, reached when StopToolRunner
        // closes the pipe. _Exit skips the exit handlers and stdio buffers inherited through the
        // fork.
        if (!ReadAll(in, &count, sizeof count))
            std::_Exit(0);
        std::vector<std::string> args(count);
        for (auto& a : args) {
            uint32_t length = 0;
            if (!ReadAll(in, &length, sizeof length))
                std::_Exit(1);
            a.resize(length);
            if (!ReadAll(in, a.data(), length))
                std::_Exit(1);
        }
        // These pointers lead into the strings of `args`, which must stay unchanged until the
        // spawn.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        Reply reply;
        const auto start = std::chrono::steady_clock::now();
        pid_t child = 0;
        if (!args.empty() && posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            rusage usage{};
            // wait4 gives the usage of this one child; RUSAGE_CHILDREN would mix in the tools run
            // earlier.
            if (wait4(child, &status, 0, &usage) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                reply.ok = 1;
                reply.peakMB = double(usage.ru_maxrss) / 1024.0;
                reply.cpuSeconds = CpuSeconds(usage);
                reply.minorFaults = double(usage.ru_minflt);
            }
        }
        reply.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!WriteAll(out, &reply, sizeof reply))
            std::_Exit(1);
    }
}

} // namespace

bool StartToolRunner()
{
    int down[2], up[2];
    if (::pipe(down) != 0 || ::pipe(up) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    // If the helper kept its copy of down[1], its read would never see end of file and
    // StopToolRunner would wait forever.
    if (pid == 0) {
        ::close(down[1]);
        ::close(up[0]);
        Helper(down[0], up[1]);
    }
    ::close(down[0]);
    ::close(up[1]);
    gRunner = {pid, down[1], up[0]};
    return true;
}

// The pipes are closed before waitpid because the helper leaves its loop on end of file. Resetting
// the pid makes a second call do nothing.
void StopToolRunner()
{
    if (gRunner.pid <= 0)
        return;
    ::close(gRunner.toHelper);
    ::close(gRunner.fromHelper);
    ::waitpid(gRunner.pid, nullptr, 0);
    gRunner.pid = -1;
}

Measured RunTool(const std::vector<std::string>& args)
{
    Measured m;
    if (gRunner.pid <= 0)
        return m;
    const uint32_t count = uint32_t(args.size());
    bool ok = WriteAll(gRunner.toHelper, &count, sizeof count);
    for (const auto& a : args) {
        const uint32_t length = uint32_t(a.size());
        ok = ok && WriteAll(gRunner.toHelper, &length, sizeof length) && WriteAll(gRunner.toHelper, a.data(), a.size());
    }
    Reply reply;
    if (!ok || !ReadAll(gRunner.fromHelper, &reply, sizeof reply))
        return m;
    m.seconds = reply.seconds;
    m.cpuSeconds = reply.cpuSeconds;
    m.peakMB = reply.peakMB;
    m.minorFaults = reply.minorFaults;
    m.ok = reply.ok != 0;
    return m;
}

double MedianOf(const std::vector<Measured>& runs, double Measured::*figure)
{
    std::vector<double> v;
    for (const Measured& m : runs)
        v.push_back(m.*figure);
    return Median(std::move(v));
}

double PeakMBOf(const std::vector<Measured>& runs)
{
    double peak = 0;
    for (const Measured& m : runs)
        peak = std::max(peak, m.peakMB);
    return peak;
}

std::string PeakText(const std::vector<Measured>& runs)
{
    // The first run decides the wording for the whole list, so runs of both kinds should not be
    // mixed.
    const bool extra = !runs.empty() && runs.front().extra;
    char text[96];
    if (extra)
        std::snprintf(text, sizeof text, "extra peak %.1f MB", PeakMBOf(runs));
    else
        std::snprintf(text, sizeof text, "peak %.1f MB, %.0f minor faults", PeakMBOf(runs),
                      MedianOf(runs, &Measured::minorFaults));
    return text;
}

double ResidentMB() { return StatusMB("VmRSS:"); }
double PeakResidentMB() { return StatusMB("VmHWM:"); }

Measured MeasureOwn(const std::function<void()>& work)
{
    const double before = ResidentMB();
    {
        // Starts a new peak (Linux); where it cannot, the peak is the process's own.
        std::ofstream clear("/proc/self/clear_refs");
        // The stream's destructor flushes this at the end of the block, before the work starts.
        clear << "5";
    }
    rusage u0{};
    ::getrusage(RUSAGE_SELF, &u0);
    const auto start = std::chrono::steady_clock::now();
    work();
    Measured m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage u1{};
    ::getrusage(RUSAGE_SELF, &u1);
    m.cpuSeconds = CpuSeconds(u1) - CpuSeconds(u0);
    // With 300 MB resident before and a peak of 420 MB this gives 120 MB; a peak below the
    // starting figure counts as 0.
    m.peakMB = std::max(0.0, PeakResidentMB() - before);
    m.extra = true;
    m.ok = true;
    return m;
}

} // namespace hvbench

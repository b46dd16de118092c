#pragma once
// The hvhost program run from a test as a person runs it.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace hosttest {

/// `text` with each CR LF as LF, as the program prints what the core's streams write: the suites
/// that run the host's lines in-process read them as a person reads the program's output.
inline std::string PlainLineEnds(const std::string& text)
{
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            plain += text[i];
    return plain;
}

/// Runs hvhost with `arguments` (the rest of a shell command line), its errors dropped, and returns
/// what it printed; `status` gets its exit status as pclose gives it, -1 when it could not start.
/// With `prefixHost` false, `arguments` is the whole command line (one that runs hvhost through
/// another program).
inline std::string RunHost(const std::string& arguments, int& status, bool prefixHost = true)
{
    const std::string command =
        (prefixHost ? std::string("'") + HVHOST_PATH + "' " : std::string()) + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return {};
    }
    std::string output;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    status = ::pclose(pipe);
    return output;
}

/// RunHost, with what hvhost wrote to its error output in `errors`.
inline std::string RunHost(const std::string& arguments, int& status, std::string& errors)
{
    char name[] = "/tmp/hvhost-errors-XXXXXX";
    const int file = ::mkstemp(name);
    if (file < 0) {
        status = -1;
        return {};
    }
    ::close(file);
    std::string output;
    const std::string command = std::string("'") + HVHOST_PATH + "' " + arguments + " 2>'" + name + "'";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        status = ::pclose(pipe);
    } else {
        status = -1;
    }
    std::ostringstream text;
    text << std::ifstream(name).rdbuf();
    errors = text.str();
    ::unlink(name);
    return output;
}

/// The exit code in a wait status as pclose gives it; -1 when the program did not exit.
inline int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

/// RunHost with the preferences folder `prefs` given first; `status` gets the exit code (-1 when
/// the program did not exit) and `errors` what it wrote to its error output.
inline std::string RunHostWithPrefs(const std::filesystem::path& prefs, const std::string& arguments, int& status,
                                    std::string& errors)
{
    const std::string out = RunHost("--prefs '" + prefs.string() + "' " + arguments, status, errors);
    status = ExitCode(status);
    return out;
}

/// `text` split at its line feeds.
inline std::vector<std::string> OutputLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

/// Runs hvhost in the background with its output on a pipe: lines are read until `done` holds
/// for one (or the output ends), then the host is killed as a crash would end it (SIGKILL).
inline std::string RunHostUntilKilled(const std::string& arguments, const std::function<bool(const std::string&)>& done)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        const std::string command = std::string("exec '") + HVHOST_PATH + "' " + arguments + " 2>/dev/null";
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    FILE* in = ::fdopen(fds[0], "r");
    std::string output, line;
    char buffer[4096];
    bool finished = false;
    while (!finished && std::fgets(buffer, sizeof buffer, in)) {
        output += buffer;
        line += buffer;
        if (!line.empty() && line.back() == '\n') {
            finished = done(line);
            line.clear();
        }
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::fclose(in);
    return output;
}

/// What soxi says of a file on its error output: its warnings ("" for a file it reads cleanly).
inline std::string SoxiWarnings(const std::string& path)
{
    std::string text;
    if (FILE* pipe = ::popen(("soxi '" + path + "' 2>&1 >/dev/null").c_str(), "r")) {
        char buffer[1024];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

} // namespace hosttest

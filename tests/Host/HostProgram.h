#pragma once
// The hvhost program run from a test as a person runs it.

#include <cstdio>
#include <string>

namespace hosttest {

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

} // namespace hosttest

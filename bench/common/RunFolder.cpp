/*
 * Makes a unique run folder and reports the process's peak memory.
 */
#include "common/RunFolder.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace hvbench {

std::filesystem::path MakeRunFolder(const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (std::filesystem::path(tmp ? tmp : "/tmp") / (name + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so `pattern` must be writable and afterwards holds the
    // real name, such as "/tmp/bench-a1B2c3".
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return {};
    }
    const std::filesystem::path folder = pattern;
    ::setenv("HV_TEMP_DIR", (folder / "temp").c_str(), 1);
    return folder;
}

void PrintPeakMemory()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
}

} // namespace hvbench

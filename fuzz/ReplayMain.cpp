// Runs a fuzz target over every file of the folders (or files) given on the command line, so the
// seed corpus of each reader is part of the ordinary tests when no fuzzing engine is linked.
// "-timeout=N" bounds each input to N seconds, as libFuzzer's option does: an input that runs
// longer (a reader that hangs) ends the run as a failure that names it.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static unsigned gTimeout = 0;
static char gRunning[4096];

static void OnTimeout(int)
{
    static const char kSays[] = "an input ran past its time bound: ";
    (void)!::write(2, kSays, sizeof kSays - 1);
    (void)!::write(2, gRunning, std::strlen(gRunning));
    (void)!::write(2, "\n", 1);
    ::_exit(70);
}

static int RunFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::snprintf(gRunning, sizeof gRunning, "%s", path.c_str());
    ::alarm(gTimeout);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ::alarm(0);
    return 1;
}

int main(int argc, char** argv)
{
    int count = 0;
    std::signal(SIGALRM, OnTimeout);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-timeout=", 9) == 0) {
            gTimeout = unsigned(std::strtoul(argv[i] + 9, nullptr, 10));
            continue;
        }
        std::filesystem::path arg(argv[i]);
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(arg))
                if (entry.is_regular_file())
                    count += RunFile(entry.path());
        } else if (std::filesystem::exists(arg)) {
            count += RunFile(arg);
        } else {
            std::fprintf(stderr, "no such corpus: %s\n", argv[i]);
            return 1;
        }
    }
    std::printf("replayed %d inputs\n", count);
    return count > 0 ? 0 : 1;
}

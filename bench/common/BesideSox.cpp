/*
 * Runs our work and a sox command in turn, keeps the measurements of each turn in the case, and
 * turns them into one recorded ratio. A pair appends one entry to each of the case's two run
 * lists, and the report later matches those lists by index, so both sides must run equally often
 * and in step. The tool runner has to be started before the first sox turn. The remaining helpers
 * handle options, CPU lists, folders and a tone measurement for such benchmarks.
 */
#include "common/BesideSox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include <fcntl.h>
#include <unistd.h>

#include "common/RunFolder.h"

namespace hvbench {

Measured RunSox(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {"sox"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const Measured m = RunTool(command);
    if (!m.ok) {
        std::fprintf(stderr, "sox failed or is not installed\n");
        std::exit(2);
    }
    return m;
}

// The reference returned points into oursRuns and holds only until the next run is added.
const Measured& RunOurs(SoxCase& c)
{
    bool done = false;
    c.oursRuns.push_back(MeasureOwn([&] { done = c.ours(); }));
    // This can only go from true to false, so one bad run spoils the case however many good ones
    // follow. A run that failed is not checked.
    c.correct = c.correct && done && c.check();
    return c.oursRuns.back();
}

const Measured& RunSox(SoxCase& c)
{
    c.soxRuns.push_back(RunSox(c.sox));
    return c.soxRuns.back();
}

double SoxOverOurs(const std::vector<Measured>& ours, const std::vector<Measured>& sox)
{
    std::vector<double> ratios;
    // Run i of ours is compared with run i of sox, and runs without a partner are ignored. Sox at
    // 300 ms beside ours at 200 ms gives 1.5, so above 1 means ours was faster.
    for (size_t i = 0; i < std::min(ours.size(), sox.size()); ++i)
        ratios.push_back(sox[i].seconds / ours[i].seconds);
    return ratios.empty() ? std::nan("") : Median(std::move(ratios));
}

namespace {

void PrintCase(const SoxCase& c)
{
    std::printf("%s: ours %.0f ms (%.0f ms of CPU, %s), sox %.0f ms (%.0f ms of CPU, %s)%s\n", c.name,
                1000 * MedianOf(c.oursRuns, &Measured::seconds), 1000 * MedianOf(c.oursRuns, &Measured::cpuSeconds),
                PeakText(c.oursRuns).c_str(), 1000 * MedianOf(c.soxRuns, &Measured::seconds),
                1000 * MedianOf(c.soxRuns, &Measured::cpuSeconds), PeakText(c.soxRuns).c_str(),
                c.correct ? "" : "; OUR OUTPUT IS WRONG");
}

} // namespace

void ReportCase(const SoxCase& c, Goal goal)
{
    PrintCase(c);
    // NaN is not finite, so Finish reports a case with wrong output as missed, however fast it
    // was.
    Record(c.name, c.correct ? SoxOverOurs(c.oursRuns, c.soxRuns) : std::nan(""), goal);
}

void ReportCaseOursOverSox(const SoxCase& c, Goal goal)
{
    PrintCase(c);
    Record(c.name, c.correct ? 1.0 / SoxOverOurs(c.oursRuns, c.soxRuns) : std::nan(""), goal);
}

void RunAlternatedPair(SoxCase& c)
{
    if (c.oursRuns.size() % 2 == 0) {
        RunOurs(c);
        RunSox(c);
    } else {
        RunSox(c);
        RunOurs(c);
    }
}

void RegisterAlternatedPairs(SoxCase& c, int pairs)
{
    // The case is captured by reference because its runs must still be there for the report after
    // the benchmark ends.
    benchmark::RegisterBenchmark(c.name, [&c](benchmark::State& state) {
        for (auto _ : state) {
            RunAlternatedPair(c);
            // Manual time keeps sox's turn and the output check out of the time Google Benchmark
            // shows.
            state.SetIterationTime(c.oursRuns.back().seconds);
        }
    })->Iterations(pairs)->UseManualTime()->Unit(benchmark::kMillisecond);
}

bool TakeBesideSoxOptions(int& argc, char** argv, double& seconds, int& pairs)
{
    Init(&argc, argv);
    // The smoke sizes are set before the options are read, so --tiny --seconds=5 gives five
    // seconds and still one pair.
    if (Tiny()) {
        seconds = 2;
        pairs = 1;
    }
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            seconds = std::max(1.0, std::atof(argv[i] + 10));
        else if (std::strncmp(argv[i], "--pairs=", 8) == 0)
            pairs = std::max(1, std::atoi(argv[i] + 8));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (!StartToolRunner()) {
        std::fprintf(stderr, "cannot start the helper that runs sox\n");
        return false;
    }
    return true;
}

std::filesystem::path StartBesideSox(int& argc, char** argv, const std::string& name, double& seconds, int& pairs)
{
    if (!TakeBesideSoxOptions(argc, argv, seconds, pairs))
        return {};
    return MakeRunFolder(name);
}

void PrintSource(double seconds, int channels, int rate, int64_t frames, double buffersMB)
{
    // Four bytes a sample: 60 s of stereo at 48000 Hz is 2880000 frames, or 22.0 MB.
    std::printf("\nsource: %.0f s of %d-channel float at %d Hz (%.1f MB in memory); source and output buffers "
                "held throughout: %.1f MB; process peak: %.1f MB\n",
                seconds, channels, rate, double(frames) * channels * 4 / (1 << 20), buffersMB, PeakResidentMB());
}

double ToneAmplitude(const float* x, double frequency, int64_t count, int rate)
{
    double s = 0, c = 0;
    for (int64_t i = 0; i < count; ++i) {
        const double w = 2 * std::numbers::pi * frequency * double(i) / rate;
        s += x[i] * std::sin(w);
        c += x[i] * std::cos(w);
    }
    // Correlating with both sine and cosine makes the result independent of the tone's phase. Over
    // whole periods a sine of amplitude 0.5 sums to 0.5 * count / 2 in s and to about 0 in c, so
    // the factor 2 / count gives back 0.5.
    return 2 * std::hypot(s, c) / double(count);
}

void TakeFileListOptions(int& argc, char** argv, std::string& cpus, size_t& files)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--cpus=", 7) == 0)
            cpus = argv[i] + 7;
        else if (std::strncmp(argv[i], "--files=", 8) == 0)
            files = size_t(std::max(1, std::atoi(argv[i] + 8)));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}

int TasksetCpuCount(const std::string& list)
{
    int count = 0;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string part = list.substr(start, end - start);
        // A range counts both its ends, so "0-5,9" gives 6 + 1 = 7. A reversed range such as "5-2"
        // counts as one.
        const size_t dash = part.find('-');
        if (dash == std::string::npos)
            count += 1;
        else
            count += std::max(1, std::atoi(part.c_str() + dash + 1) - std::atoi(part.c_str()) + 1);
        start = end + 1;
    }
    return std::max(1, count);
}

std::vector<std::string> Pinned(const std::string& cpus, std::vector<std::string> command)
{
    command.insert(command.begin(), {"taskset", "-c", cpus});
    return command;
}

void EmptyFolder(const std::filesystem::path& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
}

bool FlushFiles(const std::filesystem::path& folder)
{
    const auto flush = [](const std::filesystem::path& path, int flags) {
        const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool synced = ::fsync(fd) == 0;
        ::close(fd);
        return synced;
    };
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file() && !flush(entry.path(), O_RDONLY))
            return false;
    // A folder that cannot be opened yields an empty loop, so the error has to be looked at here
    // or it would pass as success. The folder is flushed last because syncing a file does not by
    // itself make its directory entry durable.
    return !error && flush(folder, O_RDONLY | O_DIRECTORY);
}

} // namespace hvbench

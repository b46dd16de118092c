// A batch over many files beside sox: 1,000 generated 10 s 48 kHz stereo 24-bit WAVs (--files=N,
// --seconds=N, --pairs=N, --cpus=LIST for taskset, 0-5 by default). Our side is one hvhost run,
// --batch "run Gain6 list=... out=... bits=16 dither=0", which makes each output durable before it
// is told; sox's is xargs running one "sox -D -V1 IN -b 16 OUT gain 6 && sync OUT" per file (each
// output flushed, as ours are), as many at once as there are CPUs in the list. The generated inputs
// are flushed to disk before the first pair, so that neither side pays for writing them out. Both
// are pinned to the same CPUs and alternated in pairs; after each pair the outputs are compared
// (every tenth file, all of them in the smoke run): the same length, samples within one step of 16
// bits.
//
// Goals, one RESULT line each:
//   batch_gain_1000: sox / ours >= 1.0;
//   batch_memory: hvhost's peak resident memory over the whole list over its peak over the first
//   tenth of it (at least one file), <= 1.25: the open files stay within the window whatever the
//   list's length.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/BenchCommon.h"
#include "common/BesideSox.h"
#include "common/ExternalTool.h"
#include "common/RunFolder.h"

namespace {

namespace fs = std::filesystem;

bool ReadFile(const fs::path& path, std::vector<float>& samples, int64_t& frames)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return false;
    samples.resize(size_t(info.frames) * size_t(info.channels));
    frames = sf_readf_float(file, samples.data(), info.frames);
    const bool sixteen = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
    sf_close(file);
    return sixteen && frames == info.frames;
}

/// Our output of each compared file agrees with sox's.
bool OutputsAgree(const fs::path& ours, const fs::path& sox, size_t files, size_t every)
{
    for (size_t i = 0; i < files; i += every) {
        const std::string name = "f" + std::to_string(i) + ".wav";
        std::vector<float> a, b;
        int64_t na = 0, nb = 0;
        if (!ReadFile(ours / name, a, na) || !ReadFile(sox / name, b, nb) || na != nb || a.size() != b.size())
            return false;
        for (size_t s = 0; s < a.size(); ++s)
            if (std::fabs(a[s] - b[s]) > 1.0f / 32768.0f + 1e-7f)
                return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 10;
    int pairs = 3;
    std::string cpus = "0-5";
    size_t files = 1000;
    hvbench::TakeFileListOptions(argc, argv, cpus, files);
    const fs::path folder = hvbench::StartBesideSox(argc, argv, "hv-batch-process", seconds, pairs);
    if (folder.empty())
        return 2;
    if (hvbench::Tiny())
        files = 12;
    const fs::path in = folder / "in", ours = folder / "ours", sox = folder / "sox";
    fs::create_directories(in);
    char length[32];
    std::snprintf(length, sizeof length, "%.3f", seconds);
    const fs::path source = folder / "source.wav";
    if (!hvbench::RunTool({"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", source.string(), "synth", length,
                           "pinknoise", "sine", "440", "gain", "-n", "-10"})
             .ok) {
        std::fprintf(stderr, "cannot make the source with sox\n");
        return 2;
    }
    // One list for our side, the pairs "IN OUT" for sox's; and the first tenth for the memory run.
    const size_t tenth = std::max<size_t>(1, files / 10);
    {
        std::ofstream list(folder / "files.txt"), few(folder / "tenth.txt"), soxPairs(folder / "pairs.txt");
        for (size_t i = 0; i < files; ++i) {
            const std::string name = "f" + std::to_string(i) + ".wav";
            fs::copy_file(source, in / name, fs::copy_options::overwrite_existing);
            list << (in / name).string() << "\n";
            if (i < tenth)
                few << (in / name).string() << "\n";
            soxPairs << (in / name).string() << "\n" << (sox / name).string() << "\n";
        }
    }
    fs::remove(source);

    // The favorite, kept in a favorites file of its own that the runs only read.
    const fs::path prefs = folder / "prefs";
    if (!hvbench::RunTool({"env", "HV_TEMP_DIR=" + (folder / "temp").string(), HVHOST_PATH, "--prefs", prefs.string(),
                           "--favorite", "add Gain6 SimpleAmplify GainAmmount=6"})
             .ok) {
        std::fprintf(stderr, "cannot add the favorite\n");
        return 2;
    }
    const auto host = [&](const fs::path& list) {
        // Its records (a line per file) are not the benchmark's output.
        return hvbench::Pinned(cpus, {"sh", "-c", "exec \"$@\" >/dev/null", "sh", "env", "HV_TEMP_DIR=" + (folder / "temp").string(),
                             HVHOST_PATH, "--quiet", "--prefs",
                             (folder / "run-prefs").string(), "--batch",
                             "run Gain6 list=" + list.string() + " favorites=" + (prefs / "Favorites.xml").string() +
                                 " out=" + ours.string() + " bits=16 dither=0"});
    };
    const std::vector<std::string> soxCommand =
        hvbench::Pinned(cpus, {"xargs", "-a", (folder / "pairs.txt").string(), "-P", std::to_string(hvbench::TasksetCpuCount(cpus)), "-n", "2",
                      "sh", "-c", "sox -D -V1 \"$0\" -b 16 \"$1\" gain 6 && sync \"$1\""});
    // The inputs on disk before either side runs: a first run would otherwise wait for their
    // write-back while the other does not.
    if (!hvbench::FlushFiles(in)) {
        std::fprintf(stderr, "cannot flush the inputs\n");
        return 2;
    }
    std::printf("%zu files of %s s of 48 kHz stereo 24-bit (%.0f MB in all); both sides pinned to CPUs %s\n", files,
                length, double(files) * seconds * 48000 * 6 / (1 << 20), cpus.c_str());

    hvbench::SoxCase result{"batch_gain_1000", {}, {}, {}};
    for (int p = 0; p < pairs; ++p) {
        const auto runOurs = [&] {
            hvbench::EmptyFolder(ours);
            result.oursRuns.push_back(hvbench::RunTool(host(folder / "files.txt")));
            result.correct = result.correct && result.oursRuns.back().ok;
        };
        const auto runSox = [&] {
            hvbench::EmptyFolder(sox);
            result.soxRuns.push_back(hvbench::RunTool(soxCommand));
        };
        if (p % 2 == 0) {
            runOurs();
            runSox();
        } else {
            runSox();
            runOurs();
        }
        result.correct = result.correct && result.soxRuns.back().ok &&
                         OutputsAgree(ours, sox, files, hvbench::Tiny() ? 1 : 10);
    }
    hvbench::ReportCase(result, hvbench::AtLeast(1.0));

    // Memory: the whole list against its first tenth, each the median of three runs alternated.
    std::vector<double> wholePeaks, tenthPeaks;
    bool ok = true;
    for (int run = 0; run < 3; ++run) {
        hvbench::EmptyFolder(ours);
        const hvbench::Measured whole = hvbench::RunTool(host(folder / "files.txt"));
        hvbench::EmptyFolder(ours);
        const hvbench::Measured part = hvbench::RunTool(host(folder / "tenth.txt"));
        ok = ok && whole.ok && part.ok;
        wholePeaks.push_back(whole.peakMB);
        tenthPeaks.push_back(part.peakMB);
    }
    const double wholeMB = hvbench::Median(wholePeaks), tenthMB = hvbench::Median(tenthPeaks);
    std::printf("memory: %zu files %.1f MB, %zu files %.1f MB (medians of three runs each)\n", files, wholeMB, tenth,
                tenthMB);
    hvbench::Record("batch_memory", ok && tenthMB > 0 ? wholeMB / tenthMB : std::nan(""), hvbench::AtMost(1.25));
    hvbench::StopToolRunner();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return hvbench::Finish();
}

// The OMF interchange export beside sox: 16 stereo 48 kHz 24-bit files (60 s each by default;
// --seconds=N, --pairs=N, --cpus=LIST for taskset, 0-5 by default), a session of 16 stereo tracks
// each holding its file cut into 10 clips, exported by one hvhost process as 44.1 kHz 16-bit mono
// AIFF files (one per clip and channel), each on the disk when the run ends; sox makes the same
// 320 files as a user would on the same CPUs: xargs running one command per file (the clip's
// range, its channel, the rate) followed by "sync FILE", as many at once as there are CPUs. The
// sides alternate; each of our runs must leave 320 files of the right length.
//
// Goal, one RESULT line: omf_conform, sox / ours (the median over the pairs), at least 1.0.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/BenchCommon.h"
#include "common/BesideSox.h"
#include "common/ExternalTool.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTracks = 16;
constexpr int kClips = 10;

std::string Frames(int64_t frames) { return std::to_string(frames) + "s"; }

/// Our 320 files: the AIFF files in `out` of the right length (44.1 kHz, mono, 16 bits).
bool OursAreRight(const fs::path& out, int64_t clipFrames)
{
    int files = 0;
    const int64_t expected = int64_t(std::llround(double(clipFrames) * 44100.0 / 48000.0));
    for (const auto& entry : fs::directory_iterator(out)) {
        if (entry.path().extension() != ".aif")
            continue;
        SF_INFO info{};
        SNDFILE* file = sf_open(entry.path().c_str(), SFM_READ, &info);
        if (!file)
            return false;
        sf_close(file);
        if (info.channels != 1 || info.samplerate != 44100 || std::llabs(info.frames - expected) > 1)
            return false;
        ++files;
    }
    return files == kTracks * kClips * 2;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 60;
    int pairs = 3;
    std::string cpus = "0-5";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--cpus=", 7) == 0)
            cpus = argv[i] + 7;
    const fs::path folder = hvbench::StartBesideSox(argc, argv, "hv-omf-conform", seconds, pairs);
    if (folder.empty())
        return 2;
    const int64_t frames = int64_t(seconds * 48000);
    const int64_t clipFrames = frames / kClips;
    std::vector<fs::path> sources;
    for (int t = 0; t < kTracks; ++t) {
        sources.push_back(folder / ("track" + std::to_string(t) + ".wav"));
        if (!hvbench::RunTool({"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", sources.back().string(), "synth",
                               std::to_string(seconds), "sine", std::to_string(200 + 20 * t), "sine",
                               std::to_string(300 + 20 * t), "gain", "-n", "-10"})
                 .ok) {
            std::fprintf(stderr, "cannot make the sources with sox\n");
            return 2;
        }
    }
    // The export-only session module in an application folder of the run's own.
    const fs::path modules = folder / "app" / "Plug-Ins" / "Session";
    fs::create_directories(modules);
    fs::copy_file(HV_BENCH_OMF_MODULE, modules / "BenchOmf.hses");
    std::printf("sources: %d files of %.0f s of 48 kHz stereo 24-bit, %d clips each; both sides pinned to CPUs %s\n",
                kTracks, seconds, kClips, cpus.c_str());

    const fs::path ours = folder / "ours", sox = folder / "sox";
    std::vector<std::string> host = {"env", "HV_TEMP_DIR=" + (folder / "temp").string(),
                                     "HV_APP_DIR=" + (folder / "app").string(), HVHOST_PATH, "--quiet", "--prefs",
                                     (folder / "prefs").string(), "--session",
                                     "new " + (folder / "session" / "Mix.hvsx").string() + " 48000 stereo tracks=none"};
    for (int t = 0; t < kTracks; ++t)
        host.insert(host.end(), {"--session", "add-track stereo"});
    for (int t = 0; t < kTracks; ++t)
        host.insert(host.end(),
                    {"--session", "add-clip " + sources[size_t(t)].string() + " track=" + std::to_string(t + 1) + " at=0"});
    for (int c = 1; c < kClips; ++c)
        host.insert(host.end(), {"--session", "razor " + std::to_string(c * clipFrames)});
    host.insert(host.end(), {"--session", "export-omf " + ours.string() + " rate=44100 format=aiff separate=1"});
    host = hvbench::Pinned(cpus, host);

    std::vector<hvbench::Measured> oursRuns, soxRuns;
    bool correct = true;
    const auto runOurs = [&] {
        std::error_code ignored;
        fs::remove_all(ours, ignored);
        fs::remove_all(folder / "session", ignored);
        oursRuns.push_back(hvbench::RunTool(host));
        correct = correct && oursRuns.back().ok && OursAreRight(ours, clipFrames);
    };
    // Sox's jobs, one a line of NUL-separated words: source, file, start, length, channel.
    const fs::path jobs = folder / "jobs.list";
    {
        std::FILE* list = std::fopen(jobs.c_str(), "wb");
        if (!list)
            return 2;
        for (int t = 0; t < kTracks; ++t)
            for (int c = 0; c < kClips; ++c)
                for (int channel = 1; channel <= 2; ++channel) {
                    const fs::path out = sox / ("t" + std::to_string(t) + "c" + std::to_string(c) + "_" +
                                                std::to_string(channel) + ".aif");
                    for (const std::string& word : {sources[size_t(t)].string(), out.string(), Frames(c * clipFrames),
                                                    Frames(clipFrames), std::to_string(channel)})
                        std::fwrite(word.c_str(), 1, word.size() + 1, list);
                }
        std::fclose(list);
    }
    const std::vector<std::string> soxCommand = hvbench::Pinned(
        cpus, {"xargs", "-0", "-a", jobs.string(), "-P", std::to_string(hvbench::TasksetCpuCount(cpus)), "-n", "5", "sh",
               "-c", "sox -V1 \"$0\" -b 16 \"$1\" trim \"$2\" \"$3\" remix \"$4\" rate 44100 && sync \"$1\""});
    const auto runSox = [&] {
        std::error_code ignored;
        fs::remove_all(sox, ignored);
        fs::create_directories(sox);
        soxRuns.push_back(hvbench::RunTool(soxCommand));
        correct = correct && soxRuns.back().ok;
    };
    for (int p = 0; p < pairs; ++p) {
        if (p % 2 == 0) {
            runOurs();
            runSox();
        } else {
            runSox();
            runOurs();
        }
    }
    std::vector<double> ratios;
    for (size_t i = 0; i < oursRuns.size() && i < soxRuns.size(); ++i)
        if (oursRuns[i].seconds > 0)
            ratios.push_back(soxRuns[i].seconds / oursRuns[i].seconds);
    std::printf("omf_conform: ours %.0f ms (%.0f ms of CPU, peak %.0f MB), sox %.0f ms (%.0f ms of CPU) for %d files%s\n",
                1000 * hvbench::MedianOf(oursRuns, &hvbench::Measured::seconds),
                1000 * hvbench::MedianOf(oursRuns, &hvbench::Measured::cpuSeconds), hvbench::PeakMBOf(oursRuns),
                1000 * hvbench::MedianOf(soxRuns, &hvbench::Measured::seconds),
                1000 * hvbench::MedianOf(soxRuns, &hvbench::Measured::cpuSeconds), kTracks * kClips * 2,
                correct ? "" : " (our output was wrong)");
    hvbench::Record("omf_conform", correct && !ratios.empty() ? hvbench::Median(ratios) : std::nan(""),
                    hvbench::AtLeast(1.0));
    hvbench::StopToolRunner();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return hvbench::Finish();
}

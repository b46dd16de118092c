// Exporting the tracks of a session as stems, as a user does, beside sox writing the same files
// as a user would on the same CPUs, the two sides alternated (ours, sox, sox, ours, ...):
// - eight generated ten-minute 48 kHz stereo float WAV files, each the one clip of its own track
//   of a session that one hvhost run made and saved beforehand;
// - ours: one hvhost run opening the session and exporting its clip tracks
//   ("export-stems FOLDER"): each stem rendered and written through the safe save, so on the disk
//   when the run ends;
// - sox: xargs running "sox -D -V1 clip_k.wav -e floating-point -b 32 stem_k.wav && sync
//   stem_k.wav" for the eight clips, as many at once as there are CPUs.
// Each of our stems is read back after our turn (untimed): its length, and every 997th sample
// within 1e-6 of its clip's. Goal: the median of the pair ratios sox time / ours at or above 1.0
// (wall time; CPU time and peak memory of both printed beside it).
// The whole program, hvhost and sox included, is kept to the CPUs of --cpus=LIST (by default the
// last one this process may use).
//
// Options: --seconds=N (length of each file), --pairs=N, --cpus=LIST; --tiny: two seconds, one
// pair, a smoke run.
//
// Ends with one RESULT line per goal (hvbench::Finish): stem_export.

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/BenchCommon.h"
#include "common/BesideSox.h"
#include "common/ExternalTool.h"
#include "common/SourceAudio.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kTracks = 8;

double gSeconds = 600;
int gPairs = 3;
fs::path gFolder;
int64_t gFrames = 0;

std::string ClipPath(int k) { return (gFolder / ("clip_" + std::to_string(k) + ".wav")).string(); }

/// hvhost with the run's own folders; what it prints is not the benchmark's output.
std::vector<std::string> Host(std::vector<std::string> arguments)
{
    std::vector<std::string> command = {"sh", "-c", "exec \"$@\" >/dev/null", "sh", "env",
                                        "HV_TEMP_DIR=" + (gFolder / "temp").string(), HVHOST_PATH, "--quiet",
                                        "--prefs", (gFolder / "prefs").string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

/// The stems in the folder, one per track, named as the export names them.
std::vector<fs::path> Stems(const fs::path& folder)
{
    std::vector<fs::path> stems;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".wav")
            stems.push_back(entry.path());
    std::sort(stems.begin(), stems.end());
    return stems;
}

// Every stem holds its clip (the clip read back from its file): track k's stem is "Track k+1".
bool StemsAreRight()
{
    const std::vector<fs::path> stems = Stems(gFolder / "ours");
    if (stems.size() != size_t(kTracks)) {
        std::fprintf(stderr, "%zu stems written, not %d\n", stems.size(), kTracks);
        return false;
    }
    std::vector<float> frame(kChannels), clipFrame(kChannels);
    for (int k = 0; k < kTracks; ++k) {
        const std::string path = (gFolder / "ours" / ("Track " + std::to_string(k + 1) + ".wav")).string();
        SF_INFO info{}, clipInfo{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        SNDFILE* clip = sf_open(ClipPath(k).c_str(), SFM_READ, &clipInfo);
        bool right = file && clip && info.frames == gFrames && info.channels == kChannels;
        double worst = 0;
        for (int64_t i = 0; right && i < gFrames; i += 997) {
            if (sf_seek(file, i, SEEK_SET) != i || sf_readf_float(file, frame.data(), 1) != 1 ||
                sf_seek(clip, i, SEEK_SET) != i || sf_readf_float(clip, clipFrame.data(), 1) != 1) {
                right = false;
                break;
            }
            for (int c = 0; c < kChannels; ++c)
                worst = std::max(worst, double(std::abs(frame[size_t(c)] - clipFrame[size_t(c)])));
        }
        if (file)
            sf_close(file);
        if (clip)
            sf_close(clip);
        if (!right || worst > 1e-6) {
            std::fprintf(stderr, "stem %s is wrong (largest difference %g)\n", path.c_str(), worst);
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string cpus = hvbench::PinToCpus(&argc, argv);
    if (cpus.empty())
        return 2;
    gFolder = hvbench::StartBesideSox(argc, argv, "hv-stem-export-bench", gSeconds, gPairs);
    if (gFolder.empty())
        return 2;
    const int cpuCount = hvbench::TasksetCpuCount(cpus);
    std::printf("on CPUs %s\n", cpus.c_str());
    gFrames = int64_t(std::llround(gSeconds * kRate));
    std::vector<std::string> make = {"--session", "new " + (gFolder / "Stems.hvsx").string() + " 48000 stereo tracks=none"};
    {
        std::ofstream list(gFolder / "pairs.txt");
        for (int k = 0; k < kTracks; ++k) {
            const hvbench::ChannelBuffers tones =
                hvbench::MakeTones(kChannels, gFrames, kRate, {0.06 + 0.005 * k, 0.03, 0.005});
            if (!hvbench::WriteFloatWav(ClipPath(k), tones, kRate, gFrames)) {
                std::fprintf(stderr, "cannot write %s\n", ClipPath(k).c_str());
                fs::remove_all(gFolder);
                return 2;
            }
            make.insert(make.end(), {"--session", "add-track stereo", "--session",
                                     "add-clip " + ClipPath(k) + " track=" + std::to_string(k + 1)});
            list << ClipPath(k) << "\n" << (gFolder / "sox" / ("stem_" + std::to_string(k) + ".wav")).string() << "\n";
        }
    }
    make.insert(make.end(), {"--session", "save"});
    if (!hvbench::RunTool(Host(make)).ok) {
        std::fprintf(stderr, "hvhost could not make the session\n");
        fs::remove_all(gFolder);
        return 2;
    }
    const std::vector<std::string> ours =
        Host({"--open", (gFolder / "Stems.hvsx").string(), "--session", "export-stems " + (gFolder / "ours").string()});
    const std::vector<std::string> sox = {"xargs", "-d", "\n", "-a", (gFolder / "pairs.txt").string(), "-P",
                                          std::to_string(cpuCount), "-n", "2", "sh", "-c",
                                          "sox -D -V1 \"$0\" -e floating-point -b 32 \"$1\" && sync \"$1\""};

    hvbench::SoxCase c{"stem_export", {}, {}, {}};
    for (int p = 0; p < gPairs; ++p) {
        const auto runOurs = [&] {
            hvbench::EmptyFolder(gFolder / "ours");
            c.oursRuns.push_back(hvbench::RunTool(ours));
            c.correct = c.correct && c.oursRuns.back().ok && StemsAreRight();
        };
        const auto runSox = [&] {
            hvbench::EmptyFolder(gFolder / "sox");
            c.soxRuns.push_back(hvbench::RunTool(sox));
            c.correct = c.correct && c.soxRuns.back().ok;
        };
        if (p % 2 == 0) {
            runOurs();
            runSox();
        } else {
            runSox();
            runOurs();
        }
    }
    std::printf("\n%d tracks of %.0f s of %d-channel float at %d Hz, %d at once on sox's side\n", kTracks, gSeconds,
                kChannels, kRate, cpuCount);
    hvbench::ReportCase(c, hvbench::AtLeast(1.0));
    hvbench::StopToolRunner();
    fs::remove_all(gFolder);
    return hvbench::Finish();
}

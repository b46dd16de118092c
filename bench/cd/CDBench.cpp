// Burning an audio-CD layout of 99 tracks over one generated 74-minute 44.1 kHz 16-bit stereo WAV
// file, read in place, into the disc-image drive: the capture of the disc (hbe::CaptureCDDiscImage,
// made by the burn operation) and the burn (hbe::BurnToCDOperation from the queue), which writes
// one 16-bit WAV file per track and the table of contents, beside sox writing the same 99 WAV
// files from the source, one "sox -D in.wav out.wav trim START LENGTH" per track. The two sides
// alternate; goal ours / sox at most 1.0. Every turn writes into a new folder, removed after it.
// Peak memory: the extra resident memory of our turns and sox's peak.
//
// Options: --seconds=N (length of the source, default 74 minutes), --pairs=N, --cpus=LIST;
// --tiny: two seconds, one pair, a smoke run.
//
// Ends with the line `RESULT cd_burn_99_tracks ratio=<ours/sox> goal=<=1.0 <met|MISSED>`.

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/BenchCommon.h"
#include "common/BesideSox.h"
#include "common/ExternalTool.h"
#include "common/QueuedOperation.h"
#include "common/RunFolder.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/BurnToCDOperation.h"
#include "hbe/CDSequence.h"
#include "hbe/ImageWritableCDDevice.h"
#include "zvcore/threads/Threads.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr int kTracks = 99;
constexpr int64_t kFrame = hbe::CDSequence::kSamplesPerFrame;

double gSeconds = 74 * 60;
int gPairs = 3;
fs::path gFolder;
std::string gWav;
int64_t gFrames = 0;
boost::intrusive_ptr<hbe::CDSequence> gLayout;
int gTurn = 0;
std::vector<hvbench::Measured> gOurs, gSox;
bool gCorrect = true;

// Two tones in 16 bits, written a second at a time.
bool WriteSource()
{
    SF_INFO info{};
    info.channels = 2;
    info.samplerate = kRate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(gWav.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<int16_t> chunk(size_t(kRate) * 2);
    bool ok = true;
    for (int64_t done = 0; ok && done < gFrames; done += kRate) {
        const int64_t n = std::min<int64_t>(kRate, gFrames - done);
        for (int64_t i = 0; i < n; ++i) {
            const double t = double(done + i) / kRate;
            chunk[size_t(2 * i)] = int16_t(12000 * std::sin(2 * M_PI * 220 * t));
            chunk[size_t(2 * i + 1)] = int16_t(9000 * std::sin(2 * M_PI * 330 * t));
        }
        ok = sf_writef_short(file, chunk.data(), n) == n;
    }
    return sf_close(file) == 0 && ok;
}

// Track i: the i-th of 99 equal parts of the source, in whole frames.
int64_t TrackStart(int i) { return gFrames / kFrame * i / kTracks * kFrame; }
int64_t TrackLength(int i) { return TrackStart(i + 1) - TrackStart(i); }

fs::path TurnFolder(const char* side) { return gFolder / (std::string(side) + "-" + std::to_string(gTurn++)); }

void Ours()
{
    const fs::path folder = TurnFolder("ours");
    gOurs.push_back(hvbench::MeasureOwn([&] {
        boost::intrusive_ptr<hbe::ImageWritableCDDevice> drive(new hbe::ImageWritableCDDevice(folder.string()));
        boost::intrusive_ptr<hbe::BurnToCDOperation> burn(new hbe::BurnToCDOperation(drive, gLayout));
        gCorrect = hvbench::RunQueued(burn) && gCorrect;
    }));
    // Every track whole: the last file has the last track's length.
    SF_INFO info{};
    SNDFILE* last = sf_open((folder / "Copy 1" / "Track 99.wav").c_str(), SFM_READ, &info);
    gCorrect = gCorrect && last && info.frames == TrackLength(kTracks - 1);
    if (last)
        sf_close(last);
    fs::remove_all(folder);
}

void Sox()
{
    const fs::path folder = TurnFolder("sox");
    fs::create_directories(folder);
    hvbench::Measured sum;
    sum.ok = true;
    for (int i = 0; i < kTracks; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Track %02d.wav", i + 1);
        const hvbench::Measured m =
            hvbench::RunSox({"-D", "-V1", gWav, (folder / name).string(), "trim", std::to_string(TrackStart(i)) + "s",
                             std::to_string(TrackLength(i)) + "s"});
        sum.seconds += m.seconds;
        sum.cpuSeconds += m.cpuSeconds;
        sum.peakMB = std::max(sum.peakMB, m.peakMB);
    }
    gSox.push_back(sum);
    fs::remove_all(folder);
}

void BurnBesideSox(benchmark::State& state)
{
    hvbench::Alternation pairs;
    for (auto _ : state)
        pairs.Run(Ours, Sox);
    if (!gCorrect) {
        state.SkipWithError("the burn did not write the layout");
        return;
    }
    // The sides' own figures: ours measured in process, sox's summed over its 99 runs.
    std::vector<double> ratios;
    for (size_t i = 0; i < std::min(gOurs.size(), gSox.size()); ++i)
        ratios.push_back(gOurs[i].seconds / gSox[i].seconds);
    std::printf("cd_burn_99_tracks: ours %.0f ms (%.0f ms of CPU, extra peak %.1f MB), sox %.0f ms (%.0f ms of CPU, "
                "peak %.1f MB)\n",
                1e3 * hvbench::MedianOf(gOurs, &hvbench::Measured::seconds),
                1e3 * hvbench::MedianOf(gOurs, &hvbench::Measured::cpuSeconds), hvbench::PeakMBOf(gOurs),
                1e3 * hvbench::MedianOf(gSox, &hvbench::Measured::seconds),
                1e3 * hvbench::MedianOf(gSox, &hvbench::Measured::cpuSeconds), hvbench::PeakMBOf(gSox));
    hvbench::Show(state, pairs);
    hvbench::Record("cd_burn_99_tracks", hvbench::Median(ratios), hvbench::AtMost(1.0));
}

} // namespace

int main(int argc, char** argv)
{
    const std::string cpus = hvbench::PinToCpus(&argc, argv);
    if (cpus.empty())
        return 2;
    gFolder = hvbench::StartBesideSox(argc, argv, "hv-cd-bench", gSeconds, gPairs);
    if (gFolder.empty())
        return 2;
    std::printf("on CPUs %s\n", cpus.c_str());
    zvcore::threads::RegisterMainThread();
    gWav = (gFolder / "source.wav").string();
    gFrames = int64_t(gSeconds * kRate);
    if (!WriteSource()) {
        std::fprintf(stderr, "cannot write %s\n", gWav.c_str());
        fs::remove_all(gFolder);
        return 2;
    }
    const auto source = hvbench::OpenFileSequence(gWav);
    if (!source) {
        fs::remove_all(gFolder);
        return 2;
    }
    gLayout = new hbe::CDSequence(u"Bench");
    hbe::CDSequence::TrackVector tracks;
    for (int i = 0; i < kTracks; ++i)
        tracks.push_back(gLayout->CreateCDTrack(source, TrackStart(i), TrackLength(i)));
    if (!gLayout->SetCDTrackVector(tracks)) {
        std::fprintf(stderr, "cannot lay out the tracks\n");
        fs::remove_all(gFolder);
        return 2;
    }
    std::printf("source: %.0f s of 16-bit stereo at %d Hz in %d tracks\n", gSeconds, kRate, kTracks);
    hvbench::Expect("cd_burn_99_tracks", hvbench::AtMost(1.0));
    benchmark::RegisterBenchmark("cd_burn_99_tracks", BurnBesideSox)
        ->Iterations(gPairs)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);
    hvbench::PrintPeakMemory();
    gLayout.reset();
    fs::remove_all(gFolder);
    hvbench::StopToolRunner();
    return hvbench::Finish();
}

// Burning an audio-CD layout of 99 tracks over one generated 74-minute 44.1 kHz 16-bit stereo WAV
// file, read in place, into the disc-image drive: the capture of the disc (hbe::CaptureCDDiscImage,
// made by the burn operation) and the burn (hbe::BurnToCDOperation from the queue), which writes
// one 16-bit WAV file per track and the table of contents, every file on the disk before the burn
// ends, beside sox writing the same 99 WAV files from the source as a user would on the same CPUs:
// xargs running "sox -D in.wav out.wav trim START LENGTH && sync out.wav" per track, as many at
// once as there are CPUs. The two sides alternate; goal ours / sox at most 1.0. Every turn writes
// into a new folder, removed after it. Peak memory: the extra resident memory of our turns and the
// peak of sox's runs.
//
// Options: --seconds=N (length of the source, default 74 minutes), --pairs=N, --cpus=LIST;
// --tiny: two seconds, one pair, a smoke run.
//
// Second, a CD layout document of three 10-minute tracks, one source at 48 kHz 24-bit used twice
// and one at 44.1 kHz 16-bit, burned into the image drive (the 48 kHz source converted once, then
// the three track files written), beside sox converting and writing the same three track files
// ("sox -D in.wav -r 44100 -b 16 out.wav trim 0 LENGTH && sync out.wav", through xargs as above);
// goal ours / sox at most 1.0.
//
// Ends with the lines `RESULT cd_burn_99_tracks ratio=<ours/sox> goal=<=1.0 <met|MISSED>` and
// `RESULT cd_layout_burn ratio=<ours/sox> goal=<=1.0 <met|MISSED>`.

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
#include "CD/CDDocument.h"
#include "Document/BurningAudio.h"
#include "Document/DocumentManager.h"
#include "Wave/WaveDocument.h"
#include "common/DocumentBenchRun.h"
#include "common/OpenWaveDocument.h"
#include "hbe/AsyncQueueManager.h"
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
int gCpuCount = 1; // of the CPUs this process and its tools are kept to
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

/// Runs one durable sox per job through xargs, as many at once as there are CPUs: each job is its
/// source, its output and the words of sox's output format and effects, in a list of its own.
hvbench::Measured SoxInParallel(const fs::path& folder, const std::vector<std::vector<std::string>>& jobs,
                                const std::string& format, const std::string& effects)
{
    // One job a line of NUL-separated words, so that names with spaces pass whole.
    const fs::path list = folder / "jobs.list";
    {
        std::FILE* out = std::fopen(list.c_str(), "wb");
        if (!out)
            return {};
        for (const std::vector<std::string>& job : jobs)
            for (const std::string& word : job)
                std::fwrite(word.c_str(), 1, word.size() + 1, out);
        std::fclose(out);
    }
    const std::string script = "sox -D -V1 \"$0\" " + format + " \"$1\" " + effects + " && sync \"$1\"";
    return hvbench::RunTool({"xargs", "-0", "-a", list.string(), "-P", std::to_string(gCpuCount), "-n",
                             std::to_string(jobs.front().size()), "sh", "-c", script});
}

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
    std::vector<std::vector<std::string>> jobs;
    for (int i = 0; i < kTracks; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Track %02d.wav", i + 1);
        jobs.push_back({gWav, (folder / name).string(), std::to_string(TrackStart(i)) + "s",
                        std::to_string(TrackLength(i)) + "s"});
    }
    const hvbench::Measured m = SoxInParallel(folder, jobs, "", "trim \"$2\" \"$3\"");
    gCorrect = gCorrect && m.ok;
    gSox.push_back(m);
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
    // The sides' own figures: ours measured in process, sox's over its xargs run.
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

// ---- a layout document burned beside sox

hvbench::DocumentBenchRun gDocuments;
double gLayoutSeconds = 600;
std::string gSource48, gSource44;
boost::intrusive_ptr<app::CDDocument> gLayoutDocument;
std::vector<hvbench::Measured> gLayoutOurs, gLayoutSox;
bool gLayoutCorrect = true;

bool WriteSource(const std::string& path, int rate, int format, int64_t frames)
{
    SF_INFO info{};
    info.channels = 2;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> chunk(size_t(rate) * 2);
    bool ok = true;
    for (int64_t done = 0; ok && done < frames; done += rate) {
        const int64_t n = std::min<int64_t>(rate, frames - done);
        for (int64_t i = 0; i < n; ++i) {
            const double t = double(done + i) / rate;
            chunk[size_t(2 * i)] = float(0.4 * std::sin(2 * M_PI * 220 * t));
            chunk[size_t(2 * i + 1)] = float(0.3 * std::sin(2 * M_PI * 330 * t));
        }
        ok = sf_writef_float(file, chunk.data(), n) == n;
    }
    return sf_close(file) == 0 && ok;
}

bool SetUpLayout()
{
    if (!gDocuments.Start("hv-cd-layout-bench", {}))
        return false;
    gSource48 = gDocuments.File("source48.wav");
    gSource44 = gDocuments.File("source44.wav");
    if (!WriteSource(gSource48, 48000, SF_FORMAT_PCM_24, int64_t(gLayoutSeconds * 48000)) ||
        !WriteSource(gSource44, kRate, SF_FORMAT_PCM_16, int64_t(gLayoutSeconds * kRate)))
        return false;
    const auto a = hvbench::OpenWaveDocument(gSource48);
    const auto b = hvbench::OpenWaveDocument(gSource44);
    if (!a || !b)
        return false;
    app::DocumentManager::Get().AddDocuments({a, b});
    gLayoutDocument = app::CDDocument::CreateNew();
    app::DocumentManager::Get().AddDocuments({gLayoutDocument});
    gLayoutDocument->AddCDTracksFromDocuments({a, a, b}, -1, false);
    return gLayoutDocument->CanBurnAudioToCD();
}

void LayoutOurs()
{
    const fs::path folder = TurnFolder("layout-ours");
    gLayoutOurs.push_back(hvbench::MeasureOwn([&] {
        boost::intrusive_ptr<hbe::ImageWritableCDDevice> drive(new hbe::ImageWritableCDDevice(folder.string()));
        gLayoutDocument->BurnAudioToCD(drive);
        gDocuments.PumpUntil([] { return !app::DocumentUtils::IsBurningAudio() && hbe::AsyncQueueManager::IsIdle(); });
    }));
    gLayoutCorrect = gLayoutCorrect && gLayoutDocument->GetAlertMessage() == u"The audio CD was burned successfully.";
    gLayoutDocument->ClearAlert(false);
    SF_INFO info{};
    SNDFILE* last = sf_open((folder / "Copy 1" / "Track 03.wav").c_str(), SFM_READ, &info);
    gLayoutCorrect = gLayoutCorrect && last;
    if (last)
        sf_close(last);
    fs::remove_all(folder);
}

void LayoutSox()
{
    const fs::path folder = TurnFolder("layout-sox");
    fs::create_directories(folder);
    const std::string length = std::to_string(int64_t(gLayoutSeconds * kRate)) + "s";
    const std::string sources[] = {gSource48, gSource48, gSource44};
    std::vector<std::vector<std::string>> jobs;
    for (int i = 0; i < 3; ++i)
        jobs.push_back({sources[i], (folder / ("Track 0" + std::to_string(i + 1) + ".wav")).string(), length});
    const hvbench::Measured m = SoxInParallel(folder, jobs, "-r 44100 -b 16", "trim 0 \"$2\"");
    gLayoutCorrect = gLayoutCorrect && m.ok;
    gLayoutSox.push_back(m);
    fs::remove_all(folder);
}

void LayoutBesideSox(benchmark::State& state)
{
    hvbench::Alternation pairs;
    for (auto _ : state)
        pairs.Run(LayoutOurs, LayoutSox);
    if (!gLayoutCorrect) {
        state.SkipWithError("the layout did not burn");
        return;
    }
    std::vector<double> ratios;
    for (size_t i = 0; i < std::min(gLayoutOurs.size(), gLayoutSox.size()); ++i)
        ratios.push_back(gLayoutOurs[i].seconds / gLayoutSox[i].seconds);
    std::printf("cd_layout_burn: ours %.0f ms (%.0f ms of CPU, extra peak %.1f MB), sox %.0f ms (%.0f ms of CPU, "
                "peak %.1f MB)\n",
                1e3 * hvbench::MedianOf(gLayoutOurs, &hvbench::Measured::seconds),
                1e3 * hvbench::MedianOf(gLayoutOurs, &hvbench::Measured::cpuSeconds), hvbench::PeakMBOf(gLayoutOurs),
                1e3 * hvbench::MedianOf(gLayoutSox, &hvbench::Measured::seconds),
                1e3 * hvbench::MedianOf(gLayoutSox, &hvbench::Measured::cpuSeconds), hvbench::PeakMBOf(gLayoutSox));
    hvbench::Show(state, pairs);
    hvbench::Record("cd_layout_burn", hvbench::Median(ratios), hvbench::AtMost(1.0));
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
    gCpuCount = hvbench::TasksetCpuCount(cpus);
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
    if (hvbench::Tiny())
        gLayoutSeconds = 5; // a disc's track is 4 seconds at least
    if (!SetUpLayout()) {
        std::fprintf(stderr, "cannot set up the layout document\n");
        fs::remove_all(gFolder);
        return 2;
    }
    hvbench::Expect("cd_burn_99_tracks", hvbench::AtMost(1.0));
    hvbench::Expect("cd_layout_burn", hvbench::AtMost(1.0));
    benchmark::RegisterBenchmark("cd_burn_99_tracks", BurnBesideSox)
        ->Iterations(gPairs)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("cd_layout_burn", LayoutBesideSox)
        ->Iterations(gPairs)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);
    hvbench::PrintPeakMemory();
    gLayout.reset();
    gLayoutDocument.reset();
    gDocuments.CloseDocuments({});
    gDocuments.Stop();
    fs::remove_all(gFolder);
    hvbench::StopToolRunner();
    return hvbench::Finish();
}

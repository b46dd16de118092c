// Exporting a waveform document, beside sox doing the same to the same file, the two sides
// alternated (ours, sox, sox, ours, ...):
// - a generated one-hour 48 kHz stereo float source is written as a float WAV file and opened as
//   a waveform document (read in place, as the editor opens a file);
// - ours: an export controller on the document saving a copy (export type 3) with a conversion to
//   16 bits without dither, to a WAV file through the native WAVE handler and to a FLAC file
//   through the sound-file handler, started with PerformExport and pumped until the back end is
//   idle (the undithered conversion makes its samples as the write reads them, and the WAV
//   write gathers the file's peaks from what it writes, so the audio is read once; flushed as the
//   safe save does);
// - sox: "sox -D -V1 in.wav -b 16 out.wav" and the same to out.flac (-D: no dither, as ours),
//   then an fsync of its output, timed with it.
// The written file is read back after each of our turns (untimed): its length, 16 bits, and every
// 997th sample of the left channel within half a 16-bit step of the source. Goal: the median of
// the pair ratios sox time / ours at or above 1.0 (wall time; CPU time and peak memory of both
// printed beside it: ours the extra resident memory of the turn, sox its peak resident memory).
// The whole program, sox included, is kept to one CPU (--cpus=LIST for others).
//
// Options: --seconds=N (length of the source), --pairs=N, --cpus=LIST; --tiny: two seconds, one
// pair, a smoke run.
//
// Ends with one RESULT line per goal (hvbench::Finish): export_wav16, export_flac.

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Asset/WaveAsset.h"
#include "Export/ExportController.h"
#include "MediaTestFiles.h"
#include "Preferences/ApplicationSettings.h"
#include "Wave/WaveDocument.h"
#include "common/BenchCommon.h"
#include "common/BesideSox.h"
#include "common/ExternalTool.h"
#include "common/OpenWaveDocument.h"
#include "common/SourceAudio.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/PlioxHost.h"
#include "hbe/afs/AudioFileSystem.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/Threads.h"

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;

double gSeconds = 3600;
int gPairs = 3;
std::filesystem::path gFolder;
std::string gWav;
int64_t gFrames = 0;
hvbench::ChannelBuffers gSource;
boost::intrusive_ptr<app::WaveDocument> gDocument;

bool PumpUntil(const std::function<bool()>& done) { return hvbench::PumpUntil(done, std::chrono::hours(2)); }

// A copy of the document in 16 bits through the handler, as the editor exports one.
bool ExportCopy(const hbe::PlioxHandlerID& handler, const std::string& path)
{
    std::filesystem::remove(path);
    const boost::intrusive_ptr<app::ExportController> controller(
        new app::ExportController(gDocument, gDocument->GetWaveAsset(), true));
    controller->SetIsSavingACopy(true);
    if (!controller->SetFilterID(handler))
        return false;
    hbe::ConvertSampleTypeParameters sixteen;
    sixteen.targetBitDepth = 16;
    sixteen.dither = false;
    controller->SetFileConversionSettings(sixteen);
    zvcore::UTF16String message;
    bool completed = false;
    const boost::signals2::scoped_connection finished = app::ExportController::GetExportFinishedSignal().connect(
        [&](boost::intrusive_ptr<app::Document>, hbe::ExportConstants::ExportType, const zvcore::UTF16String& error,
            const zvcore::UTF16String&, double) { completed = error.empty(); });
    if (!controller->PerformExport(zvcore::filesupport::File(zvcore::UTF8to16(path)), message)) {
        std::fprintf(stderr, "the export did not start: %s\n", zvcore::UTF16to8(message).c_str());
        return false;
    }
    return PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }) && completed;
}

// The file holds the source in 16 bits: its length, and every 997th left sample within half a step.
bool WrittenIsSource(const std::string& path, int major)
{
    const mediatest::SoundFile read = mediatest::ReadSoundFile(path);
    if (read.frames != gFrames || read.channels != kChannels || (read.format & SF_FORMAT_TYPEMASK) != major ||
        (read.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16)
        return false;
    for (int64_t i = 0; i < gFrames; i += 997)
        if (std::abs(read.samples[size_t(i) * kChannels] - gSource[0][size_t(i)]) > 0.5f / 32768.0f + 1e-7f)
            return false;
    return true;
}

// sox's turn, and the fsync of its output that our safe save does too.
void RunSoxAndSync(hvbench::SoxCase& c, const std::string& output)
{
    hvbench::RunSox(c);
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(output.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    c.soxRuns.back().seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Case {
    hvbench::SoxCase sox;
    std::string soxOutput;
};
std::vector<Case> gCases;

void RunPair(Case& c, bool oursFirst)
{
    if (oursFirst) {
        hvbench::RunOurs(c.sox);
        RunSoxAndSync(c.sox, c.soxOutput);
    } else {
        RunSoxAndSync(c.sox, c.soxOutput);
        hvbench::RunOurs(c.sox);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string cpus = hvbench::PinToCpus(&argc, argv);
    if (cpus.empty())
        return 2;
    gFolder = hvbench::StartBesideSox(argc, argv, "hv-export-document-bench", gSeconds, gPairs);
    if (gFolder.empty())
        return 2;
    std::printf("on CPUs %s\n", cpus.c_str());
    gWav = (gFolder / "in.wav").string();
    zvcore::threads::RegisterMainThread();
    gFrames = int64_t(std::llround(gSeconds * kRate));
    gSource = hvbench::MakeTones(kChannels, gFrames, kRate, {0.2, 0.1, 0.02});
    if (!hvbench::WriteFloatWav(gWav, gSource, kRate, gFrames)) {
        std::fprintf(stderr, "cannot write %s\n", gWav.c_str());
        std::filesystem::remove_all(gFolder);
        return 2;
    }
    constexpr auto kSettings = app::ApplicationSettings::ApplicationSettingsFile;
    app::ApplicationSettings::Get().Initialize(false, kSettings, nullptr);
    if (!hbe::PlioxHost::Instance().Initialize(nullptr, {}, {}) || !(gDocument = hvbench::OpenWaveDocument(gWav)) ||
        gDocument->GetWaveAsset()->GetDuration() != gFrames) {
        std::fprintf(stderr, "cannot open %s as a waveform document\n", gWav.c_str());
        std::filesystem::remove_all(gFolder);
        return 2;
    }

    const std::string ourWav = (gFolder / "ours.wav").string(), ourFlac = (gFolder / "ours.flac").string();
    const std::string soxWav = (gFolder / "sox.wav").string(), soxFlac = (gFolder / "sox.flac").string();
    const hbe::PlioxHandlerID wave(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave));
    const hbe::PlioxHandlerID flac(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_LSF), u"FLAC");
    gCases.push_back({{"export_wav16", [&] { return ExportCopy(wave, ourWav); }, {"-D", "-V1", gWav, "-b", "16", soxWav},
                       [&] { return WrittenIsSource(ourWav, SF_FORMAT_WAV); }},
                      soxWav});
    gCases.push_back({{"export_flac", [&] { return ExportCopy(flac, ourFlac); }, {"-D", "-V1", gWav, "-b", "16", soxFlac},
                       [&] { return WrittenIsSource(ourFlac, SF_FORMAT_FLAC); }},
                      soxFlac});

    // One benchmark per case; each iteration is one pair, the order alternating from pair to pair.
    for (Case& c : gCases)
        benchmark::RegisterBenchmark(c.sox.name, [&c](benchmark::State& state) {
            for (auto _ : state) {
                RunPair(c, c.sox.oursRuns.size() % 2 == 0);
                state.SetIterationTime(c.sox.oursRuns.back().seconds);
            }
            state.counters["ours_ms"] = 1000 * hvbench::MedianOf(c.sox.oursRuns, &hvbench::Measured::seconds);
            state.counters["sox_ms"] = 1000 * hvbench::MedianOf(c.sox.soxRuns, &hvbench::Measured::seconds);
        })->Iterations(gPairs)->UseManualTime()->Unit(benchmark::kMillisecond);

    hvbench::RunBenchmarks(&argc, argv);

    hvbench::PrintSource(gSeconds, kChannels, kRate, gFrames, hvbench::BuffersMB(gSource));
    for (const Case& c : gCases)
        hvbench::ReportCase(c.sox, hvbench::AtLeast(1.0));
    hvbench::StopToolRunner();
    gDocument->SetDocumentReadyForClose();
    gDocument.reset();
    PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); });
    hbe::PlioxHost::Instance().Terminate();
    app::ApplicationSettings::Get().Terminate(kSettings, false);
    hbe::AsyncQueueManager::Shutdown();
    hbe::afs::AudioFileSystem::Terminate();
    std::filesystem::remove_all(gFolder);
    return hvbench::Finish();
}

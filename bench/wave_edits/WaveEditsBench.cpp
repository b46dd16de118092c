// The edit commands of a waveform document at the scale of an hour of audio.
//
// Invert: a 60-minute 48 kHz stereo float WAV is open as a document, read in place. A turn of ours
// selects the whole file and runs Invert through the command until its history entry is posted
// (the render reads the file and writes the inverted audio to the run's temporary files); the
// peaks of the new audio are scanned and the entry is undone between turns. The reference turn is "sox in.wav out.wav vol -1" over the same file, run
// from a helper process forked before the documents were opened. Goal: sox's time over ours at
// least 1.0.
//
// Cut, undo, redo: 10 seconds in the middle of the hour and of a 1-minute document are cut to the
// audio clipboard, undone and done again; the cut is undone between turns. Cutting costs block
// references, not samples, so the hour's median time is at most twice the minute's.
//
// Arguments: --tiny (a smoke run over 6- and 1-second files), then Google Benchmark's own. Prints
// the peak memory.

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "Asset/AssetSpecifier.h"
#include "Asset/ClipboardManager.h"
#include "Asset/WaveAsset.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Document/DocumentManager.h"
#include "MediaTestFiles.h"
#include "Metadata/Metadata.h"
#include "Preferences/ApplicationSettings.h"
#include "Racks/EffectsRackContext.h"
#include "Transport/Transport.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "common/BenchCommon.h"
#include "common/ExternalTool.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/PlioxFileWrapper.h"
#include "hbe/PlioxHost.h"
#include "hbe/PreRenderState.h"
#include "hbe/afs/AudioFileSystem.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"

namespace {

constexpr int kChannels = 2;
constexpr int kRate = 48000;
constexpr auto kSettings = app::ApplicationSettings::ApplicationSettingsFile;

std::filesystem::path gFolder;

struct Side {
    std::string path;
    int64_t frames = 0;
    boost::intrusive_ptr<app::WaveDocument> document;
    boost::intrusive_ptr<hbe::AudioSourceSequence> sequence;
};
Side gMinute, gHour;

bool PumpUntil(const std::function<bool()>& done)
{
    return zvcore::threads::MainThreadQueue::Get().RunUntil(done, std::chrono::seconds(1200));
}

/// The command's job has ended and its history entry is posted.
bool Posted(const Side& side)
{
    return PumpUntil([&] {
        return hbe::AsyncQueueManager::IsIdle() && !side.document->GetWaveAsset()->GetCurrentProcessingJob(true);
    });
}

/// And the peaks of its new audio are scanned, as the document does after every change.
bool Settled(const Side& side)
{
    return Posted(side) && PumpUntil([&] { return !side.sequence->IsGeneratingPeaks(); });
}

bool Open(Side& side)
{
    const zvcore::UTF16String path16 = zvcore::UTF8to16(side.path);
    const auto wave = hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave);
    hbe::PlioxFileWrapper wrapper;
    hbe::PlioxReaderOpenOptions options;
    if (!hbe::PlioxHost::Instance().OpenFileWithOptions(path16, wave, wrapper, options))
        return false;
    auto asset = app::WaveAsset::Create(new app::AssetSpecifier(path16, hbe::PlioxHandlerID(wave), u""), wrapper, nullptr);
    side.document = boost::intrusive_ptr<app::WaveDocument>(
        dynamic_cast<app::WaveDocument*>(app::WaveDocument::Create(boost::intrusive_ptr<app::WaveAsset>(
                                                                       dynamic_cast<app::WaveAsset*>(asset.get())))
                                             .get()));
    if (!side.document || !side.document->GetWaveAsset())
        return false;
    side.sequence = side.document->GetWaveAsset()->GetAudioSourceSequence(false);
    if (!side.sequence || side.sequence->GetDuration() != side.frames)
        return false;
    // The file's peaks, as a document shows them once it has opened.
    if (!side.sequence->TryRescanPeak(false))
        return false;
    return PumpUntil([&] { return !side.sequence->IsGeneratingPeaks(); });
}

// --- invert beside sox

float FirstSample(const Side& side)
{
    float value = 0.0f, other = 0.0f;
    float* planes[kChannels] = {&value, &other};
    side.sequence->GetAudioData(kRate / 2, 1, kChannels, planes, false);
    return value;
}

void InvertBesideSox(benchmark::State& state)
{
    const std::string output = (gFolder / "sox-inverted.wav").string();
    const float before = FirstSample(gHour);
    bool inverted = true, soxRan = true;
    hvbench::Alternation pairs;
    for (auto _ : state) {
        pairs.Run(
            [&] { soxRan = hvbench::RunTool({"sox", gHour.path, output, "vol", "-1"}).ok && soxRan; },
            [&] {
                gHour.document->RemoveTimeSelection(false);
                gHour.document->Invert();
                Posted(gHour);
            });
        Settled(gHour);
        inverted = inverted && FirstSample(gHour) == -before;
        gHour.document->GetUndoer()->Undo();
        Settled(gHour);
        std::filesystem::remove(output);
    }
    if (!soxRan) {
        state.SkipWithError("sox failed or is not installed");
        return;
    }
    if (!inverted || before == 0.0f || FirstSample(gHour) != before) {
        state.SkipWithError("the command did not invert the file, or the inversion was not undone");
        return;
    }
    hvbench::Judge(state, pairs, "wave_edits_invert_60min_sox_vs_ours", hvbench::AtLeast(1.0));
}

// --- cut, undo, redo on the hour and on the minute

void CutUndoRedo(Side& side)
{
    const int64_t length = hvbench::Size<int64_t>(10 * kRate, kRate / 10);
    side.document->SetTimeSelection(side.frames / 2, length, app::kCTISync_Always, true);
    side.document->Cut();
    Settled(side);
    side.document->GetUndoer()->Undo();
    Settled(side);
    side.document->GetUndoer()->Redo();
    Settled(side);
}

void CutHourBesideMinute(benchmark::State& state)
{
    const int64_t length = hvbench::Size<int64_t>(10 * kRate, kRate / 10);
    bool cut = true;
    hvbench::Alternation pairs;
    for (auto _ : state) {
        pairs.Run([] { CutUndoRedo(gHour); }, [] { CutUndoRedo(gMinute); });
        for (Side* side : {&gHour, &gMinute}) {
            cut = cut && side->sequence->GetDuration() == side->frames - length;
            side->document->GetUndoer()->Undo();
            Settled(*side);
        }
    }
    if (!cut || gHour.sequence->GetDuration() != gHour.frames || gMinute.sequence->GetDuration() != gMinute.frames) {
        state.SkipWithError("the cuts were not made or not undone");
        return;
    }
    hvbench::Judge(state, pairs, "wave_edits_cut_undo_redo_60min_vs_1min", hvbench::AtMost(2.0));
}

} // namespace

int main(int argc, char** argv)
{
    // The helper that runs sox starts before the documents hold any memory.
    if (!hvbench::StartToolRunner()) {
        std::fprintf(stderr, "cannot start the helper that runs sox\n");
        return 1;
    }
    hvbench::Init(&argc, argv);
    hvbench::Expect("wave_edits_invert_60min_sox_vs_ours", hvbench::AtLeast(1.0));
    hvbench::Expect("wave_edits_cut_undo_redo_60min_vs_1min", hvbench::AtMost(2.0));
    gMinute.frames = hvbench::Size<int64_t>(60 * kRate, kRate);
    gHour.frames = hvbench::Size<int64_t>(60 * 60 * kRate, 6 * kRate);

    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (std::filesystem::path(tmp ? tmp : "/tmp") / "hv-wave-edits-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        hvbench::StopToolRunner();
        return 1;
    }
    gFolder = pattern;
    ::setenv("HV_TEMP_DIR", (gFolder / "temp").c_str(), 1);
    zvcore::threads::RegisterMainThread();
    app::ApplicationSettings::Get().Initialize(false, kSettings, nullptr);
    app::ClipboardManager::Get().Initialize();
    app::ClipboardManager::Get().SetActiveAudioClipboard(app::ClipboardManager::ClipboardIndex(0));
    if (!hbe::PlioxHost::Instance().Initialize(nullptr, {}, {})) {
        std::fprintf(stderr, "the media-import host does not start\n");
        hvbench::StopToolRunner();
        return 1;
    }
    gMinute.path = (gFolder / "minute.wav").string();
    gHour.path = (gFolder / "hour.wav").string();
    std::printf("making %.1f and %.1f minutes of 48 kHz 32-bit float stereo WAV...\n",
                double(gMinute.frames) / kRate / 60, double(gHour.frames) / kRate / 60);
    std::fflush(stdout);
    const int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    int status = 1;
    if (!mediatest::WriteSoundFile(gMinute.path, format, kChannels, kRate, gMinute.frames) ||
        !mediatest::WriteSoundFile(gHour.path, format, kChannels, kRate, gHour.frames)) {
        std::fprintf(stderr, "cannot write the source files in %s\n", gFolder.c_str());
    } else if (!Open(gMinute) || !Open(gHour)) {
        std::fprintf(stderr, "cannot open the files as waveform documents\n");
    } else {
        app::DocumentManager::Get().AddDocuments({gMinute.document, gHour.document});
        benchmark::RegisterBenchmark("InvertBesideSox", &InvertBesideSox)
            ->Iterations(hvbench::Pairs(5))
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("CutUndoRedoHourBesideMinute", &CutHourBesideMinute)
            ->Iterations(hvbench::Pairs(41))
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        status = 0;
    }

    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
    app::DocumentManager& manager = app::DocumentManager::Get();
    manager.RemoveDocuments(app::DocumentManager::DocumentList(manager.DocumentBegin(), manager.DocumentEnd()));
    app::EffectsRackContext::GetInstance().SetContext(nullptr, nullptr, nullptr, {});
    app::Transport::Get().SetPlayer(nullptr, nullptr);
    for (Side* side : {&gMinute, &gHour})
        if (side->document)
            side->document->SetDocumentReadyForClose();
    gMinute = {};
    gHour = {};
    PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); });
    app::ClipboardManager::Get().Terminate();
    hbe::PlioxHost::Instance().Terminate();
    hbe::afs::AudioFileSystem::Terminate();
    app::ApplicationSettings::Get().Terminate(kSettings, false);
    std::filesystem::remove_all(gFolder);
    hvbench::StopToolRunner();
    return status == 0 ? hvbench::Finish() : status;
}

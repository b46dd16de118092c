// Paste into a waveform document from the active audio clipboard.
//
// Converting paste: the clipboard holds ten minutes of 44.1 kHz 16-bit stereo read in place from
// clip.wav; a turn pastes it into the middle of an hour of 48 kHz audio: the conversion to the
// document's rate runs as the paste's job, then the history entry is built and executed. The
// reference is sox converting the same file, "sox clip.wav -r 48000 out.wav". The two alternate
// (ours, sox, sox, ours, ...); the judged figure is the median of sox's time over ours per pair,
// at least 0.8. The paste is undone between turns.
//
// Plain paste: ten seconds at the document's rate pasted into the middle of an hour and of a
// minute, alternated; no conversion, so the paste completes within the call. The hour's median
// time over the minute's is at most 2. Undone between turns.
//
// Arguments: --tiny (a smoke run over 6- and 1-second documents and a 1-second clip), then Google
// Benchmark's own. Prints the times of both sides and the peak memory.

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Asset/AssetSpecifier.h"
#include "Asset/AudioAndMetadataClipboardInfo.h"
#include "Asset/ClipboardManager.h"
#include "Asset/ClipboardTemplate.h"
#include "Asset/WaveAsset.h"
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
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"

namespace {

constexpr int kChannels = 2;
constexpr int kRate = 48000;
constexpr int kClipRate = 44100;

using AudioClipboard = app::ClipboardTemplate<app::AudioAndMetadataClipboardInfo>;

std::filesystem::path gFolder;
std::string gClipPath, gOutPath;

struct Side {
    std::string path;
    int64_t frames = 0;
    boost::intrusive_ptr<app::WaveDocument> document;
};
Side gMinute, gHour;
hbe::AudioSelection gClip;       // 44.1 kHz, read in place
hbe::AudioSelection gShortClip;  // at the documents' rate
int64_t gClipFrames = 0;
int64_t gShortFrames = 0;

bool PumpUntil(const std::function<bool()>& done)
{
    return zvcore::threads::MainThreadQueue::Get().RunUntil(done, std::chrono::seconds(900));
}

boost::intrusive_ptr<app::WaveDocument> Open(const std::string& path)
{
    const zvcore::UTF16String path16 = zvcore::UTF8to16(path);
    const auto wave = hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave);
    hbe::PlioxFileWrapper wrapper;
    hbe::PlioxReaderOpenOptions options;
    if (!hbe::PlioxHost::Instance().OpenFileWithOptions(path16, wave, wrapper, options))
        return nullptr;
    auto asset = app::WaveAsset::Create(new app::AssetSpecifier(path16, hbe::PlioxHandlerID(wave), u""), wrapper, nullptr);
    return boost::intrusive_ptr<app::WaveDocument>(dynamic_cast<app::WaveDocument*>(
        app::WaveDocument::Create(boost::intrusive_ptr<app::WaveAsset>(dynamic_cast<app::WaveAsset*>(asset.get())))
            .get()));
}

void SetClipboard(const hbe::AudioSelection& audio)
{
    app::AudioAndMetadataClipboardInfo item;
    item.audio = audio;
    item.sampleType = pliox::kAudioSampleType_16Bit;
    dynamic_cast<AudioClipboard&>(*app::ClipboardManager::Get().GetActiveAudioClipboard()).SetItem(std::move(item));
}

bool Idle()
{
    return PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); });
}

/// Pastes the clipboard into the middle of the side's document and waits for the history entry.
bool PasteIntoTheMiddle(Side& side)
{
    app::WaveDocument& document = *side.document;
    // Entries done, not listed: an undone entry stays listed until the paste's entry replaces it.
    const auto done = [&] { return document.GetUndoer()->size() - document.GetUndoer()->GetLevel(); };
    const size_t before = done();
    document.SetTimeSelection(side.frames / 2, 0, app::kCTISync_Always, true);
    document.Paste();
    return PumpUntil([&] { return done() == before + 1 && !document.GetWaveAsset()->GetCurrentProcessingJob(true); });
}

bool Undo(Side& side)
{
    const bool undone = side.document->GetUndoer()->Undo();
    return Idle() && undone && side.document->GetDuration() == side.frames;
}

// --- the converting paste beside sox

std::vector<hvbench::Measured> gOurs, gSox;
bool gCorrect = true;

void ConvertingPaste(benchmark::State& state)
{
    SetClipboard(gClip);
    const int64_t converted = int64_t(double(gClipFrames) * kRate / kClipRate);
    for (auto _ : state) {
        const auto ours = [&] {
            bool pasted = false;
            gOurs.push_back(hvbench::MeasureOwn([&] { pasted = PasteIntoTheMiddle(gHour); }));
            const int64_t grown = gHour.document->GetDuration() - gHour.frames;
            gCorrect = gCorrect && pasted && std::llabs(grown - converted) <= 1;
            gCorrect = Undo(gHour) && gCorrect;
        };
        const auto sox = [] {
            hvbench::Measured m = hvbench::RunTool({"sox", "-V1", gClipPath, "-r", "48000", gOutPath});
            if (!m.ok) {
                std::fprintf(stderr, "sox failed or is not installed\n");
                std::exit(2);
            }
            gSox.push_back(m);
        };
        if (gOurs.size() % 2 == 0) {
            ours();
            sox();
        } else {
            sox();
            ours();
        }
        state.SetIterationTime(gOurs.back().seconds);
    }
}

// --- the plain paste, an hour beside a minute

void PlainPaste(benchmark::State& state)
{
    SetClipboard(gShortClip);
    hvbench::Alternation pairs;
    bool correct = true;
    for (auto _ : state) {
        pairs.Run([&] { correct = PasteIntoTheMiddle(gHour) && correct; },
                  [&] { correct = PasteIntoTheMiddle(gMinute) && correct; });
        for (Side* side : {&gHour, &gMinute})
            correct = side->document->GetDuration() == side->frames + gShortFrames && Undo(*side) && correct;
    }
    if (!correct) {
        state.SkipWithError("the pastes did not put the clip in, or were not undone");
        return;
    }
    hvbench::Judge(state, pairs, "wave_paste_plain_60min_vs_1min", hvbench::AtMost(2.0));
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    if (!hvbench::StartToolRunner()) {
        std::fprintf(stderr, "cannot start the helper that runs sox\n");
        return 2;
    }
    hvbench::Expect("wave_paste_converting_10min_vs_sox", hvbench::AtLeast(0.8));
    hvbench::Expect("wave_paste_plain_60min_vs_1min", hvbench::AtMost(2.0));
    gMinute.frames = hvbench::Size<int64_t>(60 * kRate, kRate);
    gHour.frames = hvbench::Size<int64_t>(60 * 60 * kRate, 6 * kRate);
    gClipFrames = hvbench::Size<int64_t>(10 * 60 * kClipRate, kClipRate);
    gShortFrames = hvbench::Size<int64_t>(10 * kRate, kRate / 10);

    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (std::filesystem::path(tmp ? tmp : "/tmp") / "hv-wave-paste-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 2;
    }
    gFolder = pattern;
    ::setenv("HV_TEMP_DIR", (gFolder / "temp").c_str(), 1);
    zvcore::threads::RegisterMainThread();
    constexpr auto kSettings = app::ApplicationSettings::ApplicationSettingsFile;
    app::ApplicationSettings::Get().Initialize(false, kSettings, nullptr);
    app::ClipboardManager::Get().Initialize();
    if (!hbe::PlioxHost::Instance().Initialize(nullptr, {}, {})) {
        std::fprintf(stderr, "the media-import host does not start\n");
        return 2;
    }
    gMinute.path = (gFolder / "minute.wav").string();
    gHour.path = (gFolder / "hour.wav").string();
    gClipPath = (gFolder / "clip.wav").string();
    gOutPath = (gFolder / "out.wav").string();
    std::printf("making %.1f and %.1f minutes at 48 kHz and %.1f minutes at 44.1 kHz of 16-bit stereo WAV...\n",
                double(gMinute.frames) / kRate / 60, double(gHour.frames) / kRate / 60,
                double(gClipFrames) / kClipRate / 60);
    std::fflush(stdout);
    const int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    int status = 2;
    boost::intrusive_ptr<app::WaveDocument> clipDocument;
    if (!mediatest::WriteSoundFile(gMinute.path, format, kChannels, kRate, gMinute.frames) ||
        !mediatest::WriteSoundFile(gHour.path, format, kChannels, kRate, gHour.frames) ||
        !mediatest::WriteSoundFile(gClipPath, format, kChannels, kClipRate, gClipFrames)) {
        std::fprintf(stderr, "cannot write the source files in %s\n", gFolder.c_str());
    } else if (!(gMinute.document = Open(gMinute.path)) || !(gHour.document = Open(gHour.path)) ||
               !(clipDocument = Open(gClipPath)) || gHour.document->GetDuration() != gHour.frames ||
               clipDocument->GetDuration() != gClipFrames) {
        std::fprintf(stderr, "cannot open the files as waveform documents\n");
    } else {
        clipDocument->GetWaveAsset()->GetAudioSourceSequence(false)->CopyAllBlocksInTimeRange(gClip, 0, gClipFrames);
        gMinute.document->GetWaveAsset()->GetAudioSourceSequence(false)->CopyAllBlocksInTimeRange(gShortClip, 0,
                                                                                                 gShortFrames);
        benchmark::RegisterBenchmark("ConvertingPaste", &ConvertingPaste)
            ->Iterations(hvbench::Pairs(7))
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("PlainPaste", &PlainPaste)
            ->Iterations(hvbench::Pairs(41))
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();

        std::vector<double> ratios;
        for (size_t i = 0; i < std::min(gOurs.size(), gSox.size()); ++i)
            ratios.push_back(gSox[i].seconds / gOurs[i].seconds);
        std::vector<double> ours, sox;
        for (const auto& m : gOurs)
            ours.push_back(m.seconds);
        for (const auto& m : gSox)
            sox.push_back(m.seconds);
        std::printf("converting paste: ours %.0f ms, sox %.0f ms (peak %.1f MB)%s\n", 1000 * Median(ours),
                    1000 * Median(sox), gSox.empty() ? 0.0 : gSox.front().peakMB,
                    gCorrect ? "" : "; OUR PASTE IS WRONG");
        hvbench::Record("wave_paste_converting_10min_vs_sox", gCorrect ? Median(ratios) : std::nan(""),
                        hvbench::AtLeast(0.8));
        status = 0;
    }

    std::printf("peak memory: %.1f MB\n", hvbench::PeakResidentMB());
    hvbench::StopToolRunner();
    app::DocumentManager& manager = app::DocumentManager::Get();
    manager.RemoveDocuments(app::DocumentManager::DocumentList(manager.DocumentBegin(), manager.DocumentEnd()));
    app::EffectsRackContext::GetInstance().SetContext(nullptr, nullptr, nullptr, {});
    app::Transport::Get().SetPlayer(nullptr, nullptr);
    gClip.clear();
    gShortClip.clear();
    for (auto* document : {&gMinute.document, &gHour.document, &clipDocument}) {
        if (*document)
            (*document)->SetDocumentReadyForClose();
        document->reset();
    }
    Idle();
    app::ClipboardManager::Get().Terminate();
    hbe::PlioxHost::Instance().Terminate();
    hbe::afs::AudioFileSystem::Terminate();
    app::ApplicationSettings::Get().Terminate(kSettings, false);
    std::filesystem::remove_all(gFolder);
    return status == 0 ? hvbench::Finish() : status;
}

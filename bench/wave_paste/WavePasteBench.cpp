// Paste into a waveform document from the active audio clipboard.
//
// Converting paste: the clipboard holds ten minutes of 44.1 kHz 16-bit stereo read in place from
// clip.wav; a turn pastes it into the middle of an hour of 48 kHz audio: the conversion to the
// document's rate runs as the paste's job, then the history entry is built and executed. The
// reference is sox converting the same file into float, as the document holds it, without
// dither: "sox -D clip.wav -r 48000 -e floating-point -b 32 out.wav". The two alternate (ours,
// sox, sox, ours, ...); the judged figure is the median of sox's time over ours per pair, at least
// 0.8. The paste is undone between turns. The whole program is kept to one CPU (--cpus=LIST for
// others), so that the conversion's workers get what single-threaded sox gets.
//
// Plain paste: ten seconds at the document's rate pasted into the middle of an hour and of a
// minute, alternated; no conversion, so the paste completes within the call. The hour's median
// time over the minute's is at most 2. Undone between turns.
//
// Arguments: --tiny (a smoke run over 6- and 1-second documents and a 1-second clip), then Google
// Benchmark's own. Prints the times of both sides and the peak memory.
//
// Ends with one RESULT line per goal (hvbench::Finish): wave_paste_converting_10min_vs_sox,
// wave_paste_plain_60min_vs_1min.

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Asset/AudioAndMetadataClipboardInfo.h"
#include "Asset/ClipboardManager.h"
#include "Asset/ClipboardTemplate.h"
#include "Asset/WaveAsset.h"
#include "Metadata/Metadata.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "common/BenchCommon.h"
#include "common/BesideSox.h"
#include "common/DocumentBenchRun.h"
#include "common/ExternalTool.h"
#include "common/OpenWaveDocument.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/PreRenderState.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace {

constexpr int kChannels = 2;
constexpr int kRate = 48000;
constexpr int kClipRate = 44100;

using AudioClipboard = app::ClipboardTemplate<app::AudioAndMetadataClipboardInfo>;

constexpr std::chrono::seconds kLimit(900);

hvbench::DocumentBenchRun gRun;
std::string gOutPath;

using Side = hvbench::DocumentSide;
Side gMinute, gHour;
Side gClipFile;                 // at 44.1 kHz
hbe::AudioSelection gClip;      // all of gClipFile, read in place
hbe::AudioSelection gShortClip; // at the documents' rate
int64_t gShortFrames = 0;

void SetClipboard(const hbe::AudioSelection& audio)
{
    app::AudioAndMetadataClipboardInfo item;
    item.audio = audio;
    item.sampleType = pliox::kAudioSampleType_16Bit;
    dynamic_cast<AudioClipboard&>(*app::ClipboardManager::Get().GetActiveAudioClipboard()).SetItem(std::move(item));
}

bool Idle()
{
    return gRun.PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); });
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
    return gRun.PumpUntil([&] { return done() == before + 1 && !document.GetWaveAsset()->GetCurrentProcessingJob(true); });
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
    const int64_t converted = int64_t(double(gClipFile.frames) * kRate / kClipRate);
    for (auto _ : state) {
        const auto ours = [&] {
            bool pasted = false;
            gOurs.push_back(hvbench::MeasureOwn([&] { pasted = PasteIntoTheMiddle(gHour); }));
            const int64_t grown = gHour.document->GetDuration() - gHour.frames;
            gCorrect = gCorrect && pasted && std::llabs(grown - converted) <= 1;
            gCorrect = Undo(gHour) && gCorrect;
        };
        const auto sox = [] { gSox.push_back(hvbench::RunSox({"-D", "-V1", gClipFile.path, "-r", "48000", "-e", "floating-point", "-b", "32", gOutPath})); };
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

} // namespace

int main(int argc, char** argv)
{
    const std::string cpus = hvbench::PinToCpus(&argc, argv);
    if (cpus.empty())
        return 2;
    hvbench::Init(&argc, argv);
    std::printf("on CPUs %s\n", cpus.c_str());
    if (!hvbench::StartToolRunner()) {
        std::fprintf(stderr, "cannot start the helper that runs sox\n");
        return 2;
    }
    hvbench::Expect("wave_paste_converting_10min_vs_sox", hvbench::AtLeast(0.8));
    hvbench::Expect("wave_paste_plain_60min_vs_1min", hvbench::AtMost(2.0));
    gMinute.frames = hvbench::Size<int64_t>(60 * kRate, kRate);
    gHour.frames = hvbench::Size<int64_t>(60 * 60 * kRate, 6 * kRate);
    gClipFile.frames = hvbench::Size<int64_t>(10 * 60 * kClipRate, kClipRate);
    gShortFrames = hvbench::Size<int64_t>(10 * kRate, kRate / 10);

    if (!gRun.Start("hv-wave-paste", {.clipboards = true, .limit = kLimit})) {
        gRun.Stop();
        hvbench::StopToolRunner();
        return 2;
    }
    gMinute.path = gRun.File("minute.wav");
    gHour.path = gRun.File("hour.wav");
    gClipFile.path = gRun.File("clip.wav");
    gOutPath = gRun.File("out.wav");
    std::printf("making %.1f and %.1f minutes at 48 kHz and %.1f minutes at 44.1 kHz of 16-bit stereo WAV...\n",
                double(gMinute.frames) / kRate / 60, double(gHour.frames) / kRate / 60,
                double(gClipFile.frames) / kClipRate / 60);
    std::fflush(stdout);
    const int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    int status = 2;
    if (hvbench::WriteAndOpenSides({&gMinute, &gHour}, format, kChannels, kRate, false, kLimit) &&
        hvbench::WriteAndOpenSides({&gClipFile}, format, kChannels, kClipRate, false, kLimit)) {
        gClipFile.sequence->CopyAllBlocksInTimeRange(gClip, 0, gClipFile.frames);
        gMinute.sequence->CopyAllBlocksInTimeRange(gShortClip, 0, gShortFrames);
        benchmark::RegisterBenchmark("ConvertingPaste", &ConvertingPaste)
            ->Iterations(hvbench::Pairs(7))
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        hvbench::RegisterPairs("PlainPaste", &PlainPaste, 41, benchmark::kMicrosecond);
        hvbench::RunBenchmarks(&argc, argv);

        std::printf("converting paste: ours %.0f ms, sox %.0f ms (peak %.1f MB)%s\n",
                    1000 * hvbench::MedianOf(gOurs, &hvbench::Measured::seconds),
                    1000 * hvbench::MedianOf(gSox, &hvbench::Measured::seconds), gSox.empty() ? 0.0 : gSox.front().peakMB,
                    gCorrect ? "" : "; OUR PASTE IS WRONG");
        hvbench::Record("wave_paste_converting_10min_vs_sox", gCorrect ? hvbench::SoxOverOurs(gOurs, gSox) : std::nan(""),
                        hvbench::AtLeast(0.8));
        status = 0;
    }

    std::printf("peak memory: %.1f MB\n", hvbench::PeakResidentMB());
    hvbench::StopToolRunner();
    gClip.clear();
    gShortClip.clear();
    gRun.CloseDocuments({&gMinute, &gHour, &gClipFile});
    gRun.Stop();
    return status == 0 ? hvbench::Finish() : status;
}

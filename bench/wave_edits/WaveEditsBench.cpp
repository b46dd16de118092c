// The edit commands of a waveform document at the scale of an hour of audio.
//
// Invert: a 60-minute 48 kHz stereo float WAV is open as a document, read in place. A turn of ours
// selects the whole file and runs Invert through the command until its history entry is posted
// (the inverted audio is made from the file as it is read), then writes the document's audio to a
// float WAV file, as sox writes its own; the peaks of the new audio are scanned and the entry is
// undone between turns, untimed. The reference turn is "sox -D in.wav out.wav vol -1" over the
// same file, run from a helper process forked before the documents were opened. Goal: sox's time
// over ours at least 1.0. The whole program, sox included, is kept to one CPU (--cpus=LIST for
// others): the back end's pools take as many threads as the process has CPUs, and sox is
// single-threaded.
//
// Cut, undo, redo: 10 seconds in the middle of the hour and of a 1-minute document are cut to the
// audio clipboard, undone and done again; the cut is undone between turns. Cutting costs block
// references, not samples, so the hour's median time is at most twice the minute's.
//
// Arguments: --tiny (a smoke run over 6- and 1-second files), --cpus=LIST, then Google
// Benchmark's own. Prints the peak memory.
//
// Ends with one RESULT line per goal (hvbench::Finish): wave_edits_invert_60min_sox_vs_ours,
// wave_edits_cut_undo_redo_60min_vs_1min.

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Asset/ClipboardManager.h"
#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "Metadata/Metadata.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "common/BenchCommon.h"
#include "common/DocumentBenchRun.h"
#include "common/ExternalTool.h"
#include "common/OpenWaveDocument.h"
#include "common/RunFolder.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioFileWriter.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/PreRenderState.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace {

constexpr int kChannels = 2;
constexpr int kRate = 48000;
constexpr std::chrono::seconds kLimit(1200);

hvbench::DocumentBenchRun gRun;

using Side = hvbench::DocumentSide;
Side gMinute, gHour;

/// The command's job has ended and its history entry is posted.
bool Posted(const Side& side)
{
    return gRun.PumpUntil([&] {
        return hbe::AsyncQueueManager::IsIdle() && !side.document->GetWaveAsset()->GetCurrentProcessingJob(true);
    });
}

/// And the peaks of its new audio are scanned, as the document does after every change.
bool Settled(const Side& side)
{
    return Posted(side) && gRun.PumpUntil([&] { return !side.sequence->IsGeneratingPeaks(); });
}

// --- invert beside sox

float FirstSample(const Side& side)
{
    float value = 0.0f, other = 0.0f;
    float* planes[kChannels] = {&value, &other};
    side.sequence->GetAudioData(kRate / 2, 1, kChannels, planes, false);
    return value;
}

// The document's audio written to a float WAV file, as sox writes its own: the inversion may leave
// the samples to be made as they are read.
bool WriteAudio(const Side& side, const std::string& path)
{
    hbe::AudioFileWriteSettings settings;
    settings.sampleType = pliox::kAudioSampleType_32BitFloat;
    return hbe::WriteAudioFile(path, *side.sequence, 0, -1, settings);
}

void InvertBesideSox(benchmark::State& state)
{
    const std::string output = gRun.File("sox-inverted.wav"), ours = gRun.File("inverted.wav");
    const float before = FirstSample(gHour);
    bool inverted = true, soxRan = true, written = true;
    hvbench::Alternation pairs;
    for (auto _ : state) {
        pairs.Run(
            [&] { soxRan = hvbench::RunTool({"sox", "-D", gHour.path, output, "vol", "-1"}).ok && soxRan; },
            [&] {
                gHour.document->RemoveTimeSelection(false);
                gHour.document->Invert();
                Posted(gHour);
                written = WriteAudio(gHour, ours) && written;
            });
        Settled(gHour);
        inverted = inverted && FirstSample(gHour) == -before;
        gHour.document->GetUndoer()->Undo();
        Settled(gHour);
        std::filesystem::remove(output);
        std::filesystem::remove(ours);
    }
    if (!soxRan || !written) {
        state.SkipWithError(written ? "sox failed or is not installed" : "the inverted audio was not written");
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
    const std::string cpus = hvbench::PinToCpus(&argc, argv);
    if (cpus.empty())
        return 1;
    std::printf("on CPUs %s\n", cpus.c_str());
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

    if (!gRun.Start("hv-wave-edits", {.clipboards = true, .limit = kLimit})) {
        gRun.Stop();
        hvbench::StopToolRunner();
        return 1;
    }
    app::ClipboardManager::Get().SetActiveAudioClipboard(app::ClipboardManager::ClipboardIndex(0));
    gMinute.path = gRun.File("minute.wav");
    gHour.path = gRun.File("hour.wav");
    std::printf("making %.1f and %.1f minutes of 48 kHz 32-bit float stereo WAV...\n",
                double(gMinute.frames) / kRate / 60, double(gHour.frames) / kRate / 60);
    std::fflush(stdout);
    const int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    int status = 1;
    if (hvbench::WriteAndOpenSides({&gMinute, &gHour}, format, kChannels, kRate, true, kLimit)) {
        app::DocumentManager::Get().AddDocuments({gMinute.document, gHour.document});
        hvbench::RegisterPairs("InvertBesideSox", &InvertBesideSox, 5, benchmark::kMillisecond);
        hvbench::RegisterPairs("CutUndoRedoHourBesideMinute", &CutHourBesideMinute, 41, benchmark::kMillisecond);
        hvbench::RunBenchmarks(&argc, argv);
        status = 0;
    }

    hvbench::PrintPeakMemory();
    gRun.CloseDocuments({&gMinute, &gHour});
    gRun.Stop();
    hvbench::StopToolRunner();
    return status == 0 ? hvbench::Finish() : status;
}

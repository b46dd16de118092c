// What a waveform document does after a change must cost the same for an hour of audio as for a
// minute: its audio is held by block references and its peaks belong to the blocks.
//
// Undo hook: each document's file has had its peaks scanned once. A turn posts a small deletion
// (500 frames in the middle, with its crossfades) on the document's history, which runs the
// document's end-of-change hook: the recovery flush and the rescan of the blocks without peaks (the
// new crossfade blocks), waited for until the scan has ended. The deletion is undone between turns.
//
// Preview refresh: each document is the active one in turn and its asset holds a preview sequence.
// A turn writes 1,000 new frames over the main audio; the document then makes the preview a copy of
// the main audio again and resets it to the unprocessed audio.
//
// For both, the hour and the minute alternate; the judged figure is the hour's median time over the
// minute's. Arguments: --tiny (a smoke run over 6- and 1-second files), then Google Benchmark's own.
// Prints the peak memory.
//
// Ends with one RESULT line per goal (hvbench::Finish): wave_document_undo_hook_60min_vs_1min,
// wave_document_preview_refresh_60min_vs_1min.

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "Metadata/Metadata.h"
#include "Undo/MultiUndoer.h"
#include "Wave/DeleteAction.h"
#include "Wave/WaveDocument.h"
#include "common/BenchCommon.h"
#include "common/DocumentBenchRun.h"
#include "common/OpenWaveDocument.h"
#include "common/RunFolder.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/PreRenderState.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace {

constexpr int kChannels = 2;
constexpr int kRate = 48000;
constexpr int64_t kDeleted = 500;
constexpr int64_t kWritten = 1000;
constexpr std::chrono::seconds kLimit(600);

hvbench::DocumentBenchRun gRun;

using Side = hvbench::DocumentSide;
Side gMinute, gHour;

bool Idle(const Side& side)
{
    return gRun.PumpUntil([&] { return !side.sequence->IsGeneratingPeaks() && hbe::AsyncQueueManager::IsIdle(); });
}

// --- the undo hook

int64_t gFramesScanned[2] = {0, 0};

void PostDeletion(Side& side, int index)
{
    const int64_t before = side.sequence->GetPeakFramesScanned();
    side.document->GetUndoer()->PostAction(new app::AudioSourceSequence::DeleteAction(
        {0, 1}, side.sequence, side.frames / 2, kDeleted, u"Delete", u"A;Delete"));
    Idle(side);
    gFramesScanned[index] = side.sequence->GetPeakFramesScanned() - before;
}

void UndoHook(benchmark::State& state)
{
    hvbench::Alternation pairs;
    for (auto _ : state) {
        pairs.Run([] { PostDeletion(gHour, 1); }, [] { PostDeletion(gMinute, 0); });
        for (Side* side : {&gHour, &gMinute}) {
            side->document->GetUndoer()->Undo();
            Idle(*side);
        }
    }
    if (gHour.sequence->GetDuration() != gHour.frames || gMinute.sequence->GetDuration() != gMinute.frames) {
        state.SkipWithError("the deletions were not undone");
        return;
    }
    state.counters["hour_scanned_frames"] = double(gFramesScanned[1]);
    state.counters["minute_scanned_frames"] = double(gFramesScanned[0]);
    hvbench::Judge(state, pairs, "wave_document_undo_hook_60min_vs_1min", hvbench::AtMost(2.0));
}

// --- the preview refresh

std::vector<std::vector<float>> gNewAudio;

void WriteOver(Side& side)
{
    std::vector<const float*> planes;
    for (const auto& p : gNewAudio)
        planes.push_back(p.data());
    side.sequence->AddAudio(
        hbe::CreateAudioSelectionFromBuffers(side.frames / 3, kWritten, kChannels, planes.data(), kRate), true);
}

void PreviewRefresh(benchmark::State& state)
{
    app::DocumentManager& manager = app::DocumentManager::Get();
    for (Side* side : {&gHour, &gMinute}) {
        manager.SetActiveDocument(side->document);
        side->document->CreatePreviewSequence(nullptr, false);
    }
    hvbench::Alternation pairs;
    for (auto _ : state) {
        // Each side's document is the active one while its own turn runs.
        manager.SetActiveDocument(gHour.document);
        pairs.Run(
            [] { WriteOver(gHour); },
            [&] {
                manager.SetActiveDocument(gMinute.document);
                WriteOver(gMinute);
            });
    }
    for (Side* side : {&gHour, &gMinute}) {
        const auto preview = side->document->GetWaveAsset()->GetAudioSourceSequence(true);
        if (!preview || preview->GetDuration() != side->sequence->GetDuration()) {
            state.SkipWithError("the preview does not follow the main audio");
            return;
        }
    }
    hvbench::Judge(state, pairs, "wave_document_preview_refresh_60min_vs_1min", hvbench::AtMost(1.5));
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    hvbench::Expect("wave_document_undo_hook_60min_vs_1min", hvbench::AtMost(2.0));
    hvbench::Expect("wave_document_preview_refresh_60min_vs_1min", hvbench::AtMost(1.5));
    gMinute.frames = hvbench::Size<int64_t>(60 * kRate, kRate);
    gHour.frames = hvbench::Size<int64_t>(60 * 60 * kRate, 6 * kRate);

    if (!gRun.Start("hv-wave-document", {.limit = kLimit})) {
        gRun.Stop();
        return 1;
    }
    gMinute.path = gRun.File("minute.wav");
    gHour.path = gRun.File("hour.wav");
    std::printf("making %.1f and %.1f minutes of 48 kHz 16-bit stereo WAV...\n", double(gMinute.frames) / kRate / 60,
                double(gHour.frames) / kRate / 60);
    std::fflush(stdout);
    const int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    int status = 1;
    if (hvbench::WriteAndOpenSides({&gMinute, &gHour}, format, kChannels, kRate, true, kLimit)) {
        gNewAudio.assign(kChannels, std::vector<float>(kWritten, 0.25f));
        app::DocumentManager::Get().AddDocuments({gMinute.document, gHour.document});
        hvbench::RegisterPairs("UndoHook", &UndoHook, 41, benchmark::kMicrosecond);
        hvbench::RegisterPairs("PreviewRefresh", &PreviewRefresh, 201, benchmark::kMicrosecond);
        hvbench::RunBenchmarks(&argc, argv);
        status = 0;
    }

    hvbench::PrintPeakMemory();
    gRun.CloseDocuments({&gMinute, &gHour});
    gRun.Stop();
    return status == 0 ? hvbench::Finish() : status;
}

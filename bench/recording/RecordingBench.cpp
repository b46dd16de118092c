// A recorded block must cost the same at the end of an hour's recording as after a minute: the
// buffers of one region of the recording's file are one piece of the sequence, the audio before a
// block and the record action's capture are block references, and the recovery data names the
// file's stretches.
//
// Two empty documents record from inputs of their own: one has been fed 1 minute, the other 60
// minutes, in 0.5-second buffers (each handled as it came). The hour's is the active document, so
// its side also carries what an active document does with a new selection. A turn pushes one more buffer into a
// document's input and pumps the main thread until the document has taken it (the block in the
// sequence, its record action posted, the peaks up to date; the recovery data is flushed every few
// seconds, not for every block, and a turn does not wait for it). The hour
// and the minute alternate; the judged figure is the hour's median time over the minute's.
// Arguments: --tiny (a smoke run over 6 and 1 seconds), then Google Benchmark's own. Prints the
// peak memory.
//
// Ends with one RESULT line per goal (hvbench::Finish): recording_block_60min_vs_1min,
// recording_recovery_flushes_per_minute (the recovery copy is flushed every few seconds while a
// recording runs: at most 24 flushes per minute recorded), and recording_stop_lands_periods_late:
// a recording through the transport on the running device clock at 50 times real time (60 s of
// it, 4 s with --tiny), stopped by the main thread once the device has played to the asked frame,
// ends at most two device periods past that frame (the median of five such recordings).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Asset/WaveAsset.h"
#include "Constants/PreferenceSections.h"
#include "Document/DocumentManager.h"
#include "Metadata/Metadata.h"
#include "Preferences/ApplicationSettings.h"
#include "Transport/Transport.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "common/BenchCommon.h"
#include "common/DocumentBenchRun.h"
#include "common/RunFolder.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioInputSource.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioSourceSequencePlaybackStream.h"
#include "hbe/PreRenderState.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiodevice/AudioDevice.h"
#include "zvaudiodevice/AudioOutput.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvplayer/Player.h"

namespace {

constexpr int kChannels = 2;
constexpr int kRate = 48000;
constexpr int64_t kBlock = kRate / 2;

hvbench::DocumentBenchRun gRun;
std::vector<std::vector<float>> gBuffer;

struct Side {
    int64_t frames = 0;
    boost::intrusive_ptr<app::WaveDocument> document;
    boost::intrusive_ptr<zvplayer::Player> player;
    boost::intrusive_ptr<hbe::AudioInputSource> input;
    int64_t recorded = 0;
    int64_t flushes = 0; // blocks after which the recovery copy was up to date
};
Side gMinute, gHour;

// Pushes one buffer and waits until the document holds it.
bool RecordBlock(Side& side)
{
    const float* planes[kChannels];
    for (int c = 0; c < kChannels; ++c)
        planes[c] = gBuffer[size_t(c)].data();
    if (!side.input->PushFrames(planes, kBlock)) {
        std::fprintf(stderr, "the input takes no frames (recording: %d)\n", int(side.player->IsRecording()));
        return false;
    }
    side.recorded += kBlock;
    const auto sequence = side.document->GetWaveAsset()->GetAudioSourceSequence(false);
    const bool ok = gRun.PumpUntil([&] {
        // The recovery copy's coalesced flush waits for its time: only what is due counts.
        const zvcore::threads::MainThreadQueue& queue = zvcore::threads::MainThreadQueue::Get();
        zvcore::threads::Clock::time_point due;
        const bool somethingDue = queue.NextDueTime(due) && due <= queue.Now();
        return sequence->GetDuration() == side.recorded && !sequence->IsGeneratingPeaks() &&
               hbe::AsyncQueueManager::IsIdle() && !somethingDue;
    });
    if (!ok)
        std::fprintf(stderr, "the document did not take the block (%lld of %lld frames)\n",
                     static_cast<long long>(sequence->GetDuration()), static_cast<long long>(side.recorded));
    return ok;
}

// The hour's document is the active one and its player is the transport's. The minute's player
// records on its own, never bound: binding a player displaces, and so stops, the one bound before.
bool Start(Side& side, bool activate)
{
    side.document = boost::intrusive_ptr<app::WaveDocument>(dynamic_cast<app::WaveDocument*>(
        app::WaveDocument::CreateNew(u"Recording", hbe::AudioFormat::CreateDefaultAudioFormat(kChannels, kRate), false)
            .get()));
    if (!side.document || !side.document->GetWaveAsset())
        return false;
    app::DocumentManager::Get().AddDocuments({side.document});
    if (activate)
        app::DocumentManager::Get().SetActiveDocument(side.document);
    side.player = side.document->GetWaveAsset()->CreatePlayer();
    auto* stream = dynamic_cast<hbe::AudioSourceSequencePlaybackStream*>(side.player->GetMasterPlaybackStream().get());
    side.input = hbe::AudioInputSource::Create(hbe::AudioFormat::CreateDefaultAudioFormat(kChannels, kRate));
    if (!stream || !side.input)
        return false;
    stream->SetAudioInputSource(side.input);
    if (activate)
        app::Transport::Get().SetPlayer(side.player, nullptr);
    side.player->SetState(zvplayer::Player::kState_Playing, true);
    for (int64_t done = 0; done < side.frames; done += kBlock) {
        if (!RecordBlock(side))
            return false;
        // A block whose entry the recovery copy already holds was flushed with it.
        if (side.document->WasLastFlushAtCurrentUndoStack())
            ++side.flushes;
    }
    return true;
}

// Records into a new active document through the transport on the running clock; the main thread
// pumps as a host's wait does and stops the recording once the device has played `asked` frames.
// Where the take ends, in device periods past the asked frame; negative when it did not record.
double StopLandsPeriodsLate(int64_t asked)
{
    zvaudiodevice::DeviceDescription device = zvaudiodevice::DefaultDeviceDescription();
    device.sampleRate = float(kRate);
    device.inputChannelNames = {u"In 1", u"In 2"};
    zvaudiodevice::InstallDevice(&device);
    const int32_t period = zvaudiodevice::GetFramesPerCallback();
    const auto document = boost::intrusive_ptr<app::WaveDocument>(dynamic_cast<app::WaveDocument*>(
        app::WaveDocument::CreateNew(u"Stop", hbe::AudioFormat::CreateDefaultAudioFormat(kChannels, kRate), false)
            .get()));
    if (!document || !document->GetWaveAsset())
        return -1.0;
    app::DocumentManager::Get().AddDocuments({document});
    app::DocumentManager::Get().SetActiveDocument(document);
    const boost::intrusive_ptr<zvplayer::Player> player = document->GetWaveAsset()->CreatePlayer();
    app::Transport& transport = app::Transport::Get();
    transport.SetPlayer(player, nullptr);
    zvaudiodevice::SetClockSpeed(50.0);
    zvaudiodevice::StartClock();
    auto& queue = zvcore::threads::MainThreadQueue::Get();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool recorded = transport.Record();
    // The main thread only pumps while it waits: whatever it has to do meanwhile delays the stop.
    while (recorded && player->GetPosition() < asked && std::chrono::steady_clock::now() < limit)
        queue.RunUntilIdle();
    recorded = recorded && player->GetPosition() >= asked;
    const int64_t seen = player->GetPosition();
    transport.Stop();
    const int64_t stoppedAt = player->GetPosition();
    const auto sequence = document->GetWaveAsset()->GetAudioSourceSequence(false);
    gRun.PumpUntil([&] { return player->IsStopped() && hbe::AsyncQueueManager::IsIdle(); });
    queue.RunUntilIdle();
    zvaudiodevice::StopClock();
    zvaudiodevice::SetClockSpeed(1.0);
    const int64_t landed = sequence ? sequence->GetDuration() : 0;
    std::printf("stop asked at frame %lld (seen at %lld, stopped at %lld) landed at %lld (device period %d frames)\n",
                static_cast<long long>(asked), static_cast<long long>(seen), static_cast<long long>(stoppedAt),
                static_cast<long long>(landed), int(period));
    transport.SetPlayer(nullptr, nullptr);
    app::DocumentManager::Get().SetActiveDocument(nullptr);
    app::DocumentManager::Get().RemoveDocuments({document});
    document->SetDocumentReadyForClose();
    queue.RunUntilIdle();
    return recorded && landed >= asked ? double(landed - asked) / double(period) : -1.0;
}

void Block(benchmark::State& state)
{
    hvbench::Alternation pairs;
    bool ok = true;
    for (auto _ : state)
        pairs.Run([&] { ok = RecordBlock(gHour) && ok; }, [&] { ok = RecordBlock(gMinute) && ok; });
    if (!ok) {
        state.SkipWithError("a block was not taken");
        return;
    }
    for (Side* side : {&gHour, &gMinute}) {
        if (side->document->GetUndoer()->empty()) {
            state.SkipWithError("no record action was posted");
            return;
        }
    }
    hvbench::Judge(state, pairs, "recording_block_60min_vs_1min", hvbench::AtMost(2.0));
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    hvbench::Expect("recording_block_60min_vs_1min", hvbench::AtMost(2.0));
    hvbench::Expect("recording_recovery_flushes_per_minute", hvbench::AtMost(24.0));
    hvbench::Expect("recording_stop_lands_periods_late", hvbench::AtMost(2.0));
    gMinute.frames = hvbench::Size<int64_t>(60 * kRate, kRate);
    gHour.frames = hvbench::Size<int64_t>(60 * 60 * kRate, 6 * kRate);

    if (!gRun.Start("hv-recording", {.mediaHost = false, .limit = std::chrono::seconds(600)})) {
        gRun.Stop();
        return 1;
    }
    constexpr auto kSettings = app::ApplicationSettings::ApplicationSettingsFile;
    // The two passes run side by side; the transport's position is nobody's here.
    app::ApplicationSettings::Get().SetValue<bool>(app::kSection_RootPrefsTransport, u"PlayStyleIsLegacy", true,
                                                   nullptr, kSettings);
    gBuffer.assign(kChannels, std::vector<float>(size_t(kBlock)));
    for (int c = 0; c < kChannels; ++c)
        for (int64_t i = 0; i < kBlock; ++i)
            gBuffer[size_t(c)][size_t(i)] = 0.25f * float(std::sin(0.01 * double(i) + c));

    std::printf("recording %.1f and %.1f minutes of 48 kHz stereo in 0.5 s blocks...\n",
                double(gMinute.frames) / kRate / 60, double(gHour.frames) / kRate / 60);
    std::fflush(stdout);
    int status = 1;
    // The median of five recordings (three with --tiny): one stop that a busy machine delays does
    // not decide. A stop that did not land (nothing recorded) counts as missed by far.
    std::vector<double> lates;
    for (int i = 0, n = hvbench::Size<int>(5, 3); i < n; ++i) {
        const double late = StopLandsPeriodsLate(hvbench::Size<int64_t>(60 * kRate, 4 * kRate));
        lates.push_back(late < 0.0 ? 1e9 : late);
    }
    std::sort(lates.begin(), lates.end());
    hvbench::Record("recording_stop_lands_periods_late", lates[lates.size() / 2], hvbench::AtMost(2.0));
    const bool started = Start(gHour, true) && Start(gMinute, false);
    if (!started) {
        std::fprintf(stderr, "cannot record into the documents\n");
    } else {
        // The recovery copy follows a running recording every few seconds, not block by block:
        // flushes per minute recorded into the active document, its blocks pushed as fast as they
        // are taken.
        const double minutes = double(gHour.frames) / kRate / 60.0;
        std::printf("recovery flushes: %lld over %.1f minutes recorded\n", static_cast<long long>(gHour.flushes),
                    minutes);
        hvbench::Record("recording_recovery_flushes_per_minute", double(gHour.flushes) / minutes, hvbench::AtMost(24.0));
        hvbench::RegisterPairs("Block", &Block, 61, benchmark::kMicrosecond);
        hvbench::RunBenchmarks(&argc, argv);
        status = 0;
    }

    hvbench::PrintPeakMemory();
    for (Side* side : {&gHour, &gMinute})
        if (side->player)
            side->player->StopSynchronous(true, true);
    gRun.CloseDocuments({});
    gMinute = {};
    gHour = {};
    gRun.Stop();
    return status == 0 ? hvbench::Finish() : status;
}

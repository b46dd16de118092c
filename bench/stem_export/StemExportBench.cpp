// Exporting the tracks of a session one by one as stems, beside sox scaling the same files, the
// two sides alternated (ours, sox, sox, ours, ...):
// - eight generated ten-minute 48 kHz stereo float WAV files, each the one clip of its own track
//   of a session, read in place, with a clip gain of its own (G = 0.5 + 0.05 k);
// - ours: an app::TrackExporter over every clip track, float WAV stems into a folder, started on
//   the session and pumped until it ended (each track rendered alone through the mixer, then
//   written through the safe save);
// - sox: "sox -D -V1 clip_k.wav -e floating-point -b 32 stem_k.wav vol G" for the eight clips in
//   turn, the eight runs' times summed.
// Each of our stems is read back after our turn (untimed): its length, and every 997th sample
// within 1e-6 of the clip's times G. Goal: the median of the pair ratios sox time / ours at or
// above 1.5 (wall time; CPU time and peak memory of both printed beside it: ours the extra
// resident memory of the turn, sox the largest peak of its eight runs).
// The whole program, sox included, is kept to one CPU (--cpus=LIST for others).
//
// Options: --seconds=N (length of each file), --pairs=N, --cpus=LIST; --tiny: two seconds, one
// pair, a smoke run.
//
// Ends with one RESULT line per goal (hvbench::Finish): stem_export.

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Asset/AssetSpecifier.h"
#include "Export/TrackExporter.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Preferences/ApplicationSettings.h"
#include "common/BenchCommon.h"
#include "common/BesideSox.h"
#include "common/ExternalTool.h"
#include "common/QueuedOperation.h"
#include "common/SourceAudio.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/PlioxHost.h"
#include "hbe/afs/AudioFileSystem.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kTracks = 8;

double gSeconds = 600;
int gPairs = 3;
fs::path gFolder;
int64_t gFrames = 0;
boost::intrusive_ptr<app::MultitrackDocument> gSession;

float Gain(int k) { return 0.5f + 0.05f * float(k); }
std::string ClipPath(int k) { return (gFolder / ("clip_" + std::to_string(k) + ".wav")).string(); }
std::string StemName(int k) { return "T" + std::to_string(k) + ".wav"; }

bool Pump(const std::function<bool()>& done)
{
    return zvcore::threads::MainThreadQueue::Get().RunUntil(done, std::chrono::hours(2));
}

bool ExportStems()
{
    const fs::path out = gFolder / "ours";
    fs::remove_all(out);
    fs::create_directories(out);
    app::TrackExporter exporter(gSession, false, u"Exporting Tracks...", u"Export Tracks");
    hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(kChannels, kRate);
    format.SetSampleType(pliox::kAudioSampleType_32BitFloat);
    exporter.AddTracksOfKind(1, &format, kRate, zvcore::filesupport::Dir(zvcore::UTF8to16(out.string())), nullptr,
                             nullptr, nullptr);
    bool finished = false, completed = false;
    if (!exporter.Start(
            [&](boost::intrusive_ptr<hbe::AsyncOperation> chain) {
                finished = true;
                completed = chain->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed;
            },
            50))
        return false;
    return Pump([&] { return finished && hbe::AsyncQueueManager::IsIdle(); }) && completed;
}

// Every stem holds its clip times its gain (the clip read back from its file, so that no clip is
// held in memory).
bool StemsAreRight()
{
    std::vector<float> frame(kChannels), clipFrame(kChannels);
    for (int k = 0; k < kTracks; ++k) {
        const std::string path = (gFolder / "ours" / StemName(k)).string();
        SF_INFO info{}, clipInfo{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        SNDFILE* clip = sf_open(ClipPath(k).c_str(), SFM_READ, &clipInfo);
        bool right = file && clip && info.frames == gFrames && info.channels == kChannels &&
                     (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT;
        double worst = 0;
        for (int64_t i = 0; right && i < gFrames; i += 997) {
            if (sf_seek(file, i, SEEK_SET) != i || sf_readf_float(file, frame.data(), 1) != 1 ||
                sf_seek(clip, i, SEEK_SET) != i || sf_readf_float(clip, clipFrame.data(), 1) != 1) {
                right = false;
                break;
            }
            for (int c = 0; c < kChannels; ++c)
                worst = std::max(worst, double(std::abs(frame[size_t(c)] - Gain(k) * clipFrame[size_t(c)])));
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

// Sox's turn: the eight clips in turn, their times summed, the largest peak kept.
void RunSoxTurn(hvbench::SoxCase& c)
{
    hvbench::Measured turn;
    turn.ok = true;
    for (int k = 0; k < kTracks; ++k) {
        const std::string stem = (gFolder / ("sox_" + std::to_string(k) + ".wav")).string();
        const hvbench::Measured m = hvbench::RunSox({"-D", "-V1", ClipPath(k), "-e", "floating-point", "-b", "32", stem,
                                                     "vol", std::to_string(Gain(k))});
        turn.seconds += m.seconds;
        turn.cpuSeconds += m.cpuSeconds;
        turn.peakMB = std::max(turn.peakMB, m.peakMB);
    }
    c.soxRuns.push_back(turn);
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
    std::printf("on CPUs %s\n", cpus.c_str());
    zvcore::threads::RegisterMainThread();
    gFrames = int64_t(std::llround(gSeconds * kRate));
    for (int k = 0; k < kTracks; ++k) {
        const hvbench::ChannelBuffers tones = hvbench::MakeTones(kChannels, gFrames, kRate, {0.06 + 0.005 * k, 0.03, 0.005});
        if (!hvbench::WriteFloatWav(ClipPath(k), tones, kRate, gFrames)) {
            std::fprintf(stderr, "cannot write %s\n", ClipPath(k).c_str());
            fs::remove_all(gFolder);
            return 2;
        }
    }
    constexpr auto kSettings = app::ApplicationSettings::ApplicationSettingsFile;
    app::ApplicationSettings::Get().Initialize(false, kSettings, nullptr);
    if (!hbe::PlioxHost::Instance().Initialize(nullptr, {}, {})) {
        std::fprintf(stderr, "cannot start the media handlers\n");
        fs::remove_all(gFolder);
        return 2;
    }
    gSession = app::MultitrackDocument::CreateNew(
        new app::AssetSpecifier(zvcore::UTF8to16((gFolder / "Stems.hvsx").string())), kRate,
        zvmediatypes::CreateStereoChannelLayout(), false);
    for (int k = 0; k < kTracks; ++k) {
        const auto source = hvbench::OpenFileSequence(ClipPath(k));
        if (!source) {
            std::fprintf(stderr, "cannot read %s\n", ClipPath(k).c_str());
            return 2;
        }
        const auto track = hbe::AudioClipTrack::Create(source->GetAudioFormat(), u"T" + zvcore::UTF8to16(std::to_string(k)));
        gSession->GetMultitrackSequence()->InsertAudioClipTrack(track, 1000, false);
        const auto clip = hbe::AudioSourceSequenceClip::CreateClip(0, gFrames, 0, source->GetAudioFormat(), source);
        clip->GetVolumeComp()->SetParam(hbe::AudioGainComp::kVolume, Gain(k));
        gSession->GetMultitrackSequence()->AddAudioSourceSequenceClip(clip, track, false, true);
    }

    hvbench::SoxCase c{"stem_export", ExportStems, {}, StemsAreRight};
    benchmark::RegisterBenchmark(c.name, [&c](benchmark::State& state) {
        for (auto _ : state) {
            if (c.oursRuns.size() % 2 == 0) {
                hvbench::RunOurs(c);
                RunSoxTurn(c);
            } else {
                RunSoxTurn(c);
                hvbench::RunOurs(c);
            }
            state.SetIterationTime(c.oursRuns.back().seconds);
        }
        state.counters["ours_ms"] = 1000 * hvbench::MedianOf(c.oursRuns, &hvbench::Measured::seconds);
        state.counters["sox_ms"] = 1000 * hvbench::MedianOf(c.soxRuns, &hvbench::Measured::seconds);
    })->Iterations(gPairs)->UseManualTime()->Unit(benchmark::kMillisecond);

    hvbench::RunBenchmarks(&argc, argv);

    hvbench::PrintSource(gSeconds, kChannels, kRate, gFrames, 0.0); // no clip is held in memory
    hvbench::ReportCase(c, hvbench::AtLeast(1.5));
    hvbench::StopToolRunner();
    gSession->SetDocumentReadyForClose();
    gSession.reset();
    Pump([] { return hbe::AsyncQueueManager::IsIdle(); });
    hbe::PlioxHost::Instance().Terminate();
    app::ApplicationSettings::Get().Terminate(kSettings, false);
    hbe::AsyncQueueManager::Shutdown();
    hbe::afs::AudioFileSystem::Terminate();
    fs::remove_all(gFolder);
    return hvbench::Finish();
}

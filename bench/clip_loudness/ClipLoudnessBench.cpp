// Clip loudness matching as the session runs it: 200 clips, each on a generated 30-second 48 kHz
// stereo float WAV file of its own, measured and given the clip gain that meets -23 LUFS
// (MatchClipVolumeHelper::Execute, one combined measurement, to its undo step), beside
//     xargs -P <cpus> -I{} ffmpeg -nostats -i {} -af ebur128 -f null -
// over the same files, the two sides alternated. Both run on every CPU this process may use
// (--cpus=LIST to choose). Each turn of ours starts with every clip at 0 dB, so it measures and
// sets all 200 gains again.
//
// Options: --files=N, --seconds=N, --pairs=N, --cpus=LIST; --tiny: four one-second files, one
// pair, a smoke run.
//
// Ends with one RESULT line: clip_loudness_200 (ffmpeg time / ours, goal at least 1.0).

#include <benchmark/benchmark.h>
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Batch/Loudness/MatchClipVolumeHelper.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Undo/MultiUndoer.h"
#include "Asset/AssetSpecifier.h"
#include "common/BenchCommon.h"
#include "common/DocumentBenchRun.h"
#include "common/ExternalTool.h"
#include "common/QueuedOperation.h"
#include "common/SourceAudio.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kClipsPerTrack = 10;

int gFiles = 200;
double gSeconds = 30;
int gPairs = 3;
int gCpus = 1;
hvbench::DocumentBenchRun gRun;
std::string gList; // the file of the files' paths, one a line, for xargs
boost::intrusive_ptr<app::MultitrackDocument> gSession;
std::vector<app::MatchClipVolumeHelper::ClipPtr> gClips;

int CpusOfThisProcess()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// The files, and the session: ten clips a track, each clip the whole of its file.
bool SetUp()
{
    const auto frames = int64_t(gSeconds * kRate);
    std::ofstream list(gList = gRun.File("files.txt"));
    gSession = app::MultitrackDocument::CreateNew(new app::AssetSpecifier(zvcore::UTF8to16(gRun.File("bench.hvsx"))),
                                                  kRate, zvmediatypes::CreateStereoChannelLayout(), false);
    if (!gSession)
        return false;
    boost::intrusive_ptr<hbe::AudioClipTrack> track;
    for (int f = 0; f < gFiles; ++f) {
        // Each file at its own level, so that every clip gets a gain of its own.
        const double level = 0.02 + 0.3 * double(f % 17) / 17.0;
        const hvbench::ChannelBuffers tones = hvbench::MakeTones(kChannels, frames, kRate, {level, level / 2, level / 10});
        const std::string path = gRun.File("clip" + std::to_string(f) + ".wav");
        if (!hvbench::WriteFloatWav(path, tones, kRate, frames))
            return false;
        list << path << "\n";
        const auto source = hvbench::OpenFileSequence(path);
        if (!source)
            return false;
        if (f % kClipsPerTrack == 0) {
            track = hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(kChannels, kRate), u"Track");
            gSession->GetMultitrackSequence()->InsertAudioClipTrack(track, 1000, false);
        }
        const int64_t start = int64_t(f % kClipsPerTrack) * (frames + kRate);
        auto clip = hbe::AudioSourceSequenceClip::CreateClip(start, start + frames, 0, source->GetAudioFormat(), source);
        if (!gSession->GetMultitrackSequence()->AddAudioSourceSequenceClip(clip, track, true, false))
            return false;
        gClips.push_back(clip);
    }
    return bool(list.flush());
}

void OurMatch()
{
    for (const auto& clip : gClips)
        static_cast<hbe::AudioClip*>(clip.get())->GetVolumeComp()->SetParam(hbe::AudioGainComp::kVolume, 1.0f);
    const size_t before = gSession->GetUndoer()->size();
    app::MatchClipVolumeHelper(gSession, gClips, zvcore::utility::Guid::Create())
        .Execute(app::MatchVolumeUtils::kMatchType_EBU_R128, -23.0f, 0.5f, false);
    if (!gRun.PumpUntil([&] { return !gSession->IsBusy(); }) || gSession->GetUndoer()->size() != before + 1)
        std::fprintf(stderr, "clip_loudness: the match did not post its step\n");
}

void FfmpegMeter()
{
    const hvbench::Measured run = hvbench::RunTool({"xargs", "-a", gList, "-P", std::to_string(gCpus), "-I{}", "ffmpeg",
                                                    "-nostats", "-hide_banner", "-loglevel", "error", "-i", "{}", "-af",
                                                    "ebur128", "-f", "null", "-"});
    if (!run.ok)
        std::fprintf(stderr, "clip_loudness: ffmpeg's loudness meter did not run\n");
}

void MatchVsFfmpeg(benchmark::State& state)
{
    hvbench::Alternation pairs;
    for (auto _ : state)
        pairs.Run(FfmpegMeter, OurMatch);
    hvbench::Judge(state, pairs, "clip_loudness_200", hvbench::AtLeast(1.0));
}

} // namespace

int main(int argc, char** argv)
{
    std::string cpus;
    if (hvbench::TakeOption(&argc, argv, "cpus", cpus)) {
        std::string option = "--cpus=" + cpus;
        char* args[] = {argv[0], option.data()};
        int count = 2;
        if (hvbench::PinToCpus(&count, args).empty())
            return 1;
    }
    gCpus = CpusOfThisProcess();
    if (!hvbench::StartToolRunner())
        return 1;
    hvbench::Init(&argc, argv);
    std::string value;
    if (hvbench::TakeOption(&argc, argv, "files", value))
        gFiles = std::max(1, std::atoi(value.c_str()));
    if (hvbench::TakeOption(&argc, argv, "seconds", value))
        gSeconds = std::max(0.1, std::atof(value.c_str()));
    if (hvbench::TakeOption(&argc, argv, "pairs", value))
        gPairs = std::max(1, std::atoi(value.c_str()));
    gFiles = hvbench::Size(gFiles, 4);
    gSeconds = hvbench::Size(gSeconds, 1.0);
    if (!gRun.Start("hv-clip-loudness", {.mediaHost = false}) || !SetUp()) {
        std::fprintf(stderr, "clip_loudness: the session could not be made\n");
        hvbench::StopToolRunner();
        return 1;
    }
    std::printf("%d clips of %.0f s on %d CPUs\n", gFiles, gSeconds, gCpus);
    hvbench::RegisterPairs("clip_loudness_vs_ffmpeg", MatchVsFfmpeg, hvbench::Pairs(gPairs), benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);
    gClips.clear();
    if (gSession)
        gSession->SetDocumentReadyForClose();
    gSession.reset();
    gRun.CloseDocuments({});
    gRun.Stop();
    hvbench::StopToolRunner();
    return hvbench::Finish();
}

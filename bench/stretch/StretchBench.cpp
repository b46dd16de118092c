// The stretch to 125 % that keeps the pitch (polyphonic, medium quality: the faster of the phase
// vocoder's two engines) on a generated ten-minute 48 kHz stereo float source, beside
// "sox in.wav out.wav tempo 0.8" on the same audio written to a WAV file, the two sides alternated
// (ours, sox, sox, ours, ...). Ours is hbe::AudioOfflineProcessRenderOperation over a sequence read
// in place from the WAV file, writing its output into a temporary file of the run's folder (the
// study pass reads the file once, the processing a second time); sox reads the WAV file and writes
// the output WAV. Our output is checked after each turn, untimed: 1.25 times the source's length,
// and the 220 Hz tone of the left channel still at 220 Hz with about its level.
//
// Goal: the median of the pair ratios sox time / ours at or above 0.5 (wall time; CPU time of both
// printed beside it). Peak memory: the extra resident memory of our run (it includes the back end's
// block cache, bounded to 512 MiB, which the reads of the file fill; the vocoder's own buffers are
// a few chunks) and sox's peak resident memory.
//
// The whole program, sox included, is kept to one CPU (--cpus=LIST for others): the back end's
// pools take as many threads as the process has CPUs, and sox is single-threaded.
//
// Options: --seconds=N (length of the source), --pairs=N, --cpus=LIST; --tiny: two seconds, one pair, a smoke run.
//
// Ends with one RESULT line per goal (hvbench::Finish): stretch.

#include <benchmark/benchmark.h>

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
#include "common/SourceAudio.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioOfflineProcessRenderOperation.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hvc/components/ComponentIDs.h"
#include "hvc/components/Stretch.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"
#include "zvcore/threads/Threads.h"

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr double kRatio = 1.25;

double gSeconds = 600;
int gPairs = 3;
int64_t gFrames = 0;
boost::intrusive_ptr<hbe::AudioSourceSequence> gSequence; // over the WAV file, read in place
hbe::AudioSelection gRendered;                            // the last turn's output, checked then dropped

bool Stretch(const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& stretch)
{
    gRendered.clear();
    const boost::intrusive_ptr<hbe::AudioOfflineProcessRenderOperation> op = new hbe::AudioOfflineProcessRenderOperation(
        stretch, u"Applying Stretch...", u"Apply Stretch", gSequence,
        gSequence->GetAudioSourceChannelGroup(std::vector<bool>(kChannels, true)), 0, gFrames, false,
        boost::function<bool()>());
    if (!hvbench::RunQueued(op))
        return false;
    op->GetAudioData(gRendered);
    return true;
}

// The stretched length, and a second from the middle of the left channel holding its 220 Hz tone.
bool IsStretched()
{
    const int64_t expected = std::llround(double(gFrames) * kRatio);
    bool ok = gRendered.size() == kChannels && gRendered.at(0).GetLength() == expected &&
              gRendered.at(1).GetLength() == expected;
    if (ok) {
        const int64_t n = std::min<int64_t>(kRate, expected / 2);
        std::vector<float> x(static_cast<size_t>(n));
        gRendered.at(0).ReadSamples(expected / 2 - n / 2, n, x.data());
        ok = std::abs(hvbench::ToneAmplitude(x.data(), 220.0, n, kRate) - 0.2) < 0.05;
    }
    gRendered.clear(); // the temporary file goes with its last block
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string cpus = hvbench::PinToCpus(&argc, argv);
    if (cpus.empty())
        return 2;
    std::printf("on CPUs %s\n", cpus.c_str());
    const std::filesystem::path folder = hvbench::StartBesideSox(argc, argv, "hv-stretch-bench", gSeconds, gPairs);
    if (folder.empty())
        return 2;
    const std::string wav = (folder / "in.wav").string(), outWav = (folder / "out.wav").string();
    zvcore::threads::RegisterMainThread();
    gFrames = int64_t(std::llround(gSeconds * kRate));
    {
        // Written, then dropped: our side reads the file as sox does.
        const hvbench::ChannelBuffers source = hvbench::MakeTones(kChannels, gFrames, kRate, {0.2, 0.1, 0.02});
        if (!hvbench::WriteFloatWav(wav, source, kRate, gFrames)) {
            std::fprintf(stderr, "cannot write %s\n", wav.c_str());
            std::filesystem::remove_all(folder);
            return 2;
        }
    }

    hvc::components::RegisterComponents();
    auto stretch = zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(
        hvc::components::kStretchComponentID);
    using S = hvc::components::Stretch;
    if (!stretch || !stretch->SetParameter(S::kStretchPercent, float(100 * kRatio)) ||
        !stretch->SetParameter(S::kStretchType, 0.0f) || !stretch->SetParameter(S::kQuality, 0.5f)) {
        std::fprintf(stderr, "cannot make the stretch\n");
        return 2;
    }
    gSequence = hvbench::OpenFileSequence(wav);
    if (!gSequence) {
        std::filesystem::remove_all(folder);
        return 2;
    }
    hvbench::SoxCase stretchCase{"stretch", [stretch] { return Stretch(stretch); },
                                 {"-D", "-V1", wav, outWav, "tempo", "0.8"}, IsStretched};

    benchmark::RegisterBenchmark("stretch", [&stretchCase](benchmark::State& state) {
        for (auto _ : state) {
            if (stretchCase.oursRuns.size() % 2 == 0) {
                hvbench::RunOurs(stretchCase);
                hvbench::RunSox(stretchCase);
            } else {
                hvbench::RunSox(stretchCase);
                hvbench::RunOurs(stretchCase);
            }
            state.SetIterationTime(stretchCase.oursRuns.back().seconds);
        }
        state.counters["ours_ms"] = 1000 * hvbench::MedianOf(stretchCase.oursRuns, &hvbench::Measured::seconds);
        state.counters["sox_ms"] = 1000 * hvbench::MedianOf(stretchCase.soxRuns, &hvbench::Measured::seconds);
    })->Iterations(gPairs)->UseManualTime()->Unit(benchmark::kMillisecond);

    hvbench::RunBenchmarks(&argc, argv);

    hvbench::PrintSource(gSeconds, kChannels, kRate, gFrames, 0.0);
    hvbench::ReportCase(stretchCase, hvbench::AtLeast(0.5));
    hvbench::StopToolRunner();
    gSequence.reset();
    hbe::AsyncQueueManager::Shutdown();
    hbe::afs::AudioFileSystem::Terminate();
    std::filesystem::remove_all(folder);
    return hvbench::Finish();
}

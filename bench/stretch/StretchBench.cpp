// The stretch to 125 % that keeps the pitch (polyphonic, medium quality: the faster of the phase
// vocoder's two engines) on a generated ten-minute 48 kHz stereo float source, beside a plain
// loop over the same phase-vocoder library on the same WAV file: read with the sound-file library
// in chunks, studied, processed and its output written to a float WAV file, with the options our
// stretch gives the library for these settings. Ours is hbe::AudioOfflineProcessRenderOperation
// over a sequence read in place from the WAV file, writing its output into a temporary file of the
// run's folder (the study pass reads the file once, the processing a second time). The sides are
// alternated; our output is checked after each turn, untimed: 1.25 times the source's length, and
// the 220 Hz tone of the left channel still at 220 Hz with about its level; the loop's length too.
//
// Goal: the median of the pair ratios loop time / ours at or above 0.9 (wall time): what our
// render adds over the library's own work. For information only, "sox in.wav out.wav tempo 0.8"
// on the same file (another algorithm) is run in the same pairs and its ratio printed. Peak
// memory: the extra resident memory of our run (it includes the back end's block cache, bounded to
// 512 MiB, which the reads of the file fill; the vocoder's own buffers are a few chunks) and sox's.
//
// The whole program, sox included, is kept to one CPU (--cpus=LIST for others): the back end's
// pools take as many threads as the process has CPUs, and sox is single-threaded.
//
// Options: --seconds=N (length of the source), --pairs=N, --cpus=LIST; --tiny: two seconds, one pair, a smoke run.
//
// Ends with one RESULT line per goal (hvbench::Finish): stretch.

#include <benchmark/benchmark.h>

#include <sched.h>
#include <sndfile.h>

#include <rubberband/RubberBandStretcher.h>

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

// The library on its own: the file read in chunks, studied, then processed, the output written
// to a float WAV file as it comes. False when a file cannot be read or written or the length is
// not the stretched one.
bool LibraryLoop(const std::string& in, const std::string& out)
{
    using RubberBand::RubberBandStretcher;
    constexpr size_t kChunk = 16384;
    cpu_set_t set;
    CPU_ZERO(&set);
    const bool severalCpus = ::sched_getaffinity(0, sizeof set, &set) != 0 || CPU_COUNT(&set) > 1;
    // What our stretch asks of the library at medium quality, with the default transients (soft)
    // and window (short).
    const RubberBandStretcher::Options options =
        RubberBandStretcher::OptionProcessOffline | RubberBandStretcher::OptionChannelsTogether |
        (severalCpus ? RubberBandStretcher::OptionThreadingAuto : RubberBandStretcher::OptionThreadingNever) |
        RubberBandStretcher::OptionEngineFaster | RubberBandStretcher::OptionPitchHighQuality |
        RubberBandStretcher::OptionTransientsSmooth | RubberBandStretcher::OptionWindowShort;
    SF_INFO info{};
    SNDFILE* source = sf_open(in.c_str(), SFM_READ, &info);
    if (!source)
        return false;
    const size_t channels = size_t(info.channels);
    RubberBandStretcher stretcher(size_t(info.samplerate), channels, options, kRatio, 1.0);
    stretcher.setExpectedInputDuration(size_t(info.frames));
    stretcher.setMaxProcessSize(kChunk);
    std::vector<float> interleaved(kChunk * channels);
    std::vector<std::vector<float>> planes(channels, std::vector<float>(kChunk));
    std::vector<float*> pointers(channels);
    for (size_t c = 0; c < channels; ++c)
        pointers[c] = planes[c].data();
    // One pass of the input in chunks, planar, handed to `use(count, last)`.
    const auto pass = [&](const auto& use) {
        sf_seek(source, 0, SEEK_SET);
        for (sf_count_t at = 0; at < info.frames;) {
            const sf_count_t n = sf_readf_float(source, interleaved.data(), sf_count_t(kChunk));
            if (n <= 0)
                return false;
            for (sf_count_t i = 0; i < n; ++i)
                for (size_t c = 0; c < channels; ++c)
                    planes[c][size_t(i)] = interleaved[size_t(i) * channels + c];
            at += n;
            use(size_t(n), at >= info.frames);
        }
        return true;
    };
    SF_INFO outInfo{};
    outInfo.channels = info.channels;
    outInfo.samplerate = info.samplerate;
    outInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* target = sf_open(out.c_str(), SFM_WRITE, &outInfo);
    bool ok = target && pass([&](size_t n, bool last) { stretcher.study(pointers.data(), n, last); });
    std::vector<std::vector<float>> made(channels, std::vector<float>(kChunk));
    std::vector<float*> madePointers(channels);
    for (size_t c = 0; c < channels; ++c)
        madePointers[c] = made[c].data();
    std::vector<float> written(kChunk * channels);
    int64_t frames = 0;
    const auto drain = [&] {
        for (int available = stretcher.available(); available > 0; available = stretcher.available()) {
            const size_t got = stretcher.retrieve(madePointers.data(), std::min(size_t(available), kChunk));
            for (size_t i = 0; i < got; ++i)
                for (size_t c = 0; c < channels; ++c)
                    written[i * channels + c] = made[c][i];
            ok = ok && sf_writef_float(target, written.data(), sf_count_t(got)) == sf_count_t(got);
            frames += int64_t(got);
        }
    };
    ok = ok && pass([&](size_t n, bool last) {
        stretcher.process(pointers.data(), n, last);
        drain();
    });
    drain();
    if (target)
        sf_close(target);
    sf_close(source);
    // The library's count may miss the rounded length by a few samples, as ours pads.
    return ok && std::llabs(frames - std::llround(double(info.frames) * kRatio)) <= 4096;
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
    const std::string loopWav = (folder / "loop.wav").string();
    std::vector<hvbench::Measured> loopRuns;
    bool loopOk = true;
    const auto runLoop = [&] {
        bool done = false;
        loopRuns.push_back(hvbench::MeasureOwn([&] { done = LibraryLoop(wav, loopWav); }));
        loopOk = loopOk && done;
        std::filesystem::remove(loopWav);
    };

    benchmark::RegisterBenchmark("stretch", [&](benchmark::State& state) {
        for (auto _ : state) {
            if (stretchCase.oursRuns.size() % 2 == 0) {
                hvbench::RunOurs(stretchCase);
                runLoop();
                hvbench::RunSox(stretchCase);
            } else {
                hvbench::RunSox(stretchCase);
                runLoop();
                hvbench::RunOurs(stretchCase);
            }
            state.SetIterationTime(stretchCase.oursRuns.back().seconds);
        }
        state.counters["ours_ms"] = 1000 * hvbench::MedianOf(stretchCase.oursRuns, &hvbench::Measured::seconds);
        state.counters["loop_ms"] = 1000 * hvbench::MedianOf(loopRuns, &hvbench::Measured::seconds);
        state.counters["sox_ms"] = 1000 * hvbench::MedianOf(stretchCase.soxRuns, &hvbench::Measured::seconds);
    })->Iterations(gPairs)->UseManualTime()->Unit(benchmark::kMillisecond);

    hvbench::RunBenchmarks(&argc, argv);

    hvbench::PrintSource(gSeconds, kChannels, kRate, gFrames, 0.0);
    // The figure: the library's loop over ours, pair by pair; sox's tempo beside it for information.
    const double loopOverOurs = hvbench::SoxOverOurs(stretchCase.oursRuns, loopRuns);
    std::printf("stretch: ours %.0f ms, the library's own loop %.0f ms, sox tempo %.0f ms (information only: "
                "another algorithm, sox / ours %.3f)\n",
                1000 * hvbench::MedianOf(stretchCase.oursRuns, &hvbench::Measured::seconds),
                1000 * hvbench::MedianOf(loopRuns, &hvbench::Measured::seconds),
                1000 * hvbench::MedianOf(stretchCase.soxRuns, &hvbench::Measured::seconds),
                hvbench::SoxOverOurs(stretchCase.oursRuns, stretchCase.soxRuns));
    hvbench::Record("stretch", stretchCase.correct && loopOk ? loopOverOurs : std::nan(""), hvbench::AtLeast(0.9));
    hvbench::StopToolRunner();
    gSequence.reset();
    hbe::AsyncQueueManager::Shutdown();
    hbe::afs::AudioFileSystem::Terminate();
    std::filesystem::remove_all(folder);
    return hvbench::Finish();
}

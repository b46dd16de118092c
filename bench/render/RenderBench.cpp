// Rendering a generated one-hour 48 kHz stereo float source, at two levels, each beside the
// reference that does the same work, the two sides alternated:
// - the kernels, on plain float buffers in memory: normalize (peak pass, then scale, channels
//   linked, to full scale) beside the plain two-pass loop a user would write, and 48 kHz to
//   44.1 kHz at quality 100 beside the plain libsoxr loop at the same recipe (very high quality),
//   channel after channel; goal plain / ours at least 0.9;
// - the back end's operations: hbe::NormalizeRenderOperation and
//   hbe::ConvertSampleTypeRenderOperation run from the queue over a sequence read in place from the
//   WAV file, their output then written to a float WAV file (hbe::WriteAudioFile), beside sox
//   reading the same WAV file and writing its float output WAV file next to it ("sox -D --norm"
//   and "sox -D ... rate -v 44100"); goal sox / ours at least 1.0.
// The whole program, sox included, is kept to one CPU (--cpus=LIST for others): our pieces run on
// as many threads as the process has CPUs, and the references are single-threaded. Time on the
// wall; the CPU time of both is printed beside it. Peak memory: the extra resident memory of our
// run (the source and output buffers of the kernels, held throughout, are reported apart; an
// operation's figure includes the back end's block cache, bounded to 512 MiB, which its reads of
// the file fill) and sox's peak resident memory.
//
// Options: --seconds=N (length of the source), --pairs=N, --cpus=LIST; --tiny: two seconds, one
// pair, a smoke run.
//
// Ends with one RESULT line per goal (hvbench::Finish): normalize_vs_plain_loop,
// resample_48k_to_44k1_q100_vs_libsoxr, normalize_operation, resample_operation_48k_to_44k1_q100.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <soxr.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/BenchCommon.h"
#include "common/BesideSox.h"
#include "common/ExternalTool.h"
#include "common/QueuedOperation.h"
#include "common/RunFolder.h"
#include "common/SourceAudio.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioFileWriter.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ConvertSampleTypeRenderOperation.h"
#include "hbe/NormalizeRenderOperation.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvaudiodsp/Normalize.h"
#include "zvaudiodsp/Resampler.h"
#include "zvaudiodsp/SampleTypeConverter.h"
#include "zvcore/threads/Threads.h"

namespace {

constexpr int kRate = 48000;
constexpr int kTargetRate = 44100;
constexpr int kChannels = 2;
constexpr size_t kBlock = size_t(1) << 20; // samples of a normalize piece, about a block's worth
constexpr int64_t kResamplePiece = int64_t(1) << 20;
constexpr size_t kChunk = 65536;

double gSeconds = 3600;
int gPairs = 3;
std::filesystem::path gFolder;
std::string gWav;
int64_t gFrames = 0;
std::vector<std::vector<float>> gSource;
std::vector<std::vector<float>> gOutput;

double BuffersMB() { return hvbench::BuffersMB(gSource) + hvbench::BuffersMB(gOutput); }

// ---- the source -----------------------------------------------------------------------------

// Two tones and a little noise per channel, different in each, peaking well below full scale.
void Generate()
{
    gFrames = int64_t(std::llround(gSeconds * kRate));
    gSource = hvbench::MakeTones(kChannels, gFrames, kRate, {0.3, 0.2, 0.05});
    // Outputs are allocated and touched once, as memory a running program reuses.
    const int64_t longest = std::max(gFrames, dsp::GetResampledLength(gFrames, kRate, kTargetRate));
    gOutput.assign(kChannels, std::vector<float>(size_t(longest), 0.0f));
}

// ---- running work ---------------------------------------------------------------------------

// Runs piece(0 .. count - 1) on one thread per CPU the process may use, the way the back end's
// compute pool does.
void RunPieces(size_t count, const std::function<void(size_t)>& piece)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const size_t threads = ::sched_getaffinity(0, sizeof set, &set) == 0 ? size_t(std::max(1, CPU_COUNT(&set))) : 1;
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (size_t t = 0; t < std::min(threads, count); ++t)
        pool.emplace_back([&] {
            for (size_t i; (i = next++) < count;)
                piece(i);
        });
    for (auto& t : pool)
        t.join();
}

// ---- the cases ------------------------------------------------------------------------------

// The case's work as a step that cannot fail (what fails ends the benchmark).
std::function<bool()> Done(void (*work)())
{
    return [work] {
        work();
        return true;
    };
}

void OurNormalize()
{
    const size_t blocks = (size_t(gFrames) + kBlock - 1) / kBlock;
    std::vector<dsp::ChannelLevel> pieces(kChannels * blocks);
    auto range = [&](size_t piece) {
        const size_t at = (piece % blocks) * kBlock;
        return std::make_pair(at, std::min(kBlock, size_t(gFrames) - at));
    };
    RunPieces(pieces.size(), [&](size_t p) {
        const auto [at, n] = range(p);
        pieces[p].Add(gSource[p / blocks].data() + at, n);
    });
    std::vector<dsp::ChannelLevel> levels(kChannels);
    for (size_t p = 0; p < pieces.size(); ++p)
        levels[p / blocks].Merge(pieces[p]);
    const auto scalings = dsp::ComputeNormalizeScaling({true, 100.0, false, 0.0, true}, levels);
    RunPieces(pieces.size(), [&](size_t p) {
        const auto [at, n] = range(p);
        dsp::ApplyScaling(scalings[p / blocks], gSource[p / blocks].data() + at, gOutput[p / blocks].data() + at, n);
    });
}

dsp::SampleTypeConversionSettings ResampleSettings()
{
    dsp::SampleTypeConversionSettings settings;
    settings.resampling = {kRate, kTargetRate, 100.0, true};
    settings.depth.bitDepth = 32;
    return settings;
}

void OurResample()
{
    const auto settings = ResampleSettings();
    const auto plan = dsp::PlanResamplingPieces(settings.resampling, gFrames, kResamplePiece);
    RunPieces(kChannels * plan.size(), [&](size_t p) {
        const unsigned channel = unsigned(p / plan.size());
        const dsp::ResamplingPiece& piece = plan[p % plan.size()];
        dsp::SampleTypeConverter converter(settings, {1.0f}, channel, piece);
        const float* in = gSource[channel].data();
        // Straight into the piece's part of the output, as the conversion operation does.
        float* out = gOutput[channel].data() + piece.outputBegin;
        float* const last = gOutput[channel].data() + piece.outputEnd;
        for (int64_t at = piece.inputBegin; at < piece.inputEnd; at += int64_t(kChunk)) {
            const float* source = in + at;
            out += converter.Process({&source, 1}, size_t(std::min<int64_t>(int64_t(kChunk), piece.inputEnd - at)),
                                     {out, size_t(last - out)});
        }
        converter.Finish({out, size_t(last - out)});
    });
}

// ---- the plain loops ------------------------------------------------------------------------

void PlainNormalize()
{
    float peak = 0;
    for (const std::vector<float>& channel : gSource)
        for (int64_t i = 0; i < gFrames; ++i)
            peak = std::max(peak, std::abs(channel[size_t(i)]));
    const float gain = peak > 0 ? 1.0f / peak : 1.0f;
    for (size_t c = 0; c < gSource.size(); ++c)
        for (int64_t i = 0; i < gFrames; ++i)
            gOutput[c][size_t(i)] = gSource[c][size_t(i)] * gain;
}

bool PlainResample()
{
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    for (size_t c = 0; c < gSource.size(); ++c) {
        soxr_error_t error = nullptr;
        soxr_t soxr = soxr_create(kRate, kTargetRate, 1, &error, &io, &quality, &runtime);
        if (error || !soxr)
            return false;
        float* out = gOutput[c].data();
        const size_t room = gOutput[c].size();
        size_t made = 0;
        for (int64_t at = 0; at < gFrames && !error; at += int64_t(kChunk)) {
            size_t used = 0, done = 0;
            error = soxr_process(soxr, gSource[c].data() + at, size_t(std::min<int64_t>(int64_t(kChunk), gFrames - at)),
                                 &used, out + made, room - made, &done);
            made += done;
        }
        for (size_t done = 1; done > 0 && !error && made < room;) {
            error = soxr_process(soxr, nullptr, 0, nullptr, out + made, room - made, &done);
            made += done;
        }
        soxr_delete(soxr);
        if (error)
            return false;
    }
    return true;
}

bool CheckNormalized()
{
    float peak = 0;
    for (int c = 0; c < kChannels; ++c)
        for (int64_t i = 0; i < gFrames; ++i)
            peak = std::max(peak, std::abs(gOutput[size_t(c)][size_t(i)]));
    return std::abs(peak - 1.0f) < 1e-6f;
}

bool CheckResampled()
{
    // A 220 Hz tone of 0.3 is in the left channel: look for it at the new rate.
    const int64_t n = std::min<int64_t>(kTargetRate, dsp::GetResampledLength(gFrames, kRate, kTargetRate) / 2);
    return std::abs(hvbench::ToneAmplitude(gOutput[0].data(), 220.0, n, kTargetRate) - 0.3) < 0.01;
}

struct KernelCase {
    const char* name;
    void (*ours)();
    std::function<bool()> plain;
    bool (*check)();
};

void KernelVsPlain(benchmark::State& state, const KernelCase& c)
{
    hvbench::Alternation pairs;
    bool correct = true;
    for (auto _ : state) {
        bool plainOk = true;
        pairs.Run([&] { plainOk = c.plain(); }, [&] { c.ours(); });
        // Both sides write the same buffers, so the check sees the side that ran last: ours in the
        // first pair and every other one after it.
        correct = correct && plainOk && c.check();
    }
    if (!correct) {
        state.SkipWithError("an output is wrong");
        return;
    }
    hvbench::Judge(state, pairs, c.name, hvbench::AtLeast(0.9));
}

// ---- the operations -------------------------------------------------------------------------

boost::intrusive_ptr<hbe::AudioSourceSequence> gSequence; // over the WAV file, read in place
hbe::AudioSelection gRendered;                            // the last operation's output, checked then dropped
std::string gSoxOutput, gOurOutput;

// Runs the operation from the queue to its end; an operation that does not complete ends the
// benchmark.
void RunOperation(const hbe::AsyncOperationPtr& op)
{
    if (!hvbench::RunQueued(op))
        std::exit(2);
}

// Writes the operation's output to a float WAV file, as sox writes its own; a failed write ends
// the benchmark.
void WriteRendered()
{
    const auto sequence = hbe::AudioSourceSequence::Create(u"rendered", gRendered, pliox::kAudioSampleType_32BitFloat);
    hbe::AudioFileWriteSettings settings;
    settings.sampleType = pliox::kAudioSampleType_32BitFloat;
    if (!sequence || !hbe::WriteAudioFile(gOurOutput, *sequence, 0, -1, settings)) {
        std::fprintf(stderr, "cannot write the rendered audio to %s\n", gOurOutput.c_str());
        std::exit(2);
    }
}

void OperationNormalize()
{
    gRendered.clear();
    boost::intrusive_ptr<hbe::NormalizeRenderOperation> op(new hbe::NormalizeRenderOperation(
        u"Normalizing...", u"Normalize", gSequence, gSequence->GetAudioSourceChannelGroup(std::vector<bool>{true, true}),
        0, gSequence->GetDuration(), true, 100.0, false, 0.0, true, false));
    RunOperation(op);
    op->GetAudioData(gRendered);
    WriteRendered();
}

void OperationResample()
{
    gRendered.clear();
    hbe::ConvertSampleTypeParameters p;
    p.targetSampleRate = kTargetRate;
    p.targetBitDepth = 32;
    p.quality = 100.0;
    boost::intrusive_ptr<hbe::ConvertSampleTypeRenderOperation> op(new hbe::ConvertSampleTypeRenderOperation(
        u"Convert Sample Type", u"Converting Sample Type...", u"Convert Sample Type", gSequence, p, false, nullptr));
    RunOperation(op);
    op->GetAudioData(gRendered);
    WriteRendered();
}

// Reads a rendered channel in chunks.
template <typename Visit>
void ReadRendered(unsigned channel, Visit&& visit)
{
    const auto& info = gRendered.at(channel);
    std::vector<float> chunk(kChunk);
    for (int64_t at = 0; at < info.GetLength(); at += int64_t(kChunk)) {
        const int64_t n = std::min<int64_t>(int64_t(kChunk), info.GetLength() - at);
        info.ReadSamples(at, n, chunk.data());
        visit(at, chunk.data(), n);
    }
}

bool CheckOperationNormalize()
{
    if (gRendered.size() != kChannels)
        return false;
    float peak = 0;
    for (unsigned c = 0; c < kChannels; ++c) {
        if (gRendered.at(c).GetLength() != gFrames)
            return false;
        ReadRendered(c, [&](int64_t, const float* x, int64_t n) {
            for (int64_t i = 0; i < n; ++i)
                peak = std::max(peak, std::abs(x[i]));
        });
    }
    gRendered.clear(); // the temporary file goes with its last block
    std::filesystem::remove(gOurOutput);
    return std::abs(peak - 1.0f) < 1e-6f;
}

bool CheckOperationResample()
{
    const int64_t length = dsp::GetResampledLength(gFrames, kRate, kTargetRate);
    if (gRendered.size() != kChannels || gRendered.at(0).GetLength() != length)
        return false;
    // A 220 Hz tone of 0.3 is in the left channel: look for it at the new rate.
    const int64_t n = std::min<int64_t>(kTargetRate, length / 2);
    std::vector<float> x(static_cast<size_t>(n));
    gRendered.at(0).ReadSamples(0, n, x.data());
    gRendered.clear();
    std::filesystem::remove(gOurOutput);
    return std::abs(hvbench::ToneAmplitude(x.data(), 220.0, n, kTargetRate) - 0.3) < 0.01;
}

std::vector<hvbench::SoxCase> gCases;

} // namespace

int main(int argc, char** argv)
{
    const std::string cpus = hvbench::PinToCpus(&argc, argv);
    if (cpus.empty())
        return 2;
    gFolder = hvbench::StartBesideSox(argc, argv, "hv-render-bench", gSeconds, gPairs);
    if (gFolder.empty())
        return 2;
    std::printf("on CPUs %s\n", cpus.c_str());
    gWav = (gFolder / "source.wav").string();
    gSoxOutput = (gFolder / "sox-output.wav").string();
    gOurOutput = (gFolder / "our-output.wav").string();
    zvcore::threads::RegisterMainThread();
    Generate();
    if (!hvbench::WriteFloatWav(gWav, gSource, kRate, gFrames)) {
        std::fprintf(stderr, "cannot write %s\n", gWav.c_str());
        std::filesystem::remove_all(gFolder);
        return 2;
    }

    static const KernelCase kernels[] = {
        {"normalize_vs_plain_loop", OurNormalize, [] { PlainNormalize(); return true; }, CheckNormalized},
        {"resample_48k_to_44k1_q100_vs_libsoxr", OurResample, PlainResample, CheckResampled},
    };
    for (const KernelCase& c : kernels)
        benchmark::RegisterBenchmark(c.name, [&c](benchmark::State& state) { KernelVsPlain(state, c); })
            ->Iterations(gPairs)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);

    gSequence = hvbench::OpenFileSequence(gWav);
    if (!gSequence) {
        std::filesystem::remove_all(gFolder);
        return 2;
    }
    gCases.push_back({"normalize_operation", Done(OperationNormalize), {"-D", "-V1", "--norm", gWav, gSoxOutput},
                      CheckOperationNormalize});
    gCases.push_back({"resample_operation_48k_to_44k1_q100", Done(OperationResample),
                      {"-D", "-V1", gWav, gSoxOutput, "rate", "-v", "44100"}, CheckOperationResample});

    // Registered in the order they run: for every pair, ours then sox.
    for (hvbench::SoxCase& c : gCases)
        for (int pair = 0; pair < gPairs; ++pair) {
            const std::string suffix = "/pair:" + std::to_string(pair);
            benchmark::RegisterBenchmark((std::string(c.name) + "/ours" + suffix).c_str(), [&c](benchmark::State& state) {
                for (auto _ : state) {
                    const hvbench::Measured& s = hvbench::RunOurs(c);
                    state.SetIterationTime(s.seconds);
                    state.counters["extra_MB"] = s.peakMB;
                }
            })->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((std::string(c.name) + "/sox" + suffix).c_str(), [&c](benchmark::State& state) {
                for (auto _ : state) {
                    const hvbench::Measured& s = hvbench::RunSox(c);
                    std::filesystem::remove(gSoxOutput);
                    state.SetIterationTime(s.seconds);
                    state.counters["peak_MB"] = s.peakMB;
                }
            })->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
        }

    hvbench::RunBenchmarks(&argc, argv);

    hvbench::PrintSource(gSeconds, kChannels, kRate, gFrames, BuffersMB());
    for (const hvbench::SoxCase& c : gCases)
        hvbench::ReportCase(c, hvbench::AtLeast(1.0));
    hvbench::StopToolRunner();
    gSequence.reset();
    hbe::AsyncQueueManager::Shutdown();
    hbe::afs::AudioFileSystem::Terminate();
    std::filesystem::remove_all(gFolder);
    return hvbench::Finish();
}

// Spectral silence of 2 to 10 kHz over a long range of 48 kHz stereo:
// - ours: dsp::spectral::RenderStft with the region's gain edit, once on the calling thread
//   alone and once with a pool of 7 workers beside the calling thread (8 threads at work);
// - the reference: the plain single-threaded FFTW loop a user would write with the same frame
//   (2048), hop (512), square-root Hann windows and band, channel after channel, sliding its
//   frame and overlap-add buffers by a hop each frame.
// Both read the same samples through the same reader (a few seconds of music-like material
// repeated, so that no side holds the hour in memory) and hand their output to the same sink,
// which copies it into a block as a render writes it. The sides alternate (A B A B ...); the
// ratio is the median of the pairs' time ratios, plain / ours, judged for ours on one thread (the
// plain loop's count). The render with the workers is set beside ours on one thread: its speed-up.
// Peak memory: the extra resident memory of a render of the whole length beside that of a
// render of a minute (20 seconds in the smoke run), each measured in a fresh child process.
// Arguments: --seconds=N (default 3600), --tiny (40 seconds, a smoke run), then Google
// Benchmark's own. Ends with one RESULT line per goal and fails when one is missed.

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "common/BenchCommon.h"
#include "common/ExternalTool.h"
#include "zvaudiodsp/spectral/SpectralRegion.h"
#include "zvaudiodsp/spectral/Stft.h"
#include "zvcore/threads/ThreadPool.h"

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr double kLowHz = 2000.0, kHighHz = 10000.0;
constexpr unsigned kWorkers = 7; // beside the calling thread, which takes pieces too

int64_t gLength = 0;

// ---- the source and the sink ----------------------------------------------------------------

// About 22 seconds per channel, repeated: two tones whose levels move, a high tone, noise.
constexpr size_t kTableLength = (size_t(1) << 20) + 12347;
std::vector<std::vector<float>> gTable;

void MakeTable()
{
    gTable.assign(kChannels, std::vector<float>(kTableLength));
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < kTableLength; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const double noise = double(int64_t(state >> 40) - (int64_t(1) << 23)) / double(1 << 23);
        const double t = double(i) / kRate;
        const double envelope = 0.25 + 0.2 * std::sin(2.0 * std::numbers::pi * 0.05 * t);
        for (int c = 0; c < kChannels; ++c)
            gTable[size_t(c)][i] = float(envelope * (std::sin(2.0 * std::numbers::pi * 220.0 * (c + 1) * t) +
                                                     0.3 * std::sin(2.0 * std::numbers::pi * 5000.0 * t)) +
                                         0.03 * noise);
    }
}

bool Read(int channel, int64_t position, int64_t count, float* out)
{
    const std::vector<float>& table = gTable[size_t(channel)];
    size_t at = size_t(position % int64_t(kTableLength));
    while (count > 0) {
        const size_t n = std::min<size_t>(size_t(count), kTableLength - at);
        std::memcpy(out, table.data() + at, n * sizeof(float));
        out += n;
        count -= int64_t(n);
        at = 0;
    }
    return true;
}

// Copies what it gets into a block of a channel, as a render writes its result, and keeps a
// sparse sum of squares to compare the two sides by.
struct Sink {
    std::vector<std::vector<float>> block = std::vector<std::vector<float>>(kChannels, std::vector<float>(65536));
    double energy = 0.0;

    bool Take(int channel, int64_t position, int64_t count, const float* samples)
    {
        std::vector<float>& b = block[size_t(channel)];
        for (int64_t done = 0; done < count;) {
            const int64_t n = std::min<int64_t>(count - done, int64_t(b.size()));
            std::memcpy(b.data(), samples + done, size_t(n) * sizeof(float));
            for (int64_t i = (127 - (position + done) % 127) % 127; i < n; i += 127)
                energy += double(b[size_t(i)]) * b[size_t(i)];
            done += n;
        }
        return true;
    }
};

// ---- the two sides --------------------------------------------------------------------------

double Ours(const dsp::ParallelFor& parallelFor, int64_t length)
{
    dsp::spectral::StftSettings settings;
    settings.sampleRate = kRate;
    settings.channelCount = kChannels;
    settings.length = length;
    settings.sourceLength = length;
    dsp::spectral::SpectralRegion region;
    region.length = length;
    region.lowHz = kLowHz;
    region.highHz = kHighHz;
    dsp::ScanControl control;
    control.parallelFor = parallelFor;
    Sink sink;
    const bool ok = dsp::spectral::RenderStft(
        settings, dsp::spectral::RegionGainEdit(region, kRate, dsp::spectral::SpectralEditGains(true)), Read,
        [&](int channel, int64_t position, int64_t count, const float* samples) {
            return sink.Take(channel, position, count, samples);
        },
        control);
    return ok ? sink.energy : -1.0;
}

double Plain(int64_t length)
{
    const int n = 2048, hop = n / 4, bins = n / 2 + 1;
    float* time = fftwf_alloc_real(size_t(n));
    fftwf_complex* spectrum = fftwf_alloc_complex(size_t(bins));
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, time, spectrum, FFTW_ESTIMATE);
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(n, spectrum, time, FFTW_ESTIMATE);
    std::vector<float> window(static_cast<size_t>(n)), synthesis(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        window[size_t(i)] = float(std::sin(std::numbers::pi * i / n));
        synthesis[size_t(i)] = float(window[size_t(i)] / (2.0 * n)); // the transform's 1/n, the overlap's 1/2
    }
    int firstBin = bins, endBin = 0;
    for (int k = 0; k < bins; ++k)
        if (double(k) * kRate / n >= kLowHz && double(k) * kRate / n <= kHighHz) {
            firstBin = std::min(firstBin, k);
            endBin = k + 1;
        }
    Sink sink;
    std::vector<float> frame(static_cast<size_t>(n)), sum(static_cast<size_t>(n)), input(65536), output(65536);
    for (int c = 0; c < kChannels; ++c) {
        std::fill(frame.begin(), frame.end(), 0.0f);
        std::fill(sum.begin(), sum.end(), 0.0f);
        int64_t inputAt = 0, inputEnd = 0; // the input chunk holds [inputAt, inputEnd)
        size_t outputFill = 0;
        int64_t outputAt = 0;
        // The frame starting at s holds [s, s + n); it slides by a hop, taking in the next hop.
        int64_t s = -n + hop;
        for (; s < length; s += hop) {
            std::memmove(frame.data(), frame.data() + hop, sizeof(float) * size_t(n - hop));
            for (int i = 0; i < hop; ++i) {
                const int64_t p = s + n - hop + i;
                if (p >= length) {
                    frame[size_t(n - hop + i)] = 0.0f;
                    continue;
                }
                if (p >= inputEnd) {
                    inputAt = p;
                    inputEnd = std::min<int64_t>(length, p + int64_t(input.size()));
                    Read(c, inputAt, inputEnd - inputAt, input.data());
                }
                frame[size_t(n - hop + i)] = input[size_t(p - inputAt)];
            }
            for (int i = 0; i < n; ++i)
                time[i] = frame[size_t(i)] * window[size_t(i)];
            fftwf_execute(forward);
            for (int k = firstBin; k < endBin; ++k)
                spectrum[k][0] = spectrum[k][1] = 0.0f;
            fftwf_execute(inverse);
            for (int i = 0; i < n; ++i)
                sum[size_t(i)] += time[i] * synthesis[size_t(i)];
            // The frame's first hop is finished.
            for (int i = 0; i < hop; ++i) {
                const int64_t p = s + i;
                if (p < 0 || p >= length)
                    continue;
                output[outputFill++] = sum[size_t(i)];
                if (outputFill == output.size()) {
                    sink.Take(c, outputAt, int64_t(outputFill), output.data());
                    outputAt += int64_t(outputFill);
                    outputFill = 0;
                }
            }
            std::memmove(sum.data(), sum.data() + hop, sizeof(float) * size_t(n - hop));
            std::fill(sum.end() - hop, sum.end(), 0.0f);
        }
        // What the last frames leave of the length: sum[0] is the sample at s now.
        for (int64_t p = outputAt + int64_t(outputFill); p < length; ++p) {
            output[outputFill++] = sum[size_t(p - s)];
            if (outputFill == output.size()) {
                sink.Take(c, outputAt, int64_t(outputFill), output.data());
                outputAt += int64_t(outputFill);
                outputFill = 0;
            }
        }
        if (outputFill > 0)
            sink.Take(c, outputAt, int64_t(outputFill), output.data());
    }
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(time);
    fftwf_free(spectrum);
    return sink.energy;
}

// The extra peak resident memory of one render with the workers, in a fresh child process so
// that neither the allocator's reuse nor the other renders count; negative on failure.
double ChildPeakMB(int64_t length)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1.0;
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1.0;
    if (pid == 0) {
        ::close(pipeFds[0]);
        double extra = -1.0;
        {
            zvcore::threads::ThreadPool pool(kWorkers, "spectral-bench-child");
            const dsp::ParallelFor parallelFor = dsp::MakeParallelFor(pool);
            const double before = hvbench::ResidentMB();
            std::ofstream("/proc/self/clear_refs") << "5";
            if (Ours(parallelFor, length) >= 0.0)
                extra = std::max(0.0, hvbench::PeakResidentMB() - before);
        }
        const ssize_t written = ::write(pipeFds[1], &extra, sizeof extra);
        ::_exit(written == ssize_t(sizeof extra) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    double extra = -1.0;
    if (::read(pipeFds[0], &extra, sizeof extra) != ssize_t(sizeof extra))
        extra = -1.0;
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return extra;
}

// ---- the benchmarks -------------------------------------------------------------------------

std::unique_ptr<zvcore::threads::ThreadPool> gPool;
double gPlainEnergy = 0.0, gOursEnergy = 0.0;

// With workers, the reference is our own render on the calling thread alone: the plain loop has
// one thread, so the workers' gain is a speed-up of ours, not a comparison with it.
void Compare(benchmark::State& state, bool workers, const char* goal, double bound)
{
    const dsp::ParallelFor parallelFor = workers ? dsp::MakeParallelFor(*gPool) : dsp::ParallelFor();
    hvbench::Alternation pairs;
    double oneThreadEnergy = 0.0;
    for (auto _ : state)
        pairs.Run(
            [&] {
                if (workers)
                    oneThreadEnergy = Ours(dsp::ParallelFor(), gLength);
                else
                    gPlainEnergy = Plain(gLength);
            },
            [&] { gOursEnergy = Ours(parallelFor, gLength); });
    if (gOursEnergy < 0.0 || oneThreadEnergy < 0.0)
        state.SkipWithError("the render failed");
    hvbench::Judge(state, pairs, goal, hvbench::AtLeast(bound));
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    int64_t seconds = hvbench::Tiny() ? 40 : 3600;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--seconds=", 0) == 0)
            seconds = std::max<int64_t>(2, std::atoll(a.c_str() + 10));
        else
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    rest.push_back(nullptr);
    gLength = seconds * kRate;
    MakeTable();

    // Memory first, while this process has no threads of its own.
    const int64_t shortLength = std::min<int64_t>(gLength, (hvbench::Tiny() ? 20 : 60) * int64_t(kRate));
    const double shortMB = ChildPeakMB(shortLength);
    const double fullMB = ChildPeakMB(gLength);
    std::printf("peak extra memory of a render with the workers: %.1f MB over %lld s, %.1f MB over %lld s\n", shortMB,
                (long long)(shortLength / kRate), fullMB, (long long)seconds);

    gPool = std::make_unique<zvcore::threads::ThreadPool>(kWorkers, "spectral-bench");
    std::printf("%lld s of %d kHz stereo, spectral silence of %.0f to %.0f Hz; frame %d, hop %d\n",
                (long long)seconds, kRate / 1000, kLowHz, kHighHz, dsp::spectral::StftFrameSize(kRate),
                dsp::spectral::StftHop(dsp::spectral::StftFrameSize(kRate)));
    const int64_t pairCount = hvbench::Pairs(3);
    benchmark::RegisterBenchmark("PlainVsOursOnOneCore", [](benchmark::State& s) {
        Compare(s, false, "spectral_silence_speed_one_core", 0.9);
    })->Iterations(pairCount)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OursOnOneCoreVsOursWith8Workers", [](benchmark::State& s) {
        Compare(s, true, "spectral_silence_speed_up_8_workers_vs_one_core", 4.0);
    })->Iterations(pairCount)->UseRealTime()->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("output energy (every 127th sample): plain %.6g, ours %.6g, relative difference %.2g\n", gPlainEnergy,
                gOursEnergy, std::abs(gPlainEnergy - gOursEnergy) / std::max(gPlainEnergy, 1e-30));
    const bool memoryMeasured = shortMB > 0.0 && fullMB >= 0.0;
    hvbench::Record("spectral_silence_peak_memory_full_vs_one_minute", memoryMeasured ? fullMB / shortMB : std::nan(""),
                    hvbench::AtMost(1.1));
    hvbench::Record("spectral_silence_output_matches_plain",
                    std::abs(gPlainEnergy - gOursEnergy) / std::max(gPlainEnergy, 1e-30), hvbench::AtMost(1e-5));
    gPool.reset();
    return hvbench::Finish();
}

// The statistics scan of a waveform range beside libebur128, on the same samples in memory:
// - ours: dsp::ScanStatistics (sample peak, RMS windows, DC, clipping, bit depth, histogram,
//   BS.1770 loudness per channel and of both channels, 4x true peak) on the calling thread alone,
//   as the reference runs;
// - the reference: the plain libebur128 loop a user would write for integrated loudness and true
//   peak, interleaving the planar samples chunk by chunk.
// The sides alternate (A B A B ...); the ratio is the median of the pairs' time ratios. Apart
// from it, the speed-up of the scan with its pieces on a pool of one thread per core (the way the
// back end runs it) over the scan on one thread, alternated the same way.
// Arguments: --seconds=N (default 3600), --tiny (20 seconds, a smoke run), then Google
// Benchmark's own. Ends with one RESULT line per goal and fails when one is missed.

#include <benchmark/benchmark.h>
#include <ebur128.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/BenchCommon.h"
#include "zvaudiodsp/StatisticsScan.h"
#include "zvcore/threads/ThreadPool.h"

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;

std::vector<std::vector<float>> gSamples;
std::unique_ptr<zvcore::threads::ThreadPool> gPool;

struct Figures {
    double integrated = 0.0;
    double truePeakDb[kChannels] = {};
};
Figures gOurs, gReference;

// Music-like material: two tones whose levels move, noise, a quiet passage every minute.
void MakeSamples(int64_t seconds)
{
    const size_t count = size_t(seconds) * kRate;
    gSamples.assign(kChannels, std::vector<float>(count));
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto noise = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return float(int64_t(state >> 40) - (int64_t(1) << 23)) / float(1 << 23);
    };
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        const double envelope = 0.25 + 0.2 * std::sin(2.0 * M_PI * 0.05 * t);
        const bool quiet = std::fmod(t, 60.0) > 55.0;
        for (int c = 0; c < kChannels; ++c) {
            const double tone = std::sin(2.0 * M_PI * (220.0 * (c + 1)) * t) + 0.3 * std::sin(2.0 * M_PI * 3520.0 * t);
            const double v = (quiet ? 0.01 : envelope) * tone + 0.03 * noise();
            gSamples[size_t(c)][i] = float(v);
        }
    }
}

void Ours(benchmark::State& state)
{
    for (auto _ : state) {
        dsp::StatisticsScanSettings settings;
        settings.sampleRate = kRate;
        dsp::ScanControl control;
        if (state.range(0) > 0)
            control.parallelFor = dsp::MakeParallelFor(*gPool);
        dsp::StatisticsScanResult result;
        const bool ok = dsp::ScanStatistics(
            settings, kChannels, int64_t(gSamples[0].size()),
            [](int channel, int64_t position, int64_t count, float* out) {
                std::memcpy(out, gSamples[size_t(channel)].data() + position, sizeof(float) * size_t(count));
                return true;
            },
            control, result);
        if (!ok) {
            state.SkipWithError("the scan failed");
            return;
        }
        gOurs.integrated = result.loudness;
        for (int c = 0; c < kChannels; ++c)
            gOurs.truePeakDb[c] = result.channels[size_t(c)].ituTruePeak;
    }
}

void Libebur128(benchmark::State& state)
{
    for (auto _ : state) {
        ebur128_state* st = ebur128_init(kChannels, kRate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
        const size_t count = gSamples[0].size();
        const size_t chunk = 65536;
        std::vector<float> frames(chunk * kChannels);
        for (size_t at = 0; at < count; at += chunk) {
            const size_t n = std::min(chunk, count - at);
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < kChannels; ++c)
                    frames[i * kChannels + size_t(c)] = gSamples[size_t(c)][at + i];
            ebur128_add_frames_float(st, frames.data(), n);
        }
        ebur128_loudness_global(st, &gReference.integrated);
        for (int c = 0; c < kChannels; ++c) {
            double peak = 0.0;
            ebur128_true_peak(st, unsigned(c), &peak);
            gReference.truePeakDb[c] = 20.0 * std::log10(peak);
        }
        ebur128_destroy(&st);
    }
}

class TimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

void Result(const char* name, double value, const char* op, double goal)
{
    hvbench::Record(name, value, std::string(op) == ">=" ? hvbench::AtLeast(goal) : hvbench::AtMost(goal));
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    int64_t seconds = hvbench::Tiny() ? 20 : 3600;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--seconds=", 0) == 0)
            seconds = std::max<int64_t>(1, std::atoll(a.c_str() + 10));
        else
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    gPool = std::make_unique<zvcore::threads::ThreadPool>(threads, "analysis-bench");
    MakeSamples(seconds);
    std::printf("%lld s of %d kHz stereo (%.0f MB of float samples), %u threads\n", (long long)seconds, kRate / 1000,
                double(gSamples[0].size()) * kChannels * 4 / (1 << 20), threads);

    // Each pair: ours on one thread, the reference, ours on the pool; the order turns from pair to
    // pair so that drift falls on every side alike.
    const int pairs = seconds >= 600 ? 3 : 5;
    for (int p = 0; p < pairs; ++p) {
        const auto one = [&] {
            benchmark::RegisterBenchmark(("OursOnOneThread/pair:" + std::to_string(p)).c_str(), Ours)
                ->Arg(0)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
        };
        const auto reference = [&] {
            benchmark::RegisterBenchmark(("Libebur128/pair:" + std::to_string(p)).c_str(), Libebur128)
                ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
        };
        const auto pool = [&] {
            benchmark::RegisterBenchmark(("OursOnThePool/pair:" + std::to_string(p)).c_str(), Ours)
                ->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
        };
        if (p % 2 == 0) {
            one();
            reference();
            pool();
        } else {
            pool();
            reference();
            one();
        }
    }

    benchmark::Initialize(&restCount, rest.data());
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Run names carry the argument and iteration suffixes; find them by their start.
    auto secondsOf = [&](const std::string& prefix) {
        for (const auto& entry : reporter.seconds)
            if (entry.first.rfind(prefix + "/", 0) == 0)
                return entry.second;
        return 0.0;
    };
    std::vector<double> ratios, speedUps, ones, references, pools;
    for (int p = 0; p < pairs; ++p) {
        const double one = secondsOf("OursOnOneThread/pair:" + std::to_string(p));
        const double reference = secondsOf("Libebur128/pair:" + std::to_string(p));
        const double pool = secondsOf("OursOnThePool/pair:" + std::to_string(p));
        if (one > 0 && reference > 0) {
            ratios.push_back(reference / one);
            ones.push_back(one);
            references.push_back(reference);
        }
        if (one > 0 && pool > 0) {
            speedUps.push_back(one / pool);
            pools.push_back(pool);
        }
    }
    const double ratio = ratios.empty() ? 0.0 : hvbench::Median(ratios);
    const double speedUp = speedUps.empty() ? 0.0 : hvbench::Median(speedUps);
    std::printf("median times: ours on one thread %.0f ms, the reference %.0f ms, ours on %u threads %.0f ms\n",
                hvbench::Median(ones) * 1000, hvbench::Median(references) * 1000, threads,
                hvbench::Median(pools) * 1000);
    double peakDifference = 0.0;
    for (int c = 0; c < kChannels; ++c)
        peakDifference = std::max(peakDifference, std::abs(gOurs.truePeakDb[c] - gReference.truePeakDb[c]));
    std::printf("integrated loudness: ours %.4f LUFS, reference %.4f LUFS; true peak: ours %.3f / %.3f dBTP, "
                "reference %.3f / %.3f dBTP\n",
                gOurs.integrated, gReference.integrated, gOurs.truePeakDb[0], gOurs.truePeakDb[1],
                gReference.truePeakDb[0], gReference.truePeakDb[1]);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MB (the samples themselves included)\n", usage.ru_maxrss / 1024.0);

    Result("analysis_stats_scan_one_thread_vs_libebur128", ratio, ">=", 3.0);
    Result("analysis_stats_scan_pool_vs_one_thread", speedUp, ">=", 2.0);
    Result("analysis_integrated_loudness_difference_lu", std::abs(gOurs.integrated - gReference.integrated), "<=",
           0.01);
    Result("analysis_true_peak_difference_db", peakDifference, "<=", 0.05);
    gPool.reset();
    return hvbench::Finish();
}

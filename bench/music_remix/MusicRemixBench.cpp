// The analysis plus the search of a music remix: a four-minute 44.1 kHz stereo piece analysed and
// an arrangement of three minutes searched (the render of its audio is not timed). Goal: at most
// two seconds; the process's peak resident memory is shown beside it.
//
// Ends with the line `RESULT music_remix ratio=<median seconds / 2> goal=<=1 <met|MISSED>`.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "common/BenchCommon.h"
#include "GeneratedMusic.h"
#include "hvc/components/ComponentIDs.h"
#include "hvc/components/MusicRetarget.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"

namespace {

constexpr int kRate = 44100;

// The returned pointer takes its own reference before the local filter releases its one, so the
// object outlives this call. A filter of another type gives null.
boost::intrusive_ptr<hvc::components::MusicRetarget> MakeRemix()
{
    const auto filter = zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(
        hvc::components::kMusicRetargetComponentID);
    return dynamic_cast<hvc::components::MusicRetarget*>(filter.get());
}

// Linux reports ru_maxrss in kilobytes, hence the division by 1024. The figure is a high-water
// mark that never falls, so a run's share shows only against an earlier reading.
double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void AnalysisAndSearch(benchmark::State& state)
{
    const double seconds = hvbench::Size(240.0, 20.0);
    const double target = hvbench::Size(180.0, 10.0);
    const std::vector<std::vector<float>> music = hvtest::GenerateMusic(kRate, seconds);
    const int64_t length = int64_t(music[0].size());
    // Serves the piece from memory, clamped at its end: with a length of 1000, a request for 300
    // samples at 900 copies 100 and returns 100; at or past the end it copies nothing and returns
    // 0. It captures by reference, so the music must outlive each process made from it.
    const zvaudiofilterhost::OfflineSource source = [&](int64_t position, float* const* channels, int64_t count) {
        const int64_t n = std::min(count, length - position);
        for (size_t c = 0; c < music.size() && n > 0; ++c)
            std::copy_n(music[c].begin() + position, n, channels[c]);
        return std::max<int64_t>(n, 0);
    };
    const zvaudiofilterhost::OfflineFormat format(kRate, 2, length);
    const double before = PeakMegabytes();
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // New instances on each pass, so no analysis carries over from the one before.
        const auto analysis = MakeRemix();
        analysis->SetParameter(5, 1.0f);
        const bool analysed = bool(analysis->CreateOfflineProcess(format, source));
        const auto remix = MakeRemix();
        // The analysis and the target length must both be in place before the process is created,
        // since that call searches.
        remix->SetRetargetData(analysis->GetRetargetData());
        remix->SetParameter(0, float(target));
        const auto process = remix->CreateOfflineProcess(format, source); // the search happens here
        // The clock is read before the checks and before the objects are destroyed, so neither is
        // timed.
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        if (!analysed || !process || !remix->GetRetargetResults()) {
            state.SkipWithError("the remix could not be made");
            return;
        }
        times.push_back(elapsed);
    }
    const double median = hvbench::Median(times);
    state.counters["seconds"] = median;
    state.counters["peak_MB"] = PeakMegabytes();
    state.counters["music_MB"] = double(length) * 2.0 * sizeof(float) / (1024.0 * 1024.0);
    std::printf("peak resident memory %.1f MB (%.1f MB before the runs; the piece itself %.1f MB)\n",
                PeakMegabytes(), before, double(length) * 2.0 * sizeof(float) / (1024.0 * 1024.0));
    // Two seconds is the unit: a median of 1.5 s records 0.75 and meets the goal.
    hvbench::Record("music_remix", median / 2.0, hvbench::AtMost(1.0));
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    hvbench::Expect("music_remix", hvbench::AtMost(1.0));
    // Manual time makes the benchmark report the value given to SetIterationTime.
    benchmark::RegisterBenchmark("AnalysisAndSearch", AnalysisAndSearch)
        ->Iterations(hvbench::Pairs(3))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);
    return hvbench::Finish();
}

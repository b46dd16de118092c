// The audio model on 1-minute and 60-minute 48 kHz stereo 16-bit WAV files made for the run:
// - cut and paste of ten seconds in the middle (references move, no sample is touched), and a copy
//   of the whole sequence, for both lengths: the edit must cost the same for both;
// - reading the whole 60-minute file into blocks beside a plain libsndfile loop reading the same
//   file into one buffer; the ratio of their throughputs must stay at or above 0.8.
// Prints the ratios and the peak memory (the blocks of the whole hour are held while read).

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <memory>
#include <vector>

#include "hbe/AudioSourceSequence.h"
#include "hbe/MediaReader.h"

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;

std::filesystem::path gFolder;

// Resident memory of the process now, in MB.
double ResidentMB()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

std::string FilePath(int minutes) { return (gFolder / ("source-" + std::to_string(minutes) + "min.wav")).string(); }

bool WriteSource(int minutes)
{
    SF_INFO info{};
    info.channels = kChannels;
    info.samplerate = kRate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(FilePath(minutes).c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> second(size_t(kRate) * kChannels);
    for (int i = 0; i < kRate; ++i)
        for (int c = 0; c < kChannels; ++c)
            second[size_t(i) * kChannels + size_t(c)] = 0.5f * float(std::sin(i * 0.0577 * (c + 1)));
    bool ok = true;
    for (int s = 0; ok && s < minutes * 60; ++s)
        ok = sf_writef_float(file, second.data(), kRate) == kRate;
    return sf_close(file) == 0 && ok;
}

boost::intrusive_ptr<hbe::AudioSourceSequence> OpenSequence(int minutes)
{
    auto reader = hbe::MediaReader::OpenAudioFile(FilePath(minutes));
    if (!reader)
        return nullptr;
    return hbe::AudioSourceSequence::Create(u"bench", reader, reader->GetAudioFormatDescription());
}

void CutAndPaste(benchmark::State& state)
{
    auto seq = OpenSequence(int(state.range(0)));
    const int64_t mid = seq->GetDuration() / 2 + 12345; // inside a block
    const int64_t length = 10 * kRate;
    for (auto _ : state) {
        hbe::AudioSelection cut;
        seq->CopyAllBlocksInTimeRange(cut, mid, mid + length);
        seq->RemoveAudio(mid, mid + length, true);
        hbe::SetStartOffsetOfSelection(cut, mid - kRate);
        seq->AddAudio(cut, false);
        benchmark::DoNotOptimize(seq->GetDuration());
    }
    state.counters["refs"] = double(seq->GetAudioSourceChannel(0)->GetBlockReferenceCount());
}

void CopyWholeSequence(benchmark::State& state)
{
    auto seq = OpenSequence(int(state.range(0)));
    for (auto _ : state) {
        auto copy = hbe::AudioSourceSequence::CreateByCopy(seq, u"copy", true, false);
        benchmark::DoNotOptimize(copy->GetDuration());
    }
}

void ReadIntoBlocks(benchmark::State& state)
{
    int64_t frames = 0;
    for (auto _ : state) {
        auto seq = OpenSequence(60);
        hbe::AudioSelection all;
        seq->CopyAllBlocksInTimeRange(all, 0, -1);
        for (const auto& entry : all)
            for (const auto& ref : entry.second.GetBlocks())
                benchmark::DoNotOptimize(ref.block->GetSamples().data());
        frames = seq->GetDuration();
        state.counters["resident_MB"] = ResidentMB();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * frames * kChannels * 2);
}

// The same with the blocks read by several threads at once (blocks may be read from any thread),
// the way a background operation reads a whole source.
void ReadIntoBlocksOnThreads(benchmark::State& state)
{
    const int threads = int(state.range(0));
    int64_t frames = 0;
    for (auto _ : state) {
        auto seq = OpenSequence(60);
        hbe::AudioSelection all;
        seq->CopyAllBlocksInTimeRange(all, 0, -1);
        const auto& refs = all.begin()->second.GetBlocks();
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                for (size_t i = size_t(t); i < refs.size(); i += size_t(threads))
                    benchmark::DoNotOptimize(refs[i].block->GetSamples().data());
            });
        for (auto& w : workers)
            w.join();
        frames = seq->GetDuration();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * frames * kChannels * 2);
}

// What holding the hour costs by itself: fresh memory of the size of its blocks, written once.
void FreshMemoryOfTheSameSize(benchmark::State& state)
{
    const size_t floats = size_t(60) * 60 * kRate * kChannels;
    for (auto _ : state) {
        std::unique_ptr<float[]> p(new float[floats]);
        for (size_t i = 0; i < floats; i += 1024)
            p[i] = 1.0f;
        benchmark::DoNotOptimize(p.get());
    }
}

void PlainLibsndfileRead(benchmark::State& state)
{
    int64_t frames = 0;
    std::vector<float> buffer(size_t(hbe::AudioSourceBlock::kDefaultBlockLength) * kChannels);
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* file = sf_open(FilePath(60).c_str(), SFM_READ, &info);
        frames = 0;
        sf_count_t n;
        while ((n = sf_readf_float(file, buffer.data(), hbe::AudioSourceBlock::kDefaultBlockLength)) > 0) {
            frames += n;
            benchmark::DoNotOptimize(buffer.data());
        }
        sf_close(file);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * frames * kChannels * 2);
}

BENCHMARK(CutAndPaste)->Arg(1)->Arg(60)->Unit(benchmark::kMicrosecond);
BENCHMARK(CopyWholeSequence)->Arg(1)->Arg(60)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainLibsndfileRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReadIntoBlocks)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReadIntoBlocksOnThreads)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(FreshMemoryOfTheSameSize)->Unit(benchmark::kMillisecond)->Iterations(3);

class RatioReporter : public benchmark::ConsoleReporter {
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

} // namespace

int main(int argc, char** argv)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (std::filesystem::path(tmp ? tmp : "/tmp") / "hv-audio-model-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    gFolder = pattern;
    if (!WriteSource(1) || !WriteSource(60)) {
        std::fprintf(stderr, "cannot write the source files in %s\n", gFolder.c_str());
        std::filesystem::remove_all(gFolder);
        return 1;
    }

    // Memory this machine never used yet is slow to hand out the first time (the host initialises
    // it lazily). Touch more than the benchmarks will hold once, so that every run below meets
    // memory in the state a running program has.
    {
        const size_t bytes = size_t(3) << 29;
        if (char* p = static_cast<char*>(std::malloc(bytes))) {
            for (size_t i = 0; i < bytes; i += 4096)
                p[i] = 1;
            benchmark::DoNotOptimize(p);
            std::free(p);
        }
    }

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(gFolder);

    auto& s = reporter.seconds;
    auto ratio = [&](const char* a, const char* b) {
        return s.count(a) && s.count(b) && s[b] > 0 ? s[a] / s[b] : 0.0;
    };
    std::printf("\ncut and paste, 60 min / 1 min time:   %.2f\n", ratio("CutAndPaste/60", "CutAndPaste/1"));
    std::printf("whole copy, 60 min / 1 min time:      %.2f (per block: 60x the blocks)\n",
                ratio("CopyWholeSequence/60", "CopyWholeSequence/1"));
    std::printf("read into blocks, throughput / plain libsndfile loop: %.2f (must be >= 0.8)\n",
                ratio("PlainLibsndfileRead/iterations:3", "ReadIntoBlocks/iterations:3"));
    std::printf("  the same on 4 threads:                             %.2f\n",
                ratio("PlainLibsndfileRead/iterations:3", "ReadIntoBlocksOnThreads/4/iterations:3/real_time"));
    std::printf("  fresh memory of the blocks' size alone takes %.0f ms; the plain loop holds none\n",
                s["FreshMemoryOfTheSameSize/iterations:3"] * 1000);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MB (the 1536 MB warm-up included; one hour of stereo float blocks is %.1f MB,"
                " see resident_MB)\n",
                usage.ru_maxrss / 1024.0, 60.0 * 60 * kRate * kChannels * 4 / (1 << 20));
    return 0;
}

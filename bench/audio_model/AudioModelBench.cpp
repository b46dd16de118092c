// The audio model on 1-minute and 60-minute 48 kHz stereo 16-bit WAV files made for the run, each
// comparison timed alternately in one benchmark:
// - cut and paste of ten seconds in the middle (references move, no sample is touched), a copy of
//   the whole sequence, and a snapshot (the copy of its whole range an operation takes of its
//   input): the 60-minute sequence may cost at most 1.5x the 1-minute one;
// - reading the whole 60-minute file into blocks beside a plain libsndfile loop reading the same
//   file into one buffer: at least 0.8 of its throughput (and the same on 4 threads, a figure).
// Prints the peak memory (the blocks of the whole hour are held while read). With --tiny the
// files last 2 and 8 seconds.

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <memory>
#include <vector>

#include "hbe/AudioSourceSequence.h"
#include "hbe/MediaReader.h"
#include "common/BenchCommon.h"

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;

std::filesystem::path gFolder;

// The two lengths, in seconds.
int ShortSeconds() { return hvbench::Size(60, 2); }
int LongSeconds() { return hvbench::Size(3600, 8); }

const hvbench::Goal kEditGoal = hvbench::AtMost(1.5);
const hvbench::Goal kCopyGoal = hvbench::AtMost(1.5);
const hvbench::Goal kReadGoal = hvbench::AtLeast(0.8);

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

std::string FilePath(int seconds) { return (gFolder / ("source-" + std::to_string(seconds) + "s.wav")).string(); }

bool WriteSource(int seconds)
{
    SF_INFO info{};
    info.channels = kChannels;
    info.samplerate = kRate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(FilePath(seconds).c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> second(size_t(kRate) * kChannels);
    for (int i = 0; i < kRate; ++i)
        for (int c = 0; c < kChannels; ++c)
            second[size_t(i) * kChannels + size_t(c)] = 0.5f * float(std::sin(i * 0.0577 * (c + 1)));
    bool ok = true;
    for (int s = 0; ok && s < seconds; ++s)
        ok = sf_writef_float(file, second.data(), kRate) == kRate;
    return sf_close(file) == 0 && ok;
}

boost::intrusive_ptr<hbe::AudioSourceSequence> OpenSequence(int seconds)
{
    auto reader = hbe::MediaReader::OpenAudioFile(FilePath(seconds));
    if (!reader)
        return nullptr;
    return hbe::AudioSourceSequence::Create(u"bench", reader, reader->GetAudioFormatDescription());
}

// Ten seconds (a quarter of a tiny file) cut in the middle, inside a block, and pasted a second
// earlier: `times` times.
void CutAndPaste(hbe::AudioSourceSequence& seq, int times)
{
    const int64_t mid = seq.GetDuration() / 2 + 12345;
    const int64_t length = std::min<int64_t>(10 * kRate, seq.GetDuration() / 4);
    for (int i = 0; i < times; ++i) {
        hbe::AudioSelection cut;
        seq.CopyAllBlocksInTimeRange(cut, mid, mid + length);
        seq.RemoveAudio(mid, mid + length, true);
        hbe::SetStartOffsetOfSelection(cut, mid - kRate);
        seq.AddAudio(cut, false);
    }
    benchmark::DoNotOptimize(seq.GetDuration());
}

void CutAndPasteLongVsShort(benchmark::State& state)
{
    auto longSeq = OpenSequence(LongSeconds());
    auto shortSeq = OpenSequence(ShortSeconds());
    if (!longSeq || !shortSeq) {
        state.SkipWithError("cannot open the sources");
        return;
    }
    hvbench::Alternation pairs;
    for (auto _ : state)
        pairs.Run([&] { CutAndPaste(*longSeq, 100); }, [&] { CutAndPaste(*shortSeq, 100); });
    state.counters["long_refs"] = double(longSeq->GetAudioSourceChannel(0)->GetBlockReferenceCount());
    state.counters["short_refs"] = double(shortSeq->GetAudioSourceChannel(0)->GetBlockReferenceCount());
    hvbench::Judge(state, pairs, "cut_paste_60min_vs_1min", kEditGoal);
}

void CopyWhole(const boost::intrusive_ptr<hbe::AudioSourceSequence>& seq, int times)
{
    for (int i = 0; i < times; ++i) {
        auto copy = hbe::AudioSourceSequence::CreateByCopy(seq, u"copy", true, false);
        benchmark::DoNotOptimize(copy->GetDuration());
    }
}

// What an operation takes of its input: a copy of its range, here the whole sequence.
void SnapshotWhole(const boost::intrusive_ptr<hbe::AudioSourceSequence>& seq, int times)
{
    for (int i = 0; i < times; ++i) {
        auto snapshot = hbe::AudioSourceSequence::CreateByCopy(seq, 0, seq->GetDuration());
        benchmark::DoNotOptimize(snapshot->GetDuration());
    }
}

void SnapshotLongVsShort(benchmark::State& state)
{
    auto longSeq = OpenSequence(LongSeconds());
    auto shortSeq = OpenSequence(ShortSeconds());
    if (!longSeq || !shortSeq) {
        state.SkipWithError("cannot open the sources");
        return;
    }
    hvbench::Alternation pairs;
    for (auto _ : state)
        pairs.Run([&] { SnapshotWhole(longSeq, 100); }, [&] { SnapshotWhole(shortSeq, 100); });
    hvbench::Judge(state, pairs, "whole_snapshot_60min_vs_1min", kCopyGoal);
}

void CopyLongVsShort(benchmark::State& state)
{
    auto longSeq = OpenSequence(LongSeconds());
    auto shortSeq = OpenSequence(ShortSeconds());
    if (!longSeq || !shortSeq) {
        state.SkipWithError("cannot open the sources");
        return;
    }
    hvbench::Alternation pairs;
    for (auto _ : state)
        pairs.Run([&] { CopyWhole(longSeq, 100); }, [&] { CopyWhole(shortSeq, 100); });
    hvbench::Judge(state, pairs, "whole_copy_60min_vs_1min", kCopyGoal);
}

// The whole long file into blocks, every block read once; `threads` readers share the blocks the
// way a background operation reads a whole source (blocks may be read from any thread).
int64_t ReadIntoBlocks(int threads)
{
    auto seq = OpenSequence(LongSeconds());
    if (!seq)
        return 0;
    hbe::AudioSelection all;
    seq->CopyAllBlocksInTimeRange(all, 0, -1);
    const auto& refs = all.begin()->second.GetBlocks();
    if (threads <= 1) {
        for (const auto& entry : all)
            for (const auto& ref : entry.second.GetBlocks())
                benchmark::DoNotOptimize(ref.block->GetSamples().data());
    } else {
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                for (size_t i = size_t(t); i < refs.size(); i += size_t(threads))
                    benchmark::DoNotOptimize(refs[i].block->GetSamples().data());
            });
        for (auto& w : workers)
            w.join();
    }
    return seq->GetDuration();
}

int64_t PlainLibsndfileRead()
{
    std::vector<float> buffer(size_t(hbe::AudioSourceBlock::kDefaultBlockLength) * kChannels);
    SF_INFO info{};
    SNDFILE* file = sf_open(FilePath(LongSeconds()).c_str(), SFM_READ, &info);
    if (!file)
        return 0;
    int64_t frames = 0;
    sf_count_t n;
    while ((n = sf_readf_float(file, buffer.data(), hbe::AudioSourceBlock::kDefaultBlockLength)) > 0) {
        frames += n;
        benchmark::DoNotOptimize(buffer.data());
    }
    sf_close(file);
    return frames;
}

// Throughput relative to the plain loop: plain time / ours.
void ReadVsPlainLoop(benchmark::State& state)
{
    const int threads = int(state.range(0));
    int64_t plain = 0, ours = 0;
    hvbench::Alternation pairs;
    for (auto _ : state) {
        pairs.Run([&] { plain = PlainLibsndfileRead(); }, [&] { ours = ReadIntoBlocks(threads); });
        state.counters["resident_MB"] = ResidentMB();
    }
    if (plain == 0 || plain != ours)
        state.SkipWithError("the two reads disagree on the length");
    state.SetBytesProcessed(int64_t(state.iterations()) * (plain + ours) * kChannels * 2);
    if (threads == 1)
        hvbench::Judge(state, pairs, "read_into_blocks_vs_sf_readf_float", kReadGoal);
    else
        hvbench::Show(state, pairs);
}

// What holding the hour costs by itself: fresh memory of the size of its blocks, written once.
void FreshMemoryOfTheSameSize(benchmark::State& state)
{
    const size_t floats = size_t(LongSeconds()) * kRate * kChannels;
    for (auto _ : state) {
        std::unique_ptr<float[]> p(new float[floats]);
        for (size_t i = 0; i < floats; i += 1024)
            p[i] = 1.0f;
        benchmark::DoNotOptimize(p.get());
    }
}

void RegisterBenchmarks()
{
    hvbench::Expect("cut_paste_60min_vs_1min", kEditGoal);
    hvbench::Expect("whole_copy_60min_vs_1min", kCopyGoal);
    hvbench::Expect("whole_snapshot_60min_vs_1min", kCopyGoal);
    hvbench::Expect("read_into_blocks_vs_sf_readf_float", kReadGoal);
    benchmark::RegisterBenchmark("CutAndPasteLongVsShort", CutAndPasteLongVsShort)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(hvbench::Pairs(31));
    benchmark::RegisterBenchmark("CopyLongVsShort", CopyLongVsShort)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(hvbench::Pairs(31));
    benchmark::RegisterBenchmark("SnapshotLongVsShort", SnapshotLongVsShort)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(hvbench::Pairs(31));
    benchmark::RegisterBenchmark("ReadVsPlainLoop", ReadVsPlainLoop)
        ->ArgName("threads")
        ->Arg(1)
        ->Arg(4)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(hvbench::Pairs(5))
        ->UseRealTime();
    benchmark::RegisterBenchmark("FreshMemoryOfTheSameSize", FreshMemoryOfTheSameSize)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(hvbench::Pairs(3));
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (std::filesystem::path(tmp ? tmp : "/tmp") / "hv-audio-model-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    gFolder = pattern;
    if (!WriteSource(ShortSeconds()) || !WriteSource(LongSeconds())) {
        std::fprintf(stderr, "cannot write the source files in %s\n", gFolder.c_str());
        std::filesystem::remove_all(gFolder);
        return 1;
    }

    // Memory this machine never used yet is slow to hand out the first time (the host initialises
    // it lazily). Touch more than the benchmarks will hold once, so that every run below meets
    // memory in the state a running program has.
    if (!hvbench::Tiny()) {
        const size_t bytes = size_t(3) << 29;
        if (char* p = static_cast<char*>(std::malloc(bytes))) {
            for (size_t i = 0; i < bytes; i += 4096)
                p[i] = 1;
            benchmark::DoNotOptimize(p);
            std::free(p);
        }
    }

    RegisterBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(gFolder);

    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MB (the warm-up included; the long file's stereo float blocks are %.1f MB,"
                " see resident_MB)\n",
                usage.ru_maxrss / 1024.0, double(LongSeconds()) * kRate * kChannels * 4 / (1 << 20));
    return hvbench::Finish();
}

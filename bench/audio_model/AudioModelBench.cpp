// The audio model on 1-minute and 60-minute 48 kHz stereo WAV files made for the run, each
// comparison timed alternately in one benchmark:
// - cut and paste of ten seconds in the middle (references move, no sample is touched), a copy of
//   the whole sequence, and a snapshot (the copy of its whole range an operation takes of its
//   input), and the capture a render operation makes of its input when it is made (an invert of
//   every channel, the whole length): the 60-minute sequence may cost at most 1.5x the 1-minute
//   one;
// - a pass over the whole 60-minute file (16-bit, 24-bit and float) computing its peaks from the
//   blocks, through the bounded block cache, on one thread beside a plain sf_readf_float loop
//   computing the same: at least 0.9 of its throughput. The same pass with 4 workers is set beside
//   our own one-thread pass (the plain loop has one thread): the speed-up, at least 1.
// Prints the peak memory. With --tiny the files last 2 and 8 seconds.
//
// Ends with one RESULT line per goal (hvbench::Finish): cut_paste_60min_vs_1min,
// whole_copy_60min_vs_1min, whole_snapshot_60min_vs_1min, operation_capture_60min_vs_1min,
// pass_16bit_vs_sf_readf_float, pass_16bit_4_workers_vs_one_worker,
// pass_24bit_vs_sf_readf_float, pass_24bit_4_workers_vs_one_worker,
// pass_float_vs_sf_readf_float, pass_float_4_workers_vs_one_worker.

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <memory>
#include <vector>

#include "hbe/AudioSourceSequence.h"
#include "hbe/InvertRenderOperation.h"
#include "hbe/MediaReader.h"
#include "common/BenchCommon.h"
#include "common/ExternalTool.h"
#include "common/RunFolder.h"
#include "zvcore/threads/Threads.h"

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;

std::filesystem::path gFolder;

// The two lengths, in seconds.
int ShortSeconds() { return hvbench::Size(60, 2); }
int LongSeconds() { return hvbench::Size(3600, 8); }

const hvbench::Goal kEditGoal = hvbench::AtMost(1.5);
const hvbench::Goal kCopyGoal = hvbench::AtMost(1.5);
// A pass over a whole file on one thread keeps up with the plain loop; on several it beats it.
const hvbench::Goal kPassGoal = hvbench::AtLeast(0.9);
const hvbench::Goal kWorkersGoal = hvbench::AtLeast(1.0);
constexpr int kWorkers = 4;

// The sample formats of the long file a pass reads.
struct SourceFormat {
    const char* name;
    int sndfileFormat;
};
const SourceFormat kFormats[] = {{"16bit", SF_FORMAT_PCM_16}, {"24bit", SF_FORMAT_PCM_24}, {"float", SF_FORMAT_FLOAT}};

std::string FilePath(int seconds, const char* format = "16bit")
{
    return (gFolder / ("source-" + std::to_string(seconds) + "s-" + format + ".wav")).string();
}

bool WriteSource(int seconds, const SourceFormat& format = kFormats[0])
{
    SF_INFO info{};
    info.channels = kChannels;
    info.samplerate = kRate;
    info.format = SF_FORMAT_WAV | format.sndfileFormat;
    SNDFILE* file = sf_open(FilePath(seconds, format.name).c_str(), SFM_WRITE, &info);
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

boost::intrusive_ptr<hbe::AudioSourceSequence> OpenSequence(int seconds, const char* format = "16bit")
{
    auto reader = hbe::MediaReader::OpenAudioFile(FilePath(seconds, format));
    if (!reader)
        return nullptr;
    return hbe::AudioSourceSequence::Create(u"bench", reader, reader->GetAudioFormatDescription());
}

// Ten seconds (a quarter of a tiny file) cut in the middle, inside a block, and pasted a second
// earlier: `times` times.
void CutAndPaste(const boost::intrusive_ptr<hbe::AudioSourceSequence>& sequence, int times)
{
    hbe::AudioSourceSequence& seq = *sequence;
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

// What a render operation captures of its input when it is made: every channel, the whole length.
void CaptureWhole(const boost::intrusive_ptr<hbe::AudioSourceSequence>& seq, int times)
{
    const auto all = seq->GetAudioSourceChannelGroup(std::vector<bool>(size_t(seq->GetChannelCount()), true));
    for (int i = 0; i < times; ++i) {
        boost::intrusive_ptr<hbe::InvertRenderOperation> op(
            new hbe::InvertRenderOperation(u"", u"", seq, all, 0, seq->GetDuration(), false));
        benchmark::DoNotOptimize(op.get());
    }
}

// The comparisons of the 60-minute sequence with the 1-minute one: each turn does the work 100 times
// on a sequence of its own over the file.
struct LongVsShort {
    const char* benchmark;
    const char* goal;
    hvbench::Goal bound;
    void (*work)(const boost::intrusive_ptr<hbe::AudioSourceSequence>&, int times);
    bool countReferences; // shows the block references of the first channel after the edits
};
const LongVsShort kLongVsShort[] = {
    {"CutAndPasteLongVsShort", "cut_paste_60min_vs_1min", kEditGoal, CutAndPaste, true},
    {"CopyLongVsShort", "whole_copy_60min_vs_1min", kCopyGoal, CopyWhole, false},
    {"SnapshotLongVsShort", "whole_snapshot_60min_vs_1min", kCopyGoal, SnapshotWhole, false},
    {"CaptureLongVsShort", "operation_capture_60min_vs_1min", kCopyGoal, CaptureWhole, false},
};

void RunLongVsShort(benchmark::State& state, const LongVsShort& comparison)
{
    auto longSeq = OpenSequence(LongSeconds());
    auto shortSeq = OpenSequence(ShortSeconds());
    if (!longSeq || !shortSeq) {
        state.SkipWithError("cannot open the sources");
        return;
    }
    hvbench::Alternation pairs;
    for (auto _ : state)
        pairs.Run([&] { comparison.work(longSeq, 100); }, [&] { comparison.work(shortSeq, 100); });
    if (comparison.countReferences) {
        state.counters["long_refs"] = double(longSeq->GetAudioSourceChannel(0)->GetBlockReferenceCount());
        state.counters["short_refs"] = double(shortSeq->GetAudioSourceChannel(0)->GetBlockReferenceCount());
    }
    hvbench::Judge(state, pairs, comparison.goal, comparison.bound);
}

// What a pass over a whole file computes (peaks, the simplest of them): the largest magnitude of
// each channel.
struct Peaks {
    float value[kChannels] = {};
    bool operator==(const Peaks& other) const
    {
        for (int c = 0; c < kChannels; ++c)
            if (std::abs(value[c] - other.value[c]) > 1e-6f)
                return false;
        return true;
    }
};

float PeakOf(const float* samples, int64_t count, float peak)
{
    for (int64_t i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

// The pass the back end makes: the long file opened as a sequence, its blocks captured and read
// in order, each block's samples computed on where they lie. With workers, block i goes to worker
// i % workers, as a background operation spreads a whole source.
Peaks PassOverBlocks(const char* format, int workers)
{
    Peaks peaks;
    auto seq = OpenSequence(LongSeconds(), format);
    if (!seq)
        return peaks;
    hbe::AudioSelection all;
    seq->CopyAllBlocksInTimeRange(all, 0, -1);
    // Every channel of a range before the next range, as a pass over time goes.
    const size_t count = all.begin()->second.GetBlocks().size();
    auto scan = [&](int worker, Peaks& out) {
        for (size_t i = size_t(worker); i < count; i += size_t(workers))
            for (const auto& [channel, info] : all) {
                const hbe::AudioBlockReference& ref = info.GetBlocks()[i];
                if (!ref.block)
                    continue;
                const hbe::BlockSamples samples = ref.block->GetSamples();
                out.value[channel] = PeakOf(samples.data() + ref.offset, ref.length, out.value[channel]);
            }
    };
    if (workers <= 1) {
        scan(0, peaks);
        return peaks;
    }
    std::vector<Peaks> partial(static_cast<size_t>(workers));
    std::vector<std::thread> threads;
    for (int t = 0; t < workers; ++t)
        threads.emplace_back([&, t] { scan(t, partial[size_t(t)]); });
    for (auto& t : threads)
        t.join();
    for (const Peaks& p : partial)
        for (int c = 0; c < kChannels; ++c)
            peaks.value[c] = std::max(peaks.value[c], p.value[c]);
    return peaks;
}

// The plain loop a user would write: sf_readf_float a block's worth at a time, interleaved.
Peaks PlainLibsndfilePass(const char* format)
{
    Peaks peaks;
    std::vector<float> buffer(size_t(hbe::AudioSourceBlock::kDefaultBlockLength) * kChannels);
    SF_INFO info{};
    SNDFILE* file = sf_open(FilePath(LongSeconds(), format).c_str(), SFM_READ, &info);
    if (!file)
        return peaks;
    sf_count_t n;
    while ((n = sf_readf_float(file, buffer.data(), hbe::AudioSourceBlock::kDefaultBlockLength)) > 0)
        for (sf_count_t i = 0; i < n; ++i)
            for (int c = 0; c < kChannels; ++c)
                peaks.value[c] = std::max(peaks.value[c], std::abs(buffer[size_t(i * kChannels + c)]));
    sf_close(file);
    return peaks;
}

std::string PassGoalName(const char* format, int workers)
{
    return std::string("pass_") + format +
           (workers > 1 ? "_" + std::to_string(workers) + "_workers_vs_one_worker" : "_vs_sf_readf_float");
}

// Throughput relative to a reference of the same thread count: on one thread the plain loop, with
// workers our own pass on one thread (reference time / ours).
void PassVsPlainLoop(benchmark::State& state)
{
    const SourceFormat& format = kFormats[state.range(0)];
    const int workers = int(state.range(1));
    Peaks reference, ours;
    hvbench::Alternation pairs;
    for (auto _ : state) {
        pairs.Run(
            [&] {
                reference = workers > 1 ? PassOverBlocks(format.name, 1) : PlainLibsndfilePass(format.name);
            },
            [&] { ours = PassOverBlocks(format.name, workers); });
        state.counters["resident_MB"] = hvbench::ResidentMB();
    }
    if (!(reference == ours) || reference.value[0] == 0)
        state.SkipWithError("the two passes disagree on the peaks");
    state.counters["cache_MB"] = double(hbe::AudioSourceBlock::GetBlockCacheBytes()) / (1 << 20);
    hvbench::Judge(state, pairs, PassGoalName(format.name, workers), workers > 1 ? kWorkersGoal : kPassGoal);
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
    for (const LongVsShort& comparison : kLongVsShort)
        hvbench::Expect(comparison.goal, comparison.bound);
    for (const SourceFormat& format : kFormats)
        for (int workers : {1, kWorkers})
            hvbench::Expect(PassGoalName(format.name, workers), workers > 1 ? kWorkersGoal : kPassGoal);
    for (const LongVsShort& comparison : kLongVsShort)
        benchmark::RegisterBenchmark(comparison.benchmark,
                                     [&comparison](benchmark::State& state) { RunLongVsShort(state, comparison); })
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(hvbench::Pairs(31));
    benchmark::RegisterBenchmark("PassVsPlainLoop", PassVsPlainLoop)
        ->ArgNames({"format", "workers"})
        ->ArgsProduct({{0, 1, 2}, {1, kWorkers}})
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
    gFolder = hvbench::MakeRunFolder("hv-audio-model");
    if (gFolder.empty())
        return 1;
    zvcore::threads::RegisterMainThread(); // operations take their input on the main thread
    bool written = WriteSource(ShortSeconds());
    for (const SourceFormat& format : kFormats)
        written = written && WriteSource(LongSeconds(), format);
    if (!written) {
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
    hvbench::RunBenchmarks(&argc, argv);
    std::filesystem::remove_all(gFolder);

    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MB (the warm-up included; the long file's stereo float blocks are %.1f MB,"
                " see resident_MB)\n",
                usage.ru_maxrss / 1024.0, double(LongSeconds()) * kRate * kChannels * 4 / (1 << 20));
    return hvbench::Finish();
}

// Effects at filter level on a generated one-hour 48 kHz stereo float source, beside sox on the
// same audio written to a WAV file, the two sides alternated (ours, sox, sox, ours, ...):
// - Amplify at +6 dB, offline form, beside "sox in.wav out.wav gain 6";
// - the stretch at 200 % (twice as long, varispeed) beside "sox in.wav out.wav speed 0.5".
// Ours runs the way a render operation will drive the filter: an offline process reading the
// range through its source from plain float buffers in memory (the snapshot's blocks) and
// rendering a block of 2^20 samples per channel at a time into the output; one thread. sox reads
// the WAV file and writes the output WAV. Goal per case: the median of the pair ratios sox time /
// ours at or above 0.8 (wall time; CPU time of both printed beside it). Peak memory: the extra
// resident memory of our run (the source and output buffers, held throughout, reported apart) and
// sox's peak resident memory.
//
// Options: --seconds=N (length of the source), --pairs=N; --tiny: two seconds, one pair, a smoke run.

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "common/BenchCommon.h"
#include "common/ExternalTool.h"
#include "hvc/components/ComponentIDs.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int64_t kBlock = int64_t(1) << 20; // samples per channel rendered at a time
constexpr size_t kChunk = 65536;

double gSeconds = 3600;
int gPairs = 3;
std::filesystem::path gFolder;
std::string gWav, gOutWav;
int64_t gFrames = 0;
std::vector<std::vector<float>> gSource;
std::vector<std::vector<float>> gOutput;
int64_t gOutputLength = 0;

// Two tones and a little noise per channel, peaking well below full scale even at +6 dB (sox
// clips at full scale; a clipped reference would not be the same work).
void Generate()
{
    gFrames = int64_t(std::llround(gSeconds * kRate));
    gSource.assign(kChannels, std::vector<float>(size_t(gFrames)));
    std::vector<std::thread> workers;
    for (int c = 0; c < kChannels; ++c)
        workers.emplace_back([c] {
            std::vector<float>& x = gSource[size_t(c)];
            const double f1 = c == 0 ? 220.0 : 330.0, f2 = c == 0 ? 1500.0 : 2750.0;
            uint32_t noise = 12345u + uint32_t(c);
            for (size_t i = 0; i < x.size(); ++i) {
                const double t = double(i) / kRate;
                noise = noise * 1664525u + 1013904223u;
                x[i] = float(0.2 * std::sin(2 * std::numbers::pi * f1 * t) + 0.1 * std::sin(2 * std::numbers::pi * f2 * t) +
                             0.02 * (double(noise >> 8) / 16777216.0 - 0.5));
            }
        });
    for (auto& w : workers)
        w.join();
    // The output is allocated and touched once, as memory a running program reuses.
    gOutput.assign(kChannels, std::vector<float>(size_t(2 * gFrames + 16), 0.0f));
}

bool WriteWav()
{
    SF_INFO info{};
    info.channels = kChannels;
    info.samplerate = kRate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(gWav.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> interleaved(kChunk * kChannels);
    bool ok = true;
    for (int64_t at = 0; ok && at < gFrames; at += int64_t(kChunk)) {
        const size_t n = size_t(std::min<int64_t>(int64_t(kChunk), gFrames - at));
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < kChannels; ++c)
                interleaved[i * kChannels + size_t(c)] = gSource[size_t(c)][size_t(at) + i];
        ok = sf_writef_float(file, interleaved.data(), sf_count_t(n)) == sf_count_t(n);
    }
    return sf_close(file) == 0 && ok;
}

double BuffersMB()
{
    double bytes = 0;
    for (const auto& v : gSource)
        bytes += double(v.capacity()) * sizeof(float);
    for (const auto& v : gOutput)
        bytes += double(v.capacity()) * sizeof(float);
    return bytes / (1 << 20);
}

// Renders the filter's offline form over the whole source into gOutput.
bool RenderOffline(const zvaudiofilterhost::AudioFilter& filter)
{
    auto process = filter.CreateOfflineProcess(
        {kRate, kChannels, gFrames}, [](int64_t position, float* const* channels, int64_t count) -> int64_t {
            const int64_t n = std::min(count, gFrames - position);
            for (int c = 0; c < kChannels; ++c)
                std::memcpy(channels[c], gSource[size_t(c)].data() + position, size_t(n) * sizeof(float));
            return n;
        });
    if (!process || process->GetOutputLength() > int64_t(gOutput[0].size()))
        return false;
    int64_t at = 0;
    for (;;) {
        float* out[kChannels];
        for (int c = 0; c < kChannels; ++c)
            out[c] = gOutput[size_t(c)].data() + at;
        const int64_t n = process->Render(out, std::min(kBlock, process->GetOutputLength() - at));
        if (n < 0)
            return false;
        if (n == 0)
            break;
        at += n;
    }
    gOutputLength = at;
    return at == process->GetOutputLength();
}

double ToneAmplitude(const std::vector<float>& x, double frequency, int64_t count)
{
    double s = 0, c = 0;
    for (int64_t i = 0; i < count; ++i) {
        const double w = 2 * std::numbers::pi * frequency * double(i) / kRate;
        s += x[size_t(i)] * std::sin(w);
        c += x[size_t(i)] * std::cos(w);
    }
    return 2 * std::hypot(s, c) / double(count);
}

struct Case {
    const char* name;
    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter;
    std::vector<std::string> sox;
    std::function<bool()> check; // our output is what it should be, looked at after each of our runs
    std::vector<hvbench::Measured> ours, tool;
    bool correct = true;
};

std::vector<Case> gCases;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

template <typename Field>
double MedianOf(const std::vector<hvbench::Measured>& samples, Field field)
{
    std::vector<double> v;
    for (const auto& s : samples)
        v.push_back(s.*field);
    return Median(v);
}

double PeakMB(const std::vector<hvbench::Measured>& samples)
{
    double peak = 0;
    for (const auto& s : samples)
        peak = std::max(peak, s.peakMB);
    return peak;
}

void ParseOptions(int& argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            gSeconds = std::max(1.0, std::atof(argv[i] + 10));
        else if (std::strncmp(argv[i], "--pairs=", 8) == 0)
            gPairs = std::max(1, std::atoi(argv[i] + 8));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}

void RunPair(Case& c, bool oursFirst)
{
    auto ours = [&c] {
        bool rendered = false;
        hvbench::Measured m = hvbench::MeasureOwn([&] { rendered = RenderOffline(*c.filter); });
        c.correct = c.correct && rendered && c.check();
        c.ours.push_back(m);
    };
    auto sox = [&c] {
        hvbench::Measured m = hvbench::RunTool(c.sox);
        if (!m.ok) {
            std::fprintf(stderr, "sox failed or is not installed\n");
            std::exit(2);
        }
        c.tool.push_back(m);
    };
    if (oursFirst) {
        ours();
        sox();
    } else {
        sox();
        ours();
    }
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    if (hvbench::Tiny()) {
        gSeconds = 2;
        gPairs = 1;
    }
    ParseOptions(argc, argv);
    if (!hvbench::StartToolRunner()) {
        std::fprintf(stderr, "cannot start the helper that runs sox\n");
        return 2;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (std::filesystem::path(tmp ? tmp : "/tmp") / "hv-effects-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 2;
    }
    gFolder = pattern;
    gWav = (gFolder / "in.wav").string();
    gOutWav = (gFolder / "out.wav").string();
    Generate();
    if (!WriteWav()) {
        std::fprintf(stderr, "cannot write %s\n", gWav.c_str());
        std::filesystem::remove_all(gFolder);
        return 2;
    }

    hvc::components::RegisterComponents();
    auto& factory = zvaudiofilterhost::AudioFilterFactory::GetInstance();
    auto amplify = factory.CreateAudioFilter(hvc::components::kAmplifyComponentID);
    auto stretch = factory.CreateAudioFilter(hvc::components::kStretchComponentID);
    if (!amplify || !stretch || !amplify->SetParameter(0, 6.0f) || !stretch->SetParameter(0, 200.0f)) {
        std::fprintf(stderr, "cannot make the effects\n");
        return 2;
    }
    const float gain = float(std::pow(10.0, 6.0 / 20.0));
    gCases.push_back({"amplify_6db", amplify, {"sox", "-V1", gWav, gOutWav, "gain", "6"}, [gain] {
                          if (gOutputLength != gFrames)
                              return false;
                          for (int c = 0; c < kChannels; ++c)
                              for (int64_t i = 0; i < gFrames; i += 997)
                                  if (gOutput[size_t(c)][size_t(i)] != gSource[size_t(c)][size_t(i)] * gain)
                                      return false;
                          return true;
                      },
                      {}, {}});
    gCases.push_back({"stretch_x2", stretch, {"sox", "-V1", gWav, gOutWav, "speed", "0.5"}, [] {
                          // Twice as long, and the 220 Hz tone of 0.2 on the left is at 110 Hz.
                          if (gOutputLength != 2 * gFrames)
                              return false;
                          const int64_t n = std::min<int64_t>(kRate, gOutputLength / 2);
                          return std::abs(ToneAmplitude(gOutput[0], 110.0, n) - 0.2) < 0.01;
                      },
                      {}, {}});

    // One benchmark per case; each iteration is one pair, the order alternating from pair to pair.
    for (Case& c : gCases)
        benchmark::RegisterBenchmark(c.name, [&c](benchmark::State& state) {
            for (auto _ : state) {
                RunPair(c, c.ours.size() % 2 == 0);
                state.SetIterationTime(c.ours.back().seconds);
            }
            state.counters["ours_ms"] = 1000 * MedianOf(c.ours, &hvbench::Measured::seconds);
            state.counters["sox_ms"] = 1000 * MedianOf(c.tool, &hvbench::Measured::seconds);
        })->Iterations(gPairs)->UseManualTime()->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nsource: %.0f s of %d-channel float at %d Hz (%.1f MB in memory); source and output buffers "
                "held throughout: %.1f MB; process peak: %.1f MB\n",
                gSeconds, kChannels, kRate, double(gFrames) * kChannels * 4 / (1 << 20), BuffersMB(),
                hvbench::PeakResidentMB());
    for (Case& c : gCases) {
        std::vector<double> ratios;
        for (size_t i = 0; i < std::min(c.ours.size(), c.tool.size()); ++i)
            ratios.push_back(c.tool[i].seconds / c.ours[i].seconds);
        std::printf("%s: ours %.0f ms (%.0f ms of CPU, extra peak %.1f MB), sox %.0f ms (%.0f ms of CPU, peak "
                    "%.1f MB)%s\n",
                    c.name, 1000 * MedianOf(c.ours, &hvbench::Measured::seconds),
                    1000 * MedianOf(c.ours, &hvbench::Measured::cpuSeconds), PeakMB(c.ours),
                    1000 * MedianOf(c.tool, &hvbench::Measured::seconds),
                    1000 * MedianOf(c.tool, &hvbench::Measured::cpuSeconds), PeakMB(c.tool),
                    c.correct ? "" : "; OUR OUTPUT IS WRONG");
        // Wrong output has no speed worth judging.
        hvbench::Record(c.name, c.correct && !ratios.empty() ? Median(ratios) : std::nan(""), hvbench::AtLeast(0.8));
    }
    hvbench::StopToolRunner();
    std::filesystem::remove_all(gFolder);
    return hvbench::Finish();
}

// Opening a WAV in place as a wave asset and writing its crash-recovery form must cost the same
// for an hour of audio as for a minute: the audio is read lazily and serialized by reference. Each
// turn opens the file through the native wave handler, creates the asset, writes its recovery list
// and lets it go, a batch of times; the reference turn is sf_open/sf_close of the same file, the same
// number of times. Per length the sides alternate (ours, plain), and the two lengths alternate
// within one run; the judged figure is the 60-minute ratio ours / plain over the 1-minute one.
//
// Arguments: --tiny (a smoke run over 1- and 6-second files), then Google Benchmark's own. Prints
// the peak memory.
//
// Ends with one RESULT line per goal (hvbench::Finish): wave_asset_open_serialize_60min_vs_1min.

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "MediaTestFiles.h"
#include "Metadata/Metadata.h"
#include "common/BenchCommon.h"
#include "common/RunFolder.h"
#include "hbe/PlioxFileWrapper.h"
#include "hbe/PlioxHost.h"
#include "hbe/afs/AudioFileSystem.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/threads/Threads.h"

namespace {

constexpr int kBatch = 20;

std::filesystem::path gFolder;
std::string gShort, gLong;
int64_t gShortFrames = 0, gLongFrames = 0;

int64_t OurOpens(const std::string& path)
{
    const zvcore::UTF16String path16 = zvcore::UTF8to16(path);
    const auto wave = hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave);
    int64_t frames = 0;
    for (int i = 0; i < kBatch; ++i) {
        hbe::PlioxFileWrapper wrapper;
        hbe::PlioxReaderOpenOptions options;
        if (!hbe::PlioxHost::Instance().OpenFileWithOptions(path16, wave, wrapper, options))
            return 0;
        auto asset = app::WaveAsset::Create(new app::AssetSpecifier(path16, hbe::PlioxHandlerID(wave), u""), wrapper, nullptr);
        zvcore::proplist::PropList list;
        static_cast<app::WaveAsset&>(*asset).SerializeOut(list);
        benchmark::DoNotOptimize(list);
        frames = asset->GetDuration();
    }
    return frames;
}

int64_t PlainOpens(const std::string& path)
{
    int64_t frames = 0;
    for (int i = 0; i < kBatch; ++i) {
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (!file)
            return 0;
        frames = info.frames;
        sf_close(file);
    }
    return frames;
}

void OpenAndSerialize(benchmark::State& state)
{
    hvbench::Alternation shortPairs, longPairs;
    int64_t ours[2] = {0, 0}, plain[2] = {0, 0};
    for (auto _ : state) {
        shortPairs.Run([&] { ours[0] = OurOpens(gShort); }, [&] { plain[0] = PlainOpens(gShort); });
        longPairs.Run([&] { ours[1] = OurOpens(gLong); }, [&] { plain[1] = PlainOpens(gLong); });
    }
    if (ours[0] != gShortFrames || plain[0] != gShortFrames || ours[1] != gLongFrames || plain[1] != gLongFrames) {
        state.SkipWithError("the two sides did not open the same files");
        return;
    }
    const double shortRatio = shortPairs.MedianRatio(), longRatio = longPairs.MedianRatio();
    state.counters["short_ratio"] = shortRatio;
    state.counters["long_ratio"] = longRatio;
    state.counters["short_us"] = shortPairs.MedianA() * 1e6 / kBatch;
    state.counters["long_us"] = longPairs.MedianA() * 1e6 / kBatch;
    state.counters["plain_us"] = longPairs.MedianB() * 1e6 / kBatch;
    if (shortRatio > 0)
        hvbench::Record("wave_asset_open_serialize_60min_vs_1min", longRatio / shortRatio, hvbench::AtMost(1.5));
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    hvbench::Expect("wave_asset_open_serialize_60min_vs_1min", hvbench::AtMost(1.5));
    gShortFrames = hvbench::Size<int64_t>(60 * 48000, 48000);
    gLongFrames = hvbench::Size<int64_t>(60 * 60 * 48000, 6 * 48000);

    gFolder = hvbench::MakeRunFolder("hv-wave-asset");
    if (gFolder.empty())
        return 1;
    zvcore::threads::RegisterMainThread();
    if (!hbe::PlioxHost::Instance().Initialize(nullptr, {}, {})) {
        std::fprintf(stderr, "the media-import host does not start\n");
        return 1;
    }
    gShort = (gFolder / "minute.wav").string();
    gLong = (gFolder / "hour.wav").string();
    std::printf("making %.1f and %.1f minutes of 48 kHz 24-bit stereo WAV...\n", double(gShortFrames) / 48000 / 60,
                double(gLongFrames) / 48000 / 60);
    std::fflush(stdout);
    const int format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    if (!mediatest::WriteSoundFile(gShort, format, 2, 48000, gShortFrames) ||
        !mediatest::WriteSoundFile(gLong, format, 2, 48000, gLongFrames)) {
        std::fprintf(stderr, "cannot write the source files in %s\n", gFolder.c_str());
        std::filesystem::remove_all(gFolder);
        return 1;
    }

    hvbench::RegisterPairs("OpenAndSerialize", &OpenAndSerialize, 41, benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);

    hvbench::PrintPeakMemory();
    hbe::PlioxHost::Instance().Terminate();
    hbe::afs::AudioFileSystem::Terminate();
    std::filesystem::remove_all(gFolder);
    return hvbench::Finish();
}

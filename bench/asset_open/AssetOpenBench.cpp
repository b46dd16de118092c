// The media-import asset factory's two roads, timed beside what a user of the sound-file library
// would write instead.
//
// Browsing: the media browser makes a reader of every file of a folder (CreateReader with the
// browsing parameters: the handler search, then the native handler's open). One turn does so for
// every file of a folder of one-second WAVs; the reference turn is sf_open/sf_close of the same
// files. Goal: ours / plain at most 3.
//
// Opening: Create of a WAV (search, open, settings, metadata from the file's chunks, the wave
// asset read in place) must not grow with the audio's length. One turn creates the asset of a
// 60-minute file a batch of times, the other that of a 1-minute file. Goal: 60-minute / 1-minute
// at most 1.5.
//
// Arguments: --tiny (a smoke run: 10 files, 1- and 6-second files), then Google Benchmark's own.
// Prints the peak memory.
//
// Ends with one RESULT line per goal (hvbench::Finish): asset_open_browse_readers_vs_sf_open,
// asset_open_create_60min_vs_1min.

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Asset/Asset.h"
#include "Asset/AssetCreationParams.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/PlioxAssetFactory.h"
#include "MediaTestFiles.h"
#include "common/BenchCommon.h"
#include "common/RunFolder.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/MediaReader.h"
#include "hbe/PlioxHost.h"
#include "hbe/afs/AudioFileSystem.h"
#include "zvcore/threads/Threads.h"

namespace {

constexpr int kCreateBatch = 20;
constexpr int kRate = 48000;

std::filesystem::path gFolder;
std::vector<std::string> gFiles;
std::vector<zvcore::UTF16String> gFiles16;
std::string gShort, gLong;
int64_t gShortFrames = 0, gLongFrames = 0;

/// Frames of all files the factory made readers of (0 at the first failure).
int64_t OurReaders()
{
    app::AssetCreationParams browsing;
    browsing.SetParametersForBrowsing();
    int64_t frames = 0;
    for (const zvcore::UTF16String& path : gFiles16) {
        hbe::ExtendedErrorInfo error;
        const boost::intrusive_ptr<hbe::MediaReader> reader =
            app::PlioxAssetFactory::CreateReader(new app::AssetSpecifier(path), browsing, error);
        if (!reader)
            return 0;
        frames += reader->GetDuration();
    }
    return frames;
}

int64_t PlainOpens()
{
    int64_t frames = 0;
    for (const std::string& path : gFiles) {
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (!file)
            return 0;
        frames += info.frames;
        sf_close(file);
    }
    return frames;
}

void BrowseReaders(benchmark::State& state)
{
    hvbench::Alternation pairs;
    int64_t ours = 0, plain = 0;
    for (auto _ : state)
        pairs.Run([&] { ours = OurReaders(); }, [&] { plain = PlainOpens(); });
    const int64_t expected = int64_t(gFiles.size()) * kRate;
    if (ours != expected || plain != expected) {
        state.SkipWithError("the two sides did not open the same files");
        return;
    }
    state.counters["files"] = double(gFiles.size());
    state.counters["ours_us_per_file"] = pairs.MedianA() * 1e6 / double(gFiles.size());
    state.counters["plain_us_per_file"] = pairs.MedianB() * 1e6 / double(gFiles.size());
    hvbench::Judge(state, pairs, "asset_open_browse_readers_vs_sf_open", hvbench::AtMost(3));
}

/// The duration of the last asset made of the file a batch of times (0 when one was not made).
int64_t Creates(const std::string& path)
{
    const zvcore::UTF16String path16 = zvcore::UTF8to16(path);
    const app::AssetCreationParams params;
    int64_t duration = 0;
    for (int i = 0; i < kCreateBatch; ++i) {
        std::vector<boost::intrusive_ptr<app::Asset>> assets;
        hbe::ExtendedErrorInfo error;
        app::PlioxAssetFactory::Create(new app::AssetSpecifier(path16), params, assets, error);
        if (assets.size() != 1 || error.HasError())
            return 0;
        duration = assets[0]->GetDuration();
    }
    return duration;
}

void CreateHourBesideMinute(benchmark::State& state)
{
    hvbench::Alternation pairs;
    int64_t longFrames = 0, shortFrames = 0;
    for (auto _ : state)
        pairs.Run([&] { longFrames = Creates(gLong); }, [&] { shortFrames = Creates(gShort); });
    if (longFrames != gLongFrames || shortFrames != gShortFrames) {
        state.SkipWithError("the assets do not have the files' lengths");
        return;
    }
    state.counters["long_us"] = pairs.MedianA() * 1e6 / kCreateBatch;
    state.counters["short_us"] = pairs.MedianB() * 1e6 / kCreateBatch;
    hvbench::Judge(state, pairs, "asset_open_create_60min_vs_1min", hvbench::AtMost(1.5));
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    hvbench::Expect("asset_open_browse_readers_vs_sf_open", hvbench::AtMost(3));
    hvbench::Expect("asset_open_create_60min_vs_1min", hvbench::AtMost(1.5));
    const int fileCount = hvbench::Size(1000, 10);
    gShortFrames = hvbench::Size<int64_t>(60 * kRate, kRate);
    gLongFrames = hvbench::Size<int64_t>(60 * 60 * kRate, 6 * kRate);

    gFolder = hvbench::MakeRunFolder("hv-asset-open");
    if (gFolder.empty())
        return 1;
    zvcore::threads::RegisterMainThread();
    if (!hbe::PlioxHost::Instance().Initialize(nullptr, {}, {})) {
        std::fprintf(stderr, "the media-import host does not start\n");
        return 1;
    }
    std::printf("making %d one-second WAVs and %.1f- and %.1f-minute WAVs...\n", fileCount,
                double(gShortFrames) / kRate / 60, double(gLongFrames) / kRate / 60);
    std::fflush(stdout);
    const int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    bool written = true;
    for (int i = 0; i < fileCount && written; ++i) {
        gFiles.push_back((gFolder / ("take" + std::to_string(i) + ".wav")).string());
        gFiles16.push_back(zvcore::UTF8to16(gFiles.back()));
        written = mediatest::WriteSoundFile(gFiles.back(), format, 2, kRate, kRate);
    }
    gShort = (gFolder / "minute.wav").string();
    gLong = (gFolder / "hour.wav").string();
    written = written && mediatest::WriteSoundFile(gShort, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, kRate, gShortFrames) &&
              mediatest::WriteSoundFile(gLong, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, kRate, gLongFrames);
    if (!written) {
        std::fprintf(stderr, "cannot write the source files in %s\n", gFolder.c_str());
        std::filesystem::remove_all(gFolder);
        return 1;
    }

    hvbench::RegisterPairs("BrowseReaders", &BrowseReaders, 15, benchmark::kMillisecond);
    hvbench::RegisterPairs("CreateHourBesideMinute", &CreateHourBesideMinute, 41, benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);

    hvbench::PrintPeakMemory();
    hbe::PlioxHost::Instance().Terminate();
    hbe::afs::AudioFileSystem::Terminate();
    std::filesystem::remove_all(gFolder);
    return hvbench::Finish();
}

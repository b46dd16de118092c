// The media browser's listing of a folder, timed beside what a user of the sound-file library
// would write instead.
//
// One turn of ours makes a directory node for a folder of one-second WAVs, asks it to gather its
// files, and pumps the main thread until the run completes: the folder is read, every file
// becomes a node, and every node opens its file through the media-import layer in browsing mode
// for its columns. The node and its children go at the end of the turn. The reference turn reads
// the same folder with readdir and opens and closes every WAV with sf_open/sf_close. Goal: plain /
// ours at least 0.5.
//
// Arguments: --tiny (a smoke run: 10 files), then Google Benchmark's own. Prints the peak memory.
//
// Ends with one RESULT line per goal (hvbench::Finish): browser_listing_plain_vs_ours.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <boost/make_shared.hpp>

#include "Browse/DirectoryBrowseProvider.h"
#include "Browse/FileBrowseProvider.h"
#include "MediaTestFiles.h"
#include "Preferences/ApplicationSettings.h"
#include "common/BenchCommon.h"
#include "common/RunFolder.h"
#include "hbe/PlioxHost.h"
#include "hbe/afs/AudioFileSystem.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/DirectoryChangeMonitor.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"

namespace {

constexpr int kRate = 48000;

std::filesystem::path gFolder;
int gFileCount = 0;

/// Children listed with their media data (0 when the run did not complete).
int64_t OurListing()
{
    const boost::intrusive_ptr<app::DirectoryBrowseProvider> node(
        new app::DirectoryBrowseProvider(zvcore::filesupport::Dir(zvcore::UTF8to16(gFolder.string())), false));
    node->SetAlsoGatherChildrenThatDontAllowChildren(true);
    bool completed = false;
    if (!node->Process(boost::make_shared<app::BaseBrowseProvider::CompletionCallback>(
                           [&](app::BaseBrowseProvider::Ptr, unsigned int) { completed = true; }),
                       nullptr, nullptr))
        return 0;
    zvcore::threads::MainThreadQueue::Get().RunUntil([&] { return completed; }, std::chrono::minutes(5));
    if (!completed)
        return 0;
    // Every file was opened: its duration column is filled.
    int64_t gathered = 0;
    for (unsigned int i = 0; i < node->GetChildrenCount(); ++i)
        if (!node->GetChildAt(i)->GetDisplayTextAt(1).empty())
            ++gathered;
    return gathered;
}

int64_t PlainListing()
{
    DIR* dir = ::opendir(gFolder.c_str());
    if (!dir)
        return 0;
    int64_t opened = 0;
    std::string path = gFolder.string() + "/";
    const size_t base = path.size();
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        path.resize(base);
        path += entry->d_name;
        SF_INFO info{};
        if (SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info)) {
            if (info.frames == kRate)
                ++opened;
            sf_close(file);
        }
    }
    ::closedir(dir);
    return opened;
}

void ListFolder(benchmark::State& state)
{
    hvbench::Alternation pairs;
    int64_t ours = 0, plain = 0;
    for (auto _ : state)
        pairs.Run([&] { plain = PlainListing(); }, [&] { ours = OurListing(); });
    if (ours != gFileCount || plain != gFileCount) {
        state.SkipWithError("the two sides did not list the same files");
        return;
    }
    state.counters["files"] = double(gFileCount);
    state.counters["plain_us_per_file"] = pairs.MedianA() * 1e6 / double(gFileCount);
    state.counters["ours_us_per_file"] = pairs.MedianB() * 1e6 / double(gFileCount);
    hvbench::Judge(state, pairs, "browser_listing_plain_vs_ours", hvbench::AtLeast(0.5));
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    hvbench::Expect("browser_listing_plain_vs_ours", hvbench::AtLeast(0.5));
    gFileCount = hvbench::Size(10000, 10);

    const std::filesystem::path root = hvbench::MakeRunFolder("hv-browser");
    if (root.empty())
        return 1;
    gFolder = root / "takes";
    std::filesystem::create_directory(gFolder);
    ::setenv("HV_PREFS_DIR", (root / "prefs").c_str(), 1);
    zvcore::threads::RegisterMainThread();
    using Settings = app::ApplicationSettings;
    // The duration column follows the time preferences.
    if (!Settings::Get().Initialize(false, Settings::ApplicationSettingsFile, nullptr) ||
        !hbe::PlioxHost::Instance().Initialize(nullptr, {}, {})) {
        std::fprintf(stderr, "the settings or the media-import host do not start\n");
        return 1;
    }
    std::printf("making %d one-second WAVs...\n", gFileCount);
    std::fflush(stdout);
    bool written = true;
    for (int i = 0; i < gFileCount && written; ++i)
        written = mediatest::WriteSoundFile((gFolder / ("take" + std::to_string(i) + ".wav")).string(),
                                            SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, kRate);
    if (!written) {
        std::fprintf(stderr, "cannot write the files in %s\n", gFolder.c_str());
        std::filesystem::remove_all(root);
        return 1;
    }

    hvbench::RegisterPairs("ListFolder", &ListFolder, 11, benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);

    hvbench::PrintPeakMemory();
    zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
    hbe::PlioxHost::Instance().Terminate();
    Settings::Get().Terminate(Settings::ApplicationSettingsFile, false);
    hbe::afs::AudioFileSystem::Terminate();
    std::filesystem::remove_all(root);
    return hvbench::Finish();
}

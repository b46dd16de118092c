// Start-up of the session plug-in host as start-up runs it (the plug-in information cache's
// Initialize, then the host's Initialize with the cache's list) over 40 copies of one plug-in
// module, with the cache file current beside the same with no cache file, so that every module is
// loaded and its handshake run. The two sides alternate in one process; each turn stops the host
// again. Goal: the median of cached / uncached at most 0.25.
//
// Options: --modules=N, --pairs=N; --tiny: four modules, one pair.
//
// Ends with one RESULT line: plugin_cache.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/BenchCommon.h"
#include "common/RunFolder.h"
#include "Preferences/XMLLoader.h"
#include "SessionHost/SessionHost.h"
#include "SessionHost/SessionPlugInInfoCache.h"
#include "zvcore/threads/Threads.h"

namespace {

namespace fs = std::filesystem;

int gModules = 40;
int gPairs = 15;
fs::path gCache;

void StartHost()
{
    app::SessionPlugInInfoCache::Get().Initialize(true);
    if (!app::SessionHost::Instance().Initialize(&app::SessionPlugInInfoCache::Get().GetSessionPlugInInfoList(), {}))
        std::fprintf(stderr, "session_plugins: the host did not start\n");
    app::SessionHost::Instance().Terminate();
}

void Cached()
{
    // The previous turn's start left a current file.
    StartHost();
}

void Uncached()
{
    std::error_code ignored;
    fs::remove(gCache, ignored);
    StartHost(); // loads every module, and writes the file for the next cached turn
}

void CachedVsUncached(benchmark::State& state)
{
    Uncached();
    hvbench::Alternation pairs;
    for (auto _ : state)
        pairs.Run(Cached, Uncached);
    hvbench::Judge(state, pairs, "plugin_cache", hvbench::AtMost(0.25));
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    std::string value;
    if (hvbench::TakeOption(&argc, argv, "modules", value))
        gModules = std::max(1, std::atoi(value.c_str()));
    if (hvbench::TakeOption(&argc, argv, "pairs", value))
        gPairs = std::max(1, std::atoi(value.c_str()));
    gModules = hvbench::Size(gModules, 4);

    const fs::path folder = hvbench::MakeRunFolder("hv-session-plugins");
    if (folder.empty())
        return 1;
    const fs::path plugins = folder / "app" / "Plug-Ins" / "Session";
    fs::create_directories(plugins);
    fs::create_directories(folder / "prefs");
    for (int i = 0; i < gModules; ++i)
        fs::copy_file(HV_BENCH_MODULE, plugins / ("Module" + std::to_string(i) + ".hses"));
    ::setenv("HV_APP_DIR", (folder / "app").c_str(), 1);
    ::setenv("HV_PREFS_DIR", (folder / "prefs").c_str(), 1);
    gCache = folder / "prefs" / "SessionPlugInInfoCache.xml";
    zvcore::threads::RegisterMainThread();
    if (!app::XMLLoader::Load())
        return 1;
    std::printf("%d plug-in modules\n", gModules);

    hvbench::RegisterPairs("plugin_cache_cached_vs_uncached", CachedVsUncached, hvbench::Pairs(gPairs),
                           benchmark::kMicrosecond);
    hvbench::RunBenchmarks(&argc, argv);
    app::XMLLoader::Unload();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return hvbench::Finish();
}
